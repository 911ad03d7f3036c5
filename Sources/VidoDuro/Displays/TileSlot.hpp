#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// The kind of place one tile takes along a bar. Only `icon` tiles can hold the keyboard focus.
enum class TileSlot { icon, separator, smallSpacer, largeSpacer, flexibleSpacer };

template <>
struct CaseNames<TileSlot> {
  static constexpr std::string_view typeName = "TileSlot";
  static constexpr std::array<std::string_view, 5> names{"icon", "separator", "smallSpacer",
                                                         "largeSpacer", "flexibleSpacer"};
};

// True for the three spacer kinds.
constexpr bool isSpacer(TileSlot slot) {
  return slot == TileSlot::smallSpacer || slot == TileSlot::largeSpacer ||
         slot == TileSlot::flexibleSpacer;
}

}  // namespace vidoduro
