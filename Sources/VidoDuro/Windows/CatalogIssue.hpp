#pragma once

#include <array>
#include <string>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"
#include "VidoDuro/Support/Error.hpp"

namespace vidoduro {

// Why a window listing, a panel round or a window action fell short. Its raw text is the case
// name (caseName / fromName).
enum class CatalogIssue {
  unavailable,        // the source could not be read at all
  systemRefused,      // the system refused the request
  invalidFrame,       // a window's frame was not usable
  ambiguousGeometry,  // frames did not single out one window
  appEnded,           // the app ended during the query
  appLimit,           // the limit on the number of apps was reached
  perAppWindowLimit,  // the limit on windows of one app was reached
  totalWindowLimit,   // the limit on windows in all was reached
  metadataLimit,      // the limit on window metadata was reached
  appDeadline,        // one app's query ran out of time
  roundDeadline,      // the whole round ran out of time
  responseMissing,    // a reply did not arrive
  locationChanged,    // the window moved since it was observed
  generationEnded,    // the generation the work was started in ended
  invalidElement,     // the Accessibility element is no longer valid
  unsupportedAction,  // the window does not support the action
  cannotComplete,     // the action could not be completed
};

template <>
struct CaseNames<CatalogIssue> {
  static constexpr std::string_view typeName = "CatalogIssue";
  static constexpr std::array<std::string_view, 17> names{
      "unavailable",     "systemRefused",   "invalidFrame",      "ambiguousGeometry",
      "appEnded",        "appLimit",        "perAppWindowLimit", "totalWindowLimit",
      "metadataLimit",   "appDeadline",     "roundDeadline",     "responseMissing",
      "locationChanged", "generationEnded", "invalidElement",    "unsupportedAction",
      "cannotComplete"};
};

// A CatalogIssue thrown by a window action; what() is the issue's raw text.
struct CatalogIssueError : Error {
  explicit CatalogIssueError(CatalogIssue issue)
      : Error(std::string(caseName(issue))), issue(issue) {}

  CatalogIssue issue;
};

}  // namespace vidoduro
