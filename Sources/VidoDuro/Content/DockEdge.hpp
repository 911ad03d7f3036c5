#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// One edge of a display. Stored and exchanged by case name ("bottom", "top", "left", "right").
enum class DockEdge { bottom, top, left, right };

// True for bottom and top: a bar on these edges runs along the x axis.
constexpr bool isHorizontal(DockEdge edge) { return edge == DockEdge::bottom || edge == DockEdge::top; }

template <>
struct CaseNames<DockEdge> {
  static constexpr std::string_view typeName = "DockEdge";
  static constexpr std::array<std::string_view, 4> names{"bottom", "top", "left", "right"};
};

}  // namespace vidoduro
