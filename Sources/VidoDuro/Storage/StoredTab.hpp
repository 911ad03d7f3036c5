#pragma once

#include <string_view>

#include "VidoDuro/Content/DockTab.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {

// The settings reader's decoder of one stored tab: the keys of a DockTab, read strictly, except
// that a colour text naming no colour gives no colour and records an issue in the read's ledger
// (a colour that is not text still fails). The layout reads through StoredLayout.
struct StoredTab {
  DockTab value;

  static StoredTab decode(const json::Decoder& in);
};

namespace StoredTabReasons {
// The most UTF-8 bytes of an unknown colour text quoted in the issue.
inline constexpr std::int64_t quotedColourLimit = 40;
}  // namespace StoredTabReasons

}  // namespace vidoduro
