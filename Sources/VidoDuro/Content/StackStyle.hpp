#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// How the contents of a folder or group tile open; absent on a tile means automatic.
enum class StackStyle { automatic, fan, grid, list, menu };

template <>
struct CaseNames<StackStyle> {
  static constexpr std::string_view typeName = "StackStyle";
  static constexpr std::array<std::string_view, 5> names{"automatic", "fan", "grid", "list", "menu"};
};

}  // namespace vidoduro
