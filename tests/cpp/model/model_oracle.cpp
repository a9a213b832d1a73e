// Reads one case per line on standard input and writes one result per line,
// for the differential tests of tests/js/model against node:
//   fix <float64 bits, 16 hex digits> <decimals>  -> chiffresFixes(x, d)
//   fr <float64 bits> <min> <max>                 -> nombreFr(x, min, max)
//   nfd|maj|min <UTF-8 text in hex>               -> result in hex
//   u16 <UTF-8 text in hex> <units>               -> length, then the cut in hex
//   url <text in hex> <base in hex>               -> safeHttpUrl in hex
#include <cstdint>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "model/liens.h"
#include "model/nombres.h"
#include "model/texte.h"

namespace {

std::string deHex(const std::string& h) {
  std::string s;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) s += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return s;
}

std::string enHex(const std::string& s) {
  static const char* kChiffres = "0123456789abcdef";
  std::string h;
  for (unsigned char c : s) {
    h += kChiffres[c >> 4];
    h += kChiffres[c & 15];
  }
  return h;
}

double deBits(const std::string& h) {
  std::uint64_t bits = std::stoull(h, nullptr, 16);
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::string ligne;
  while (std::getline(std::cin, ligne)) {
    std::istringstream in(ligne);
    std::string op, a;
    in >> op >> a;
    if (op == "fix") {
      int d = 0;
      in >> d;
      std::cout << qv::chiffresFixes(deBits(a), d) << '\n';
    } else if (op == "fr") {
      int mn = 0, mx = 0;
      in >> mn >> mx;
      std::cout << enHex(qv::nombreFr(deBits(a), mn, mx)) << '\n';
    } else if (op == "nfd") {
      std::cout << enHex(qv::texte::nfd(std::string_view(deHex(a)))) << '\n';
    } else if (op == "maj") {
      std::cout << enHex(qv::texte::majuscules(deHex(a))) << '\n';
    } else if (op == "min") {
      std::cout << enHex(qv::texte::minuscules(deHex(a))) << '\n';
    } else if (op == "u16") {
      std::size_t n = 0;
      in >> n;
      std::string s = deHex(a);
      std::cout << qv::texte::longueurUtf16(s) << ' ' << enHex(std::string(qv::texte::couperUtf16(s, n))) << '\n';
    } else if (op == "url") {
      std::string base;
      in >> base;
      std::cout << enHex(qv::safeHttpUrl(deHex(a == "-" ? "" : a), deHex(base))) << '\n';
    } else {
      std::cout << "?\n";
    }
  }
  return 0;
}
