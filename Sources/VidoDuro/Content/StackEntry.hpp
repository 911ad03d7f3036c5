#pragma once

#include <optional>
#include <string>

namespace vidoduro {

// One entry of a folder stack as the app read it from the folder. Dates are seconds since
// 1970-01-01 00:00 UTC.
struct StackEntry {
  std::string path;  // the full file path; the last tie-break of every order
  std::string name;  // the name shown
  bool isFolder = false;
  bool isApplication = false;
  bool isAlias = false;
  std::optional<std::string> kindDescription;  // the kind text shown; absent sorts as ""
  std::optional<double> dateAdded;             // added to the folder
  std::optional<double> dateModified;
  std::optional<double> dateCreated;

  bool operator==(const StackEntry&) const = default;
};

}  // namespace vidoduro
