#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// When a dock's tab strip is visible.
enum class TabStripVisibility { always, onDemand, never };

template <>
struct CaseNames<TabStripVisibility> {
  static constexpr std::string_view typeName = "TabStripVisibility";
  static constexpr std::array<std::string_view, 3> names{"always", "onDemand", "never"};
};

}  // namespace vidoduro
