#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Content/DockEditAction.hpp"
#include "VidoDuro/Content/DockEditKey.hpp"
#include "VidoDuro/Content/DockLayout.hpp"
#include "VidoDuro/Support/Uuid.hpp"

namespace vidoduro {

// The pure rules of the dock's keyboard edit mode: what a key means, where the selection goes,
// and the moves and spacer inserts it makes in a list.
//
// Tiles are described by one Boolean per tile in display order (true: the tile may be
// selected); the selection rules are those of KeyboardNavigation over the selectable tiles.
namespace DockEditing {

// The meaning of a key on a bar of `edge`; `option`: the Option modifier is held.
DockEditAction action(DockEditKey key, bool option, DockEdge edge);

std::optional<std::int64_t> index(std::optional<std::int64_t> after, std::int64_t moving,
                                  const std::vector<bool>& editable);
std::optional<std::int64_t> firstIndex(const std::vector<bool>& editable);
std::optional<std::int64_t> lastIndex(const std::vector<bool>& editable);
std::optional<std::int64_t> index(std::optional<std::string_view> keeping,
                                  std::optional<std::int64_t> previousIndex,
                                  const std::vector<std::string>& identities,
                                  const std::vector<bool>& editable);

// The selection step of an arrow key on a bar whose tiles form rows (bottom and top bars) or
// columns (left and right bars) of `perRow` tiles (below 2 counts as 1): the arrows along the
// bar step by one tile, the arrows across it by a row. Nothing for other keys.
std::optional<std::int64_t> gridStep(DockEditKey key, DockEdge edge, std::int64_t perRow);

// Moves the first tile with the id by `by` places, clamped to the ends of the list. False, and no
// change, when there is no such tile or it would stay where it is.
bool move(const Uuid& id, std::int64_t by, DockLayout& in);

// Where a new spacer goes: right after the tile with the id, or the list's appsEnd() without one.
std::size_t spacerIndex(const std::optional<Uuid>& after, const DockLayout& in);

}  // namespace DockEditing
}  // namespace vidoduro
