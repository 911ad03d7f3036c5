#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// The action of a windowAction request. Exchanged by its wire text (the case name); letter case counts.
enum class HelperWindowAction { raise, minimize, unminimize, close };

template <>
struct CaseNames<HelperWindowAction> {
  static constexpr std::string_view typeName = "HelperWindowAction";
  static constexpr std::array<std::string_view, 4> names{"raise", "minimize", "unminimize", "close"};
};

}  // namespace vidoduro
