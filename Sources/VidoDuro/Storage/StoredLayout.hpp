#pragma once

#include <string_view>

#include "VidoDuro/Content/DockLayout.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {

// The settings reader's decoder of a stored tab's "layout": unlike a bare layout, a stored tab
// must carry its entry list, so a missing or null "items" is a structural fault of the document
// (CanonicalStructureError at <path>.items). The list itself reads leniently.
struct StoredLayout {
  DockLayout value;

  static StoredLayout decode(const json::Decoder& in);
};

namespace StoredLayoutReasons {
inline constexpr std::string_view missingItems = "a stored tab needs its entry list";
}

}  // namespace vidoduro
