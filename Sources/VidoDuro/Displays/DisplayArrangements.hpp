#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VidoDuro/Content/DockAlignment.hpp"
#include "VidoDuro/Content/DockConfig.hpp"
#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Content/DockFloat.hpp"
#include "VidoDuro/Content/DockZone.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/Support/Uuid.hpp"

namespace vidoduro {

// The dock positions remembered per set of connected displays, so that reconnecting the same
// displays brings every dock back where it was.
struct DisplayArrangements {
  static constexpr std::int64_t maxArrangements = 32;
  static constexpr std::int64_t maxPositions = 64;
  static constexpr std::int64_t maxDisplays = 16;
  static constexpr std::int64_t maxKeyLength = 200;

  // Where one dock sat while the arrangement's displays were connected.
  struct Position {
    Uuid dockID;
    std::string displayUUID;  // the display key
    DockEdge edge = DockEdge::bottom;
    DockAlignment alignment = DockAlignment::center;
    std::optional<DockFloat> floating;
    std::optional<DockZone> zone;

    bool operator==(const Position&) const = default;
    static Position decode(const json::Decoder& in);
    json::Value encode() const;
  };

  struct Arrangement {
    std::vector<std::string> displays;  // canonical list of display keys
    std::vector<Position> positions;

    bool operator==(const Arrangement&) const = default;
    static Arrangement decode(const json::Decoder& in);
    json::Value encode() const;
  };

  std::optional<std::vector<std::string>> active;
  std::vector<Arrangement> saved;

  bool operator==(const DisplayArrangements&) const = default;

  // Stores the docks' places (id, display, edge, alignment, floating, zone, in dock order) under
  // `active`: in place of the first saved arrangement for that display set (canonically equal
  // keys), else as a new one at the end. Nothing without an active set; no limit enforced here
  // (validate() refuses a 33rd arrangement).
  void remember(const std::vector<DockConfig>& docks);

  // Throws TabError: `capacityExceeded` at "displayArrangements" (limit 32) for too many saved
  // arrangements; `invalidStructure` at "displayArrangements" for a display list that is empty,
  // not canonical, longer than 16 or saved twice; at "displayArrangements.positions" for more
  // than 64 positions, a repeated dock id or a display key that is empty or not clean and
  // clipped; at "displayArrangements.active" for an active list that no saved one equals.
  void validate() const;

  // {"active": [...] (absent when none), "saved": [...]}.
  static DisplayArrangements decode(const json::Decoder& in);
  json::Value encode() const;
};

}  // namespace vidoduro
