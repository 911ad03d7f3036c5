#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// What one click on an app's icon does: bring the app forward, hide it, minimise all its windows,
// or bring its next window forward.
enum class AppClickResolution { activate, hide, minimizeAll, cycle };

template <>
struct CaseNames<AppClickResolution> {
  static constexpr std::string_view typeName = "AppClickResolution";
  static constexpr std::array<std::string_view, 4> names{"activate", "hide", "minimizeAll",
                                                         "cycle"};
};

}  // namespace vidoduro
