#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Runtime/Permission.hpp"
#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// A permission the helper program may lack. Exchanged by its wire text (the case name).
enum class HelperPermission { accessibility, screenRecording };

template <>
struct CaseNames<HelperPermission> {
  static constexpr std::string_view typeName = "HelperPermission";
  static constexpr std::array<std::string_view, 2> names{"accessibility", "screenRecording"};
};

// The runtime's counterpart of a helper permission. The runtime's automationFinder has none.
constexpr Permission permission(HelperPermission helperPermission) {
  return helperPermission == HelperPermission::accessibility ? Permission::accessibility
                                                             : Permission::screenRecording;
}

}  // namespace vidoduro
