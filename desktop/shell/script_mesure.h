// The script that reports the page's first contentful paint as its title,
// "FCP <epoch ms>" ("FCP indisponible" where the browser cannot observe it).
// Injected at document start by the test build and by the start-up
// benchmark's bare web view, so that both are measured the same way.
#pragma once

namespace qv::coquille {

inline constexpr const char* kScriptMesure = R"JS((function () {
  try {
    new PerformanceObserver(function (liste) {
      liste.getEntries().forEach(function (e) {
        if (e.name === 'first-contentful-paint')
          document.title = 'FCP ' + (performance.timeOrigin + e.startTime).toFixed(1);
      });
    }).observe({ type: 'paint', buffered: true });
  } catch (e) {
    document.title = 'FCP indisponible';
  }
})();)JS";

}  // namespace qv::coquille
