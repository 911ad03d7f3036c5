#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// Where a dock's tab switcher sits, or `off` for none.
enum class TabSwitcherPlacement { start, end, off };

template <>
struct CaseNames<TabSwitcherPlacement> {
  static constexpr std::string_view typeName = "TabSwitcherPlacement";
  static constexpr std::array<std::string_view, 3> names{"start", "end", "off"};
};

}  // namespace vidoduro
