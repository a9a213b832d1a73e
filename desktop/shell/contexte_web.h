// The web context of the program's one page, with the engine settings of a
// program of a single page: it has no use for the caches a browser keeps
// for pages it may show again (a page left is not held in memory, the
// memory cache is the smallest). Used by the shell and by the memory
// benchmark's WebKitGTK program (benchmarks/desktop/memoire.mjs), so that
// both run the same settings.
//
// The page is drawn without hardware acceleration: it is a document of
// text, inputs and tables, with no 3D transform, video or canvas, and
// composited it cost the web process 130 to 185 MiB more, with the editor
// ready as with a 20,000-line quote (the layers' buffers and the GL
// driver's own, which without a GPU draws in software inside the process).
//
// The web process's memory pressure settings stay WebKit's own (released
// from a third and from half of 3 GB, checked every 30 s, never killed):
// released earlier and checked every 5 s, they did not change the growth
// measured over ten openings of large quotes, and a page holding a large
// quote would sit above the thresholds and be collected again and again
// while the user types. What bounds the growth is the page's process
// itself, replaced after large quotes (nouveau_processus.h).
#pragma once

#include <webkit2/webkit2.h>

namespace qv::coquille {

// A new web context over the data manager given (not taken).
inline WebKitWebContext* nouveauContexteWeb(WebKitWebsiteDataManager* donnees) {
  WebKitWebContext* contexte = webkit_web_context_new_with_website_data_manager(donnees);
  if (contexte) webkit_web_context_set_cache_model(contexte, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return contexte;
}

// The settings of the page's view that bound its memory (above).
inline void reglerMoteur(WebKitSettings* reglages) {
  webkit_settings_set_hardware_acceleration_policy(reglages, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace qv::coquille
