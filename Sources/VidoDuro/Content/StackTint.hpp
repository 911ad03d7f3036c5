#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// The colour of a group or folder tile; absent on a tile means no colour.
enum class StackTint { red, orange, yellow, green, teal, blue, purple, pink };

template <>
struct CaseNames<StackTint> {
  static constexpr std::string_view typeName = "StackTint";
  static constexpr std::array<std::string_view, 8> names{"red", "orange", "yellow", "green", "teal", "blue", "purple", "pink"};
};

}  // namespace vidoduro
