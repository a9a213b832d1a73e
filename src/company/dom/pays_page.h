// The active country shown in the editor.
#pragma once

namespace qv {

// The tax-rate suggestions `tvaTauxCourants` from the pack's options, the
// badge `paysBadge` with its link `paysBadgeLien` (flag, name, currency
// symbol; data-action "ouvrirSociete" opens the company dialog), and outside
// France the page title with the country and its currency code.
void appliquerPaysInterface();

}  // namespace qv
