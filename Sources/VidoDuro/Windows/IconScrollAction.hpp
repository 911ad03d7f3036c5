#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// What scrolling over an app's icon does.
enum class IconScrollAction { none, cycleWindows, showHide };

template <>
struct CaseNames<IconScrollAction> {
  static constexpr std::string_view typeName = "IconScrollAction";
  static constexpr std::array<std::string_view, 3> names{"none", "cycleWindows", "showHide"};
};

}  // namespace vidoduro
