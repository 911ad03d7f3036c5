/*
 * Builds the errors of the tab model, words their messages and compares them. The two factories
 * here start from the plain constructor, whose message is worded with an empty payload, and then
 * replace the message and fill in the fields so that text and payload agree.
 */
#include "VidoDuro/Content/TabError.hpp"

#include <utility>

namespace vidoduro {

std::string TabError::describe(Case kind, const std::string& path, std::int64_t limit,
                               std::int64_t actual) {
  switch (kind) {
    case Case::invalidStructure:
      return path + ": invalid structure";
    case Case::capacityExceeded:
      // Path "docks", limit 3 and actual 5 read "docks: 5 where at most 3 fit".
      return path + ": " + std::to_string(actual) + " where at most " + std::to_string(limit) +
             " fit";
    default:
      return std::string(caseName(kind));
  }
}

TabError::TabError(Case kind) : Error(describe(kind, {}, 0, 0)), kind(kind) {}

TabError TabError::invalidStructure(std::string path) {
  TabError error(Case::invalidStructure);
  error.message = describe(Case::invalidStructure, path, 0, 0);
  error.path = std::move(path);
  return error;
}

TabError TabError::capacityExceeded(std::string path, std::int64_t limit, std::int64_t actual) {
  TabError error(Case::capacityExceeded);
  error.message = describe(Case::capacityExceeded, path, limit, actual);
  error.path = std::move(path);
  error.limit = limit;
  error.actual = actual;
  return error;
}

// The message takes no part, nor do payload fields that the case does not use.
bool TabError::operator==(const TabError& other) const {
  if (kind != other.kind) return false;
  switch (kind) {
    case Case::invalidStructure:
      return path == other.path;
    case Case::capacityExceeded:
      return path == other.path && limit == other.limit && actual == other.actual;
    default:
      return true;
  }
}

}  // namespace vidoduro
