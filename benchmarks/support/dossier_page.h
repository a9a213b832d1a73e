// The page's files answered from a folder on the custom scheme of a bare
// WebKitGTK window (the benchmarks' references and runner): the file named
// by the request's path (index.html for "/" and for any path that is not a
// file of the folder), its content type, and on HTML the page's policy
// header when one is given.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace banc {

inline const char* typeDe(const std::string& p) {
  auto fin = [&](const std::string& e) { return p.size() >= e.size() && p.compare(p.size() - e.size(), e.size(), e) == 0; };
  if (fin(".html")) return "text/html";
  if (fin(".js") || fin(".mjs")) return "text/javascript";
  if (fin(".css")) return "text/css";
  if (fin(".wasm")) return "application/wasm";
  if (fin(".json")) return "application/json";
  if (fin(".ico")) return "image/vnd.microsoft.icon";
  if (fin(".png")) return "image/png";
  if (fin(".svg")) return "image/svg+xml";
  return "application/octet-stream";
}

inline void repondreDepuisDossier(WebKitURISchemeRequest* requete, const std::string& dossier, const std::string& politique) {
  std::string chemin = webkit_uri_scheme_request_get_path(requete);
  if (chemin.empty() || chemin == "/") chemin = "/index.html";
  gchar* octets = nullptr;
  gsize taille = 0;
  if (chemin.find("..") != std::string::npos ||
      !g_file_get_contents((dossier + chemin).c_str(), &octets, &taille, nullptr)) {
    chemin = "/index.html";
    if (!g_file_get_contents((dossier + chemin).c_str(), &octets, &taille, nullptr)) {
      GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "index.html absent");
      webkit_uri_scheme_request_finish_error(requete, e);
      g_error_free(e);
      return;
    }
  }
  GInputStream* flux = g_memory_input_stream_new_from_data(octets, static_cast<gssize>(taille), g_free);
  WebKitURISchemeResponse* r = webkit_uri_scheme_response_new(flux, static_cast<gint64>(taille));
  g_object_unref(flux);
  webkit_uri_scheme_response_set_content_type(r, typeDe(chemin));
  SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(h, "Content-Type", typeDe(chemin));
  if (std::string(typeDe(chemin)) == "text/html" && !politique.empty())
    soup_message_headers_append(h, "Content-Security-Policy", politique.c_str());
  webkit_uri_scheme_response_set_http_headers(r, h);
  webkit_uri_scheme_request_finish_with_response(requete, r);
  g_object_unref(r);
}

}  // namespace banc
