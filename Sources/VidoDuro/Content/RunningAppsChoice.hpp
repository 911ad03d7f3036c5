#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// A tab's choice of whether running apps are shown beside its tiles. The core stores, copies and
// codes it without interpreting it; tabs the core makes take `inherit`.
enum class RunningAppsChoice { inherit, on, off };

template <>
struct CaseNames<RunningAppsChoice> {
  static constexpr std::string_view typeName = "RunningAppsChoice";
  static constexpr std::array<std::string_view, 3> names{"inherit", "on", "off"};
};

}  // namespace vidoduro
