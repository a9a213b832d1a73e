// The status line and the delivery of produced files as downloads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Shows the text in the status line `saveMsg`; a non-empty text is cleared
// 2,500 ms later, but only if it is still the one shown.
void setSaveMsg(const std::string& msg);

// Wraps the content into a Blob of that media type and lets the web view
// download it under `filename` (a hidden link clicked, then removed, and the
// object address released).
void downloadBlob(const std::string& filename, std::string_view texte, const std::string& mime);
void downloadBlob(const std::string& filename, const std::vector<std::uint8_t>& octets, const std::string& mime);

// Gives the link filter the page's own address (window.location.href), so
// that relative texts resolve as the page resolves them.
void initialiserAdressePage();

}  // namespace qv
