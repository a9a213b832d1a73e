/*
 * Wraps the logo bytes embedded at build time in a string that is built once, on the first call.
 */
#include "company/produit.h"

namespace qv {

namespace data {
extern const char logo_quilvor[];
extern const std::size_t logo_quilvor_size;
}  // namespace data

const std::string& LOGO_QUILVOR() {
  static const std::string logo(data::logo_quilvor, data::logo_quilvor_size);
  return logo;
}

}  // namespace qv
