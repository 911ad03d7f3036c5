#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// Who performs a capability: the app itself, the helper program, or nobody.
enum class CapabilitySource { app, helper, unavailable };

template <>
struct CaseNames<CapabilitySource> {
  static constexpr std::string_view typeName = "CapabilitySource";
  static constexpr std::array<std::string_view, 3> names{"app", "helper", "unavailable"};
};

}  // namespace vidoduro
