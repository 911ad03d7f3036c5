/*
 * Lists the reasons why a capability cannot be used and gives each a text name through CaseNames.
 */
#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// Why a capability cannot be used.
enum class Unavailability { sandbox, strippedBuild, systemRefused, notVerifiedInSandbox };

template <>
struct CaseNames<Unavailability> {
  static constexpr std::string_view typeName = "Unavailability";
  // The names stand in the order of the enumerators, one for each.
  static constexpr std::array<std::string_view, 4> names{"sandbox", "strippedBuild", "systemRefused",
                                                         "notVerifiedInSandbox"};
};

}  // namespace vidoduro
