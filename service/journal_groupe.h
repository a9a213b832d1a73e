// A file layer (SQLite VFS) over the system's that gathers the frames a
// commit appends to the write-ahead log and writes them with one call,
// in place of two calls per page (its header, then the page). Used by the
// write connection only (one at a time).
#pragma once

namespace qvs {

// Registers the layer once (not as the default) and gives its name, for
// sqlite3_open_v2.
const char* vfsJournalGroupe();

}  // namespace qvs
