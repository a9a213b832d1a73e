// The quote's office exports on the page: the Word client quote and the
// quote workbook, each after the common checks before a client document,
// delivered as a download (a save in the desktop shell) with its status
// message. A failure is written to the console under the export's label
// and told in a message box.
#pragma once

namespace qv {

void exporterWord();
void exporterClasseurXlsx();

}  // namespace qv
