#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// What a click on a group tile does; absent means panel. A group whose click opens all its members is a bundle.
enum class GroupClickMode { panel, openAll };

template <>
struct CaseNames<GroupClickMode> {
  static constexpr std::string_view typeName = "GroupClickMode";
  static constexpr std::array<std::string_view, 2> names{"panel", "openAll"};
};

}  // namespace vidoduro
