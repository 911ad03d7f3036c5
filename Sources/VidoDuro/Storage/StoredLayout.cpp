/*
 * Asks for an "items" value first and only then lets DockLayout::decode read the same object, so
 * the strict presence check stays apart from the lenient list reading.
 */
#include "VidoDuro/Storage/StoredLayout.hpp"

#include "VidoDuro/Storage/CanonicalStructureError.hpp"
#include "VidoDuro/Storage/SettingsReadIssue.hpp"

namespace vidoduro {

StoredLayout StoredLayout::decode(const json::Decoder& in) {
  if (!in.hasValue("items")) {
    CodingPath path = in.codingPath();
    path.emplace_back("items");
    throw CanonicalStructureError(SettingsReadIssue::pathText(path),
                                  std::string(StoredLayoutReasons::missingItems));
  }
  return StoredLayout{DockLayout::decode(in)};
}

}  // namespace vidoduro
