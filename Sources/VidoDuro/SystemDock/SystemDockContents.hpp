#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "VidoDuro/Content/DockItem.hpp"
#include "VidoDuro/Content/DockLayout.hpp"
#include "VidoDuro/Content/URL.hpp"
#include "VidoDuro/Support/Error.hpp"
#include "VidoDuro/Support/JsonValue.hpp"
#include "VidoDuro/Support/Uuid.hpp"

namespace vidoduro {

// Mirrors the macOS Dock: reads its preference file's tiles into a dock list in the same order,
// cleans the list to the document's limits and gives every item an ID derived from what it points
// to and where it stands, so that reading an unchanged file again gives the same IDs.
//
// Pure and static: the caller reads the file's bytes and supplies the two functions that touch the
// file system (whether something exists at a path, and the item it makes for an existing file).
// The preference file is only ever read. Paths are POSIX paths; file URLs are `URL` values with
// the scheme "file" and a percent-encoded path.
namespace SystemDockContents {

inline constexpr std::string_view fileName = "com.apple.dock.plist";
// The macOS Dock's numbers for the grid and list views of a folder are not mapped; only the fan
// view is.
inline constexpr bool gridAndListNumbersVerified = false;
// At most this many items are taken from each of the two tile lists.
inline constexpr std::size_t tileLimit = 300;

// The top level of the preference file is not a dictionary.
struct ReadError : Error {
  enum class Case { notADictionary };
  Case value;

  explicit ReadError(Case value);
  static ReadError notADictionary() { return ReadError(Case::notADictionary); }
  bool operator==(const ReadError& other) const { return value == other.value; }
};

// Whether something exists at a path.
using Exists = std::function<bool(const std::string& path)>;
// The item the caller makes for an existing file.
using Make = std::function<DockItem(const URL& file)>;

// The file URL of `path` (a folder URL, ending in "/", when `isDirectory`).
URL fileURL(std::string_view path, bool isDirectory);
// The path a file URL names: percent escapes decoded, standardized.
std::string path(const URL& file);

// file://<home>/Library/Preferences/
URL preferencesFolder(std::string_view home);
// file://<home>/Library/Preferences/com.apple.dock.plist
URL fileURL(std::string_view home);
// Whether `url` names the preference file: its standardized path, or that path with symbolic
// links resolved, equals one of those of `fileURL(home)`, letter case ignored.
bool isDockPreferencesFile(const URL& url, std::string_view home);

// The top-level dictionary of the file's bytes (a JSON object). Throws
// PropertyList::ParseError when the bytes are no property list, ReadError otherwise.
json::Value preferences(std::string_view fromPlist);

// The items of the two tile lists: the Finder item when given, up to 300 apps, a separator when
// anything stands before it and something follows, up to 300 others, and a Trash when asked for.
// Absent when "persistent-apps" is not a list.
std::optional<DockLayout> layout(const json::Value& preferences,
                                 const std::optional<DockItem>& finder, bool includeTrash,
                                 std::string_view home, const Exists& exists, const Make& make);

// The item of one tile, or nothing for a tile that cannot be understood. A missing target is
// made from the tile alone.
std::optional<DockItem> item(const json::Value& fromTile, std::string_view home,
                             const Exists& exists, const Make& make);

// `layout`, sanitized to the document limits (300 items, 64 members per group, 600 in all), with
// stable IDs: the entry point for a mirroring dock.
std::optional<DockLayout> mirrorLayout(const json::Value& preferences,
                                       const std::optional<DockItem>& finder, bool includeTrash,
                                       std::string_view home, const Exists& exists,
                                       const Make& make);

// Stack style, sort key and tile icon of a folder from its tile data; the item ends canonical.
void applyFolderOptions(const json::Value& of, DockItem& to, std::string_view home);

// The Desktop, Documents, Downloads, iCloud and cloud-storage folders of `home` and /Volumes,
// with everything inside them.
bool isProtectedFolder(std::string_view path, std::string_view home);

// The layout with IDs derived from each item's kind, bundle identifier, path and spacer size and
// from how often that identity came before it in the same scope (its group, or the top level).
DockLayout withStableIDs(const DockLayout& layout);

// A version 8 UUID of 64-bit FNV-1a hashes of "pelmora.macos-dock|" and `key`.
Uuid stableID(std::string_view key);

}  // namespace SystemDockContents
}  // namespace vidoduro
