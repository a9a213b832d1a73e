/*
 * Builds the shared pieces of an office package: whole parts with their XML declaration,
 * relationship elements and relationship type addresses.
 */
#include "office/paquet.h"

namespace qv::paquet {

std::string typeRelation(std::string_view genre) {
  std::string t = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  t += genre;
  return t;
}

std::string partie(std::string_view racine, xml::Attrs attrs, std::string_view contenuXml) {
  // The declaration must come first, before the root element.
  std::string s(xml::DECLARATION);
  xml::element(s, racine, attrs, contenuXml);
  return s;
}

std::string relation(std::string_view id, std::string_view type, std::string_view cible) {
  return xml::vide("Relationship", {{"Id", id}, {"Type", type}, {"Target", cible}});
}

}  // namespace qv::paquet
