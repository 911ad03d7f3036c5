#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// The look of a bar's background.
enum class DockAppearance { glass, dark, light, clear };

template <>
struct CaseNames<DockAppearance> {
  static constexpr std::string_view typeName = "DockAppearance";
  static constexpr std::array<std::string_view, 4> names{"glass", "dark", "light", "clear"};
};

}  // namespace vidoduro
