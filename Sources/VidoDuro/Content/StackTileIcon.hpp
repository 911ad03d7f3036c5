#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// How a folder tile is drawn; absent on a tile means standard.
enum class StackTileIcon { standard, stack };

template <>
struct CaseNames<StackTileIcon> {
  static constexpr std::string_view typeName = "StackTileIcon";
  static constexpr std::array<std::string_view, 2> names{"standard", "stack"};
};

}  // namespace vidoduro
