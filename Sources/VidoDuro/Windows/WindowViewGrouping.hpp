#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// How the window view orders its tiles: as the window model lists them (`none`) or with the
// windows of one app standing together (`app`).
enum class WindowViewGrouping { none, app };

template <>
struct CaseNames<WindowViewGrouping> {
  static constexpr std::string_view typeName = "WindowViewGrouping";
  static constexpr std::array<std::string_view, 2> names{"none", "app"};
};

}  // namespace vidoduro
