// Downloads of the page: each file goes into the user's download folder under
// its own name, and the page is told when it is written or why it could not
// be (desktop/BRIDGE.md, "Downloads"); a failure is also said in a box.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace qv::coquille::telechargements {

// Once the web view is made: the downloads of `contexte`; the page of `vue`
// hears of its own. `alerter` shows the user a failure's text.
void brancher(WebKitWebContext* contexte, WebKitWebView* vue, std::function<void(const std::string&)> alerter);

}  // namespace qv::coquille::telechargements
