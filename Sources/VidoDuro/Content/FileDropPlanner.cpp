/*
 * Works out from path text, permissions and modifier keys whether a drop moves, copies or does
 * nothing. The flags come first because they need no text work. Both paths then go through NFC and
 * standardising, so the folder comparisons see one spelling, and only a drop that passes them
 * reaches the modifiers and the two permission helpers.
 */
#include "VidoDuro/Content/FileDropPlanner.hpp"

#include <string>

#include "VidoDuro/Support/FilePath.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro::FileDropPlanner {

namespace {

// The folder a standardised path lies in; the root lies in itself.
std::string parentOf(const std::string& standardizedPath) {
  // "/a/b" has its last slash at 2 and gives "/a"; "/a" has it at 0, where substr would give an
  // empty text, so the root is returned.
  const std::size_t slash = standardizedPath.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/")
                                                  : standardizedPath.substr(0, slash);
}

// There is no fallback to a copy: a source offering only copy gets none here.
Action moveIfAllowed(Allowed allowed) {
  return allowed.contains(Allowed::generic) || allowed.contains(Allowed::move) ? Action::move
                                                                               : Action::none;
}

Action copyIfAllowed(Allowed allowed) {
  return allowed.contains(Allowed::copy) || allowed.contains(Allowed::generic) ? Action::copy
                                                                               : Action::none;
}

}  // namespace

Action action(std::string_view source, std::string_view destination, bool alreadyThere,
              bool sameVolume, bool isApplication, Allowed allowed, Modifiers modifiers,
              bool sourceReadOnly, bool destinationReadOnly) {
  if (isApplication || destinationReadOnly) return Action::none;
  if (alreadyThere) return Action::none;
  // Raw texts would let "/a/b/" miss "/a/b/c" and plan a move of a folder into its own subfolder.
  const std::string item = FilePath::standardized(unicode::nfc(source));
  const std::string target = FilePath::standardized(unicode::nfc(destination));
  if (target == parentOf(item)) return Action::none;
  if (target == item) return Action::none;
  if (FilePath::isInside(target, item)) return Action::none;

  const bool option = modifiers.contains(Modifiers::option);
  const bool command = modifiers.contains(Modifiers::command);
  if ((option && command) || modifiers.contains(Modifiers::control)) return Action::none;
  // Answered before sourceReadOnly is looked at, since a copy leaves the source in place.
  if (option) return copyIfAllowed(allowed);
  if (command) return sourceReadOnly ? Action::none : moveIfAllowed(allowed);
  if (!sameVolume || sourceReadOnly) return copyIfAllowed(allowed);
  return moveIfAllowed(allowed);
}

}  // namespace vidoduro::FileDropPlanner
