#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// What a click on the icon of the frontmost app does.
enum class ActiveAppClickAction { activate, hide, minimize, cycleWindows };

template <>
struct CaseNames<ActiveAppClickAction> {
  static constexpr std::string_view typeName = "ActiveAppClickAction";
  static constexpr std::array<std::string_view, 4> names{"activate", "hide", "minimize",
                                                         "cycleWindows"};
};

}  // namespace vidoduro
