// The package layout that spreadsheets and word-processor files share:
// the package's own namespaces, a part's first line and root element, and
// the relationships between parts.
#pragma once

#include <string>
#include <string_view>

#include "office/xml.h"

namespace qv::paquet {

// The relationships namespace of the document parts ("r:id").
inline constexpr std::string_view NS_R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// [Content_Types].xml and the .rels parts.
inline constexpr std::string_view NS_TYPES = "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr std::string_view NS_RELS = "http://schemas.openxmlformats.org/package/2006/relationships";

// The type of a relationship to a part of that kind ("officeDocument",
// "styles", "worksheet", "footer", "image").
std::string typeRelation(std::string_view genre);

// A whole part: the XML declaration, then its root element holding
// `contenuXml`.
std::string partie(std::string_view racine, xml::Attrs attrs, std::string_view contenuXml);

// <Relationship Id=".." Type=".." Target=".."/>
std::string relation(std::string_view id, std::string_view type, std::string_view cible);

}  // namespace qv::paquet
