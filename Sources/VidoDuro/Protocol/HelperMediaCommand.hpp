#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// The payload of the old player-less media request. Exchanged by its wire text (the case name); letter case counts.
enum class HelperMediaCommand { playPause, next, previous };

template <>
struct CaseNames<HelperMediaCommand> {
  static constexpr std::string_view typeName = "HelperMediaCommand";
  static constexpr std::array<std::string_view, 3> names{"playPause", "next", "previous"};
};

}  // namespace vidoduro
