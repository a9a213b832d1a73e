// The page's files compiled into the program: a constant table of
// brotli-compressed records with a perfect-hash lookup, and the rules that
// turn an address of the local origin into a table entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qv::coquille {

struct Actif {
  const char* chemin;          // always begins with "/"
  std::size_t longueurChemin;
  const unsigned char* donnees;  // brotli
  std::size_t taille;            // compressed size
  std::size_t tailleClaire;      // decompressed size
};

struct TableActifs {
  const Actif* entrees;  // n records
  std::size_t n;
  const std::int16_t* emplacements;  // m slots: index into entrees, or -1
  std::size_t m;
  const std::uint16_t* deplacements;  // r pairs (d0, d1)
  std::size_t r;
  std::uint64_t cle;  // key of the path hash
  const char* entetePolitique;  // the policy header of HTML answers
  const char* const* empreintes;  // the script digests, sorted
  std::size_t nEmpreintes;
};

// Keyed 64-bit hash of a path (shared by the packer and the lookup).
std::uint64_t hacheChemin(std::string_view chemin, std::uint64_t cle);

// The slot of a path for a table of m slots and r displacement pairs.
struct Position {
  std::size_t seau;
  std::size_t f1, f2;
};
Position positionChemin(std::string_view chemin, std::uint64_t cle, std::size_t m, std::size_t r);
inline std::size_t emplacement(const Position& p, std::uint16_t d0, std::uint16_t d1, std::size_t m) {
  return (p.f1 + std::size_t(d0) * p.f2 + d1) % m;
}

// Exact, case-sensitive match in constant time: one hash, one
// displacement, one comparison. nullptr when the path is not an asset.
const Actif* chercherActif(const TableActifs& t, std::string_view chemin);

// The path named by an address of the local origin: query and fragment cut,
// origin removed, one trailing "/" and the leading "/" dropped; empty gives
// "index.html".
std::string cheminDemande(std::string_view adresse);

// The asset that answers an address: "/" + path, then + ".html", then
// + "/index.html", then "/index.html". Tables are searched in order for
// each candidate. nullptr only when no table holds "/index.html".
const Actif* resoudreAdresse(std::initializer_list<const TableActifs*> tables,
                             std::string_view adresse);

// Content type by the found path's extension.
std::string typeContenu(std::string_view chemin);

// Decompresses an asset into a new buffer. false when the data are damaged.
bool decompresser(const Actif& a, std::string& sortie);

struct ReponseActif {
  int statut = 200;
  std::string type;
  std::string corps;
  std::string politique;  // empty: no policy header
};

// The whole answer to a request of the local origin. The policy header
// comes from the first table and is added to ".html" answers only.
ReponseActif repondreActif(std::initializer_list<const TableActifs*> tables,
                           std::string_view adresse);

}  // namespace qv::coquille
