#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// The command of a key request. Exchanged by its wire text (the case name); letter case counts.
enum class HelperKeyCommand { copy, paste, undo, redo };

template <>
struct CaseNames<HelperKeyCommand> {
  static constexpr std::string_view typeName = "HelperKeyCommand";
  static constexpr std::array<std::string_view, 4> names{"copy", "paste", "undo", "redo"};
};

}  // namespace vidoduro
