#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// A permission of the app itself. automationFinder is the app's permission to automate the
// Finder. Stored and exchanged by case name.
enum class Permission { accessibility, automationFinder, screenRecording };

template <>
struct CaseNames<Permission> {
  static constexpr std::string_view typeName = "Permission";
  static constexpr std::array<std::string_view, 3> names{"accessibility", "automationFinder", "screenRecording"};
};

}  // namespace vidoduro
