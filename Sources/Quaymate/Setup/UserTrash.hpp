#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "VidoDuro/Support/Error.hpp"

namespace quaymate {

// A failed move to the Trash; what() says why.
struct TrashError : vidoduro::Error {
  using vidoduro::Error::Error;
};

// Moving an item into the user's Trash in the XDG layout: the item goes to "<root>/files/<name>"
// and "<root>/info/<name>.trashinfo" records where it came from and when, so that a file
// manager can put it back. The name is the item's own, or "<stem>.2<ext>", "<stem>.3<ext>"...
// when taken; the info file is created first, exclusively, to claim the name.
namespace UserTrash {

// $XDG_DATA_HOME/Trash, or ~/.local/share/Trash; nothing without an absolute home.
std::optional<std::filesystem::path> defaultRoot();

// Moves `item` (a file or a folder, never followed if it is a link) into the Trash at `root`,
// creating the Trash's folders (and the folders above it) when missing. `now` is seconds since
// 1970, written as local time. Answers the trashed path. Throws TrashError when the item is
// missing, lies on another file system than the Trash, or cannot be moved; the item then stays
// where it was and no info file is left.
std::filesystem::path move(const std::filesystem::path& item, const std::filesystem::path& root,
                           double now);

// "/a b/ü" -> "/a%20b/%C3%BC": the form of "Path=" in an info file.
std::string encodedPath(std::string_view path);

}  // namespace UserTrash
}  // namespace quaymate
