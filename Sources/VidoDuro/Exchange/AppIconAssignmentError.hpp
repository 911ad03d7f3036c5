#pragma once

#include <array>
#include <string>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"
#include "VidoDuro/Support/Error.hpp"

namespace vidoduro {

// Why a picture cannot be given to (or taken from) one tile of a tab.
struct AppIconAssignmentError : Error {
  enum class Case {
    missingItem,  // no tile or group member of the tab has the id
    notAnApp,     // the item is not an app tile
  };
  Case kind;

  explicit AppIconAssignmentError(Case kind);
  bool operator==(const AppIconAssignmentError& other) const { return kind == other.kind; }
};

template <>
struct CaseNames<AppIconAssignmentError::Case> {
  static constexpr std::string_view typeName = "AppIconAssignmentError";
  static constexpr std::array<std::string_view, 2> names{"missingItem", "notAnApp"};
};

inline AppIconAssignmentError::AppIconAssignmentError(Case kind)
    : Error(std::string(caseName(kind))), kind(kind) {}

}  // namespace vidoduro
