/*
 * Holds the fixed table of service and command pairs granted to the page, and answers grant
 * queries against it. autorisations exposes the table with its length. estAutorise requires the
 * window "main" and then looks for an exact pair in the table. A grant only lets a request past
 * the bridge's examiner. A granted command with no handler in the bridge's service tables is still
 * answered with an error.
 */
#include "core/permissions.h"

#include <iterator>

namespace qv::coquille {

namespace {

// clang-format off
constexpr Autorisation kAutorisations[] = {
  // application (8)
  {"app", "name"}, {"app", "version"}, {"app", "identifier"}, {"app", "bundle_type"},
  {"app", "shell_version"}, {"app", "supports_multiple_windows"},
  {"app", "register_listener"}, {"app", "remove_listener"},
  // dialogs (3)
  {"dialog", "message"}, {"dialog", "open"}, {"dialog", "save"},
  // events (4)
  {"event", "emit"}, {"event", "emit_to"}, {"event", "listen"}, {"event", "unlisten"},
  // file system (24)
  {"fs", "create"}, {"fs", "open"}, {"fs", "read"}, {"fs", "write"},
  {"fs", "read_file"}, {"fs", "read_text_file"}, {"fs", "read_text_file_lines"},
  {"fs", "read_text_file_lines_next"}, {"fs", "write_file"}, {"fs", "write_text_file"},
  {"fs", "copy_file"}, {"fs", "rename"}, {"fs", "remove"}, {"fs", "truncate"},
  {"fs", "ftruncate"}, {"fs", "seek"}, {"fs", "stat"}, {"fs", "lstat"}, {"fs", "fstat"},
  {"fs", "mkdir"}, {"fs", "read_dir"}, {"fs", "exists"}, {"fs", "watch"}, {"fs", "unwatch"},
  // images (5)
  {"image", "new"}, {"image", "from_bytes"}, {"image", "from_path"}, {"image", "rgba"},
  {"image", "size"},
  // menus (22)
  {"menu", "new"}, {"menu", "append"}, {"menu", "prepend"}, {"menu", "insert"},
  {"menu", "remove"}, {"menu", "remove_at"}, {"menu", "items"}, {"menu", "get"},
  {"menu", "popup"}, {"menu", "create_default"}, {"menu", "set_as_app_menu"},
  {"menu", "set_as_window_menu"}, {"menu", "text"}, {"menu", "set_text"},
  {"menu", "is_enabled"}, {"menu", "set_enabled"}, {"menu", "set_accelerator"},
  {"menu", "is_checked"}, {"menu", "set_checked"}, {"menu", "set_icon"},
  {"menu", "set_as_help_menu"}, {"menu", "set_as_windows_menu"},
  // paths (8)
  {"path", "basename"}, {"path", "dirname"}, {"path", "extname"}, {"path", "is_absolute"},
  {"path", "join"}, {"path", "normalize"}, {"path", "resolve"}, {"path", "resolve_directory"},
  // process (2)
  {"process", "exit"}, {"process", "restart"},
  // resources (1)
  {"resources", "close"},
  // key-value store (14)
  {"store", "load"}, {"store", "reload"}, {"store", "save"}, {"store", "reset"},
  {"store", "clear"}, {"store", "get"}, {"store", "set"}, {"store", "has"},
  {"store", "delete"}, {"store", "keys"}, {"store", "values"}, {"store", "entries"},
  {"store", "length"}, {"store", "get_store"},
  // tray (12)
  {"tray", "new"}, {"tray", "get_by_id"}, {"tray", "remove_by_id"}, {"tray", "set_icon"},
  {"tray", "set_menu"}, {"tray", "set_title"}, {"tray", "set_tooltip"},
  {"tray", "set_visible"}, {"tray", "set_icon_as_template"}, {"tray", "set_temp_dir_path"},
  {"tray", "set_show_menu_on_left_click"}, {"tray", "set_show_menu_on_right_click"},
  // updater (4)
  {"updater", "check"}, {"updater", "download"}, {"updater", "install"},
  {"updater", "download_and_install"},
  // web views (4)
  {"webview", "get_all_webviews"}, {"webview", "webview_position"},
  {"webview", "webview_size"}, {"webview", "toggle_devtools"},
  // windows (29)
  {"window", "get_all_windows"}, {"window", "scale_factor"}, {"window", "inner_position"},
  {"window", "outer_position"}, {"window", "inner_size"}, {"window", "outer_size"},
  {"window", "is_fullscreen"}, {"window", "is_minimized"}, {"window", "is_maximized"},
  {"window", "is_focused"}, {"window", "is_decorated"}, {"window", "is_resizable"},
  {"window", "is_maximizable"}, {"window", "is_minimizable"}, {"window", "is_closable"},
  {"window", "is_visible"}, {"window", "is_enabled"}, {"window", "is_always_on_top"},
  {"window", "title"}, {"window", "theme"}, {"window", "current_monitor"},
  {"window", "primary_monitor"}, {"window", "monitor_from_point"},
  {"window", "available_monitors"}, {"window", "cursor_position"},
  {"window", "set_title"}, {"window", "toggle_maximize"},
  {"window", "internal_toggle_maximize"}, {"window", "is_visible_on_all_workspaces"},
};
// clang-format on

}  // namespace

// Returns the static table, which lives for the whole program. The length is written only when n
// is non-null, so a caller that wants only the pointer may pass nullptr.
const Autorisation* autorisations(std::size_t* n) {
  if (n) *n = std::size(kAutorisations);
  return kAutorisations;
}

bool estAutorise(std::string_view fenetre, std::string_view service, std::string_view commande) {
  // Any other window name, including an empty one, is refused before the table is searched.
  if (fenetre != "main") return false;
  // Scans every entry in order. Comparing a string_view with a const char* compares characters,
  // not pointers, and is case-sensitive, so "FS" with "exists" is refused.
  for (const auto& a : kAutorisations) {
    // Both names must match within the same entry: "fs" with "message" is refused, even though
    // each name appears in some entry.
    if (service == a.service && commande == a.commande) return true;
  }
  return false;
}

}  // namespace qv::coquille
