// How a quote's document is kept in the database: the JSON text that was
// read, compressed (zstd) by the request's own thread before the write, so
// that the single writer, the write-ahead log's sync and the checkpoints
// handle a twentieth of the bytes. Rows written by earlier versions hold
// the text compressed with zlib, or plain; all read back as the same text.
#pragma once

#include <string>
#include <string_view>

#include "base.h"

namespace qvs {

// What is stored for a document's text (a blob).
std::string documentStocke(std::string_view texte);

// The text of the document in column `col` of the row: a blob is
// decompressed (zstd, or zlib for older rows), a text (a row written before
// compression) is returned as it is. A blob that does not decompress, or
// would pass kDocumentMax, is an ErreurBase.
std::string documentLu(const Requete& r, int col);

// A request body is 16 MiB at most; a stored document cannot be larger.
constexpr size_t kDocumentMax = 16 * 1024 * 1024;

}  // namespace qvs
