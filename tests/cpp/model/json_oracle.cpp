// json_oracle nombres : each input line is the 16 hex digits of a double's
//                       bits; prints numberToText of it.
// json_oracle lire    : each input line is a decimal number text; prints the
//                       16 hex digits of the bits of the double read.
// json_oracle json    : each input line is a JSON text; prints the compact
//                       and the two-space forms (newlines escaped as \n),
//                       or "ILLISIBLE".
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "model/json.h"
#include "model/nombre_texte.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::string mode = argc > 1 ? argv[1] : "";
  std::string line;
  while (std::getline(std::cin, line)) {
    if (mode == "nombres") {
      std::uint64_t bits = std::stoull(line, nullptr, 16);
      double d;
      std::memcpy(&d, &bits, sizeof d);
      std::cout << qv::json::numberToText(d) << '\n';
    } else if (mode == "lire") {
      double d = qv::lireNombreDecimal(line);
      std::uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      char hex[17];
      std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(bits));
      std::cout << hex << '\n';
    } else if (mode == "json") {
      auto v = qv::json::parse(line);
      if (!v) {
        std::cout << "ILLISIBLE\n";
        continue;
      }
      std::string indented = qv::json::stringify(*v, 2);
      std::string esc;
      for (char c : indented) {
        if (c == '\n') esc += "\\n";
        else if (c == '\\') esc += "\\\\";
        else esc += c;
      }
      std::cout << qv::json::stringify(*v) << '\t' << esc << '\n';
    } else {
      std::cerr << "mode inconnu : " << mode << '\n';
      return 2;
    }
  }
  return 0;
}
