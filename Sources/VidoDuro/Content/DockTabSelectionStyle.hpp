#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// The older two-valued form of a dock's tab options: `strip` is a tab strip that is always
// visible with no tab switcher; `tile` is everything else.
enum class DockTabSelectionStyle { tile, strip };

template <>
struct CaseNames<DockTabSelectionStyle> {
  static constexpr std::string_view typeName = "DockTabSelectionStyle";
  static constexpr std::array<std::string_view, 2> names{"tile", "strip"};
};

}  // namespace vidoduro
