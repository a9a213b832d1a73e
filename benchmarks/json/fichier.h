// A benchmark's input file read whole, as bytes.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

inline std::string lireFichier(const char* chemin) {
  std::ifstream f(chemin, std::ios::binary);
  std::ostringstream o;
  o << f.rdbuf();
  return o.str();
}
