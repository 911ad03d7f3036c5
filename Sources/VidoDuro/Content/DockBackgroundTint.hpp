#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "VidoDuro/Content/StackTint.hpp"
#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// The colour laid over a bar's background; `none` lays no colour. The eight colours share their
// names with the tile tints.
enum class DockBackgroundTint { none, red, orange, yellow, green, teal, blue, purple, pink };

template <>
struct CaseNames<DockBackgroundTint> {
  static constexpr std::string_view typeName = "DockBackgroundTint";
  static constexpr std::array<std::string_view, 9> names{
      "none", "red", "orange", "yellow", "green", "teal", "blue", "purple", "pink"};
};

// The tile tint of the same name; nothing for `none`.
constexpr std::optional<StackTint> color(DockBackgroundTint tint) {
  if (tint == DockBackgroundTint::none) return std::nullopt;
  return static_cast<StackTint>(static_cast<int>(tint) - 1);
}

// The background tint of the same name as a tile tint; `none` for no tint.
constexpr DockBackgroundTint backgroundTint(std::optional<StackTint> tint) {
  if (!tint) return DockBackgroundTint::none;
  return static_cast<DockBackgroundTint>(static_cast<int>(*tint) + 1);
}

}  // namespace vidoduro
