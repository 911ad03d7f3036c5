#pragma once

#include <cstdint>

#include "VidoDuro/Content/StackStyle.hpp"

namespace vidoduro {

// The style a stack is actually shown in.
namespace StackRules {

// The most entries an automatic stack shows as a fan.
inline constexpr std::int64_t automaticFanLimit = 8;

// grid, list and menu stay as configured; fan is shown as a fan when the fan holds at least 3 rows
// at the tile's place, else as a grid; automatic shows a group as a grid, and otherwise fans 1 to
// min(automaticFanLimit, fanCapacity - 1) entries and shows any other count as a grid.
// `fanCapacity` is StackPanelGeometry::fanCapacity at the tile's place.
StackStyle resolved(StackStyle configured, bool isGroup, std::int64_t count,
                    std::int64_t fanCapacity);

}  // namespace StackRules

}  // namespace vidoduro
