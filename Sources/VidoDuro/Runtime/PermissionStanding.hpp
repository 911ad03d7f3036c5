#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// Where the app stands with one of its permissions. askedAtFirstUse: the system asks the user when
// the permission is first used.
enum class PermissionStanding { granted, missing, askedAtFirstUse };

template <>
struct CaseNames<PermissionStanding> {
  static constexpr std::string_view typeName = "PermissionStanding";
  static constexpr std::array<std::string_view, 3> names{"granted", "missing", "askedAtFirstUse"};
};

}  // namespace vidoduro
