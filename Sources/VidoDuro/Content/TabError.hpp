#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"
#include "VidoDuro/Support/Error.hpp"

namespace vidoduro {

// How the tab model, document validation, tab and dock edits and the remembered display
// arrangements report failure.
//
// Only `invalidStructure` and `capacityExceeded` carry a payload (`path`, and for the second
// `limit` and `actual`); the other cases leave those fields empty. Equality compares the case and
// its payload. what() is the text the settings reader shows for the error:
// "<path>: invalid structure", "<path>: <actual> where at most <limit> fit", or the case name.
struct TabError : Error {
  enum class Case {
    invalidStructure,
    capacityExceeded,
    missingDock,
    missingSet,
    missingTab,
    staleContent,
    wrongDocument,
    replacedArrangement,  // raised by no operation of the core; left to its callers
    revisionOverflow,
    backendUnavailable,  // raised by no operation of the core; left to its callers
    lastTab,             // raised by no operation of the core; left to its callers
  };

  Case kind;
  std::string path;         // invalidStructure, capacityExceeded: where the fault is
  std::int64_t limit = 0;   // capacityExceeded: the most that fit
  std::int64_t actual = 0;  // capacityExceeded: how many there are

  explicit TabError(Case kind);

  static TabError invalidStructure(std::string path);
  static TabError capacityExceeded(std::string path, std::int64_t limit, std::int64_t actual);
  static TabError missingDock() { return TabError(Case::missingDock); }
  static TabError missingSet() { return TabError(Case::missingSet); }
  static TabError missingTab() { return TabError(Case::missingTab); }
  static TabError staleContent() { return TabError(Case::staleContent); }
  static TabError wrongDocument() { return TabError(Case::wrongDocument); }
  static TabError replacedArrangement() { return TabError(Case::replacedArrangement); }
  static TabError revisionOverflow() { return TabError(Case::revisionOverflow); }
  static TabError backendUnavailable() { return TabError(Case::backendUnavailable); }
  static TabError lastTab() { return TabError(Case::lastTab); }

  bool operator==(const TabError& other) const;

  // The text of the error, as what() gives it.
  static std::string describe(Case kind, const std::string& path, std::int64_t limit,
                              std::int64_t actual);
};

template <>
struct CaseNames<TabError::Case> {
  static constexpr std::string_view typeName = "TabError";
  static constexpr std::array<std::string_view, 11> names{
      "invalidStructure", "capacityExceeded",   "missingDock",   "missingSet",
      "missingTab",       "staleContent",       "wrongDocument", "replacedArrangement",
      "revisionOverflow", "backendUnavailable", "lastTab"};
};

}  // namespace vidoduro
