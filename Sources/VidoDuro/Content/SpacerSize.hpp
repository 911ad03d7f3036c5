#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// The width of a spacer tile; absent means small.
enum class SpacerSize { small, large, flexible };

template <>
struct CaseNames<SpacerSize> {
  static constexpr std::string_view typeName = "SpacerSize";
  static constexpr std::array<std::string_view, 3> names{"small", "large", "flexible"};
};

}  // namespace vidoduro
