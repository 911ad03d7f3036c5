#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// The colour a tab may carry, stored by its name. allCases<TabColor>() lists them in this order.
enum class TabColor {
  red,
  orange,
  yellow,
  green,
  mint,
  teal,
  cyan,
  blue,
  indigo,
  purple,
  pink,
  brown,
  gray
};

template <>
struct CaseNames<TabColor> {
  static constexpr std::string_view typeName = "TabColor";
  static constexpr std::array<std::string_view, 13> names{
      "red",  "orange", "yellow", "green", "mint",  "teal", "cyan",
      "blue", "indigo", "purple", "pink",  "brown", "gray"};
};

}  // namespace vidoduro
