#pragma once

#include <cstdint>
#include <variant>

namespace vidoduro {

// Where a drop over a bar lands: in the gap before the tile of an index (the number of tiles for
// the end), or onto the tile of an index.
struct DropTarget {
  struct Gap {
    std::int64_t index;
    bool operator==(const Gap&) const = default;
  };
  struct Tile {
    std::int64_t index;
    bool operator==(const Tile&) const = default;
  };
  std::variant<Gap, Tile> value;

  static DropTarget gap(std::int64_t index) { return DropTarget{Gap{index}}; }
  static DropTarget tile(std::int64_t index) { return DropTarget{Tile{index}}; }

  bool isGap() const { return std::holds_alternative<Gap>(value); }
  bool isTile() const { return std::holds_alternative<Tile>(value); }
  std::int64_t index() const { return isGap() ? std::get<Gap>(value).index : std::get<Tile>(value).index; }

  bool operator==(const DropTarget&) const = default;
};

}  // namespace vidoduro
