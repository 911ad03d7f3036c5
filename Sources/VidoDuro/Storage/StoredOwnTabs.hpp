#pragma once

#include "VidoDuro/Content/OwnTabs.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {

// The settings reader's decoder of a dock's "ownTabs": "state" "initialized" with a "set" read
// through StoredTabSet, or "uninitialized" without any "set" key (even null fails with
// "uninitialized has no set").
struct StoredOwnTabs {
  OwnTabs value;

  static StoredOwnTabs decode(const json::Decoder& in);
};

}  // namespace vidoduro
