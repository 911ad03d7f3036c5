#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// How presets follow the connected displays: only when the user loads one (`manual`), after
// asking (`ask`), or on their own (`automatic`). Stored by these exact texts; any other spelling,
// another letter case included, names no case.
enum class PresetSwitching { manual, ask, automatic };

template <>
struct CaseNames<PresetSwitching> {
  static constexpr std::string_view typeName = "PresetSwitching";
  static constexpr std::array<std::string_view, 3> names{"manual", "ask", "automatic"};
};

}  // namespace vidoduro
