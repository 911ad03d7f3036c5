#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// The document-wide content choice of older documents: `mirrored` gives every dock the shared
// content, `individual` every dock its own.
enum class DockMode { mirrored, individual };

template <>
struct CaseNames<DockMode> {
  static constexpr std::string_view typeName = "DockMode";
  static constexpr std::array<std::string_view, 2> names{"mirrored", "individual"};
};

}  // namespace vidoduro
