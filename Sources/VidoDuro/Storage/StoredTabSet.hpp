#pragma once

#include "VidoDuro/Content/DockTabSet.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {

// The settings reader's decoder of one stored tab set: "id", "primaryTabID" and "tabs" (each
// through StoredTab), all required. Structure and capacity are left to the tab validation.
struct StoredTabSet {
  DockTabSet value;

  static StoredTabSet decode(const json::Decoder& in);
};

}  // namespace vidoduro
