#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// Where a bar sits along its display edge. On the left and right edges `start` is the top.
enum class DockAlignment { start, center, end };

template <>
struct CaseNames<DockAlignment> {
  static constexpr std::string_view typeName = "DockAlignment";
  static constexpr std::array<std::string_view, 3> names{"start", "center", "end"};
};

}  // namespace vidoduro
