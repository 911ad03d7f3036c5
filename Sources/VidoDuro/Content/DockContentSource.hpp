#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// What a dock shows: the contents of the macOS Dock, the document's shared tab set, or its own.
enum class DockContentSource { macOSDock, shared, own };

template <>
struct CaseNames<DockContentSource> {
  static constexpr std::string_view typeName = "DockContentSource";
  static constexpr std::array<std::string_view, 3> names{"macos_dock", "shared", "own"};
};

}  // namespace vidoduro
