#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "Platform/AppleEvents/AppleEvents.hpp"
#include "Platform/Trash/TrashFolder.hpp"
#include "VidoDuro/Support/JsonValue.hpp"

// Whether the user's Trash holds anything, opening it, and emptying it through the Finder.
namespace quaymatekit::Trash {

inline constexpr std::string_view trashFullKey = "trash-full";
inline constexpr std::string_view desktopServicesStore = ".DS_Store";
inline constexpr std::string_view emptyScript = platform::emptyTrashScript;

// The macOS Dock's preference value for a key, when it has one.
using DockPreference = std::function<std::optional<vidoduro::json::Value>(std::string_view key)>;

// True when the Dock's "trash-full" is the Boolean true; otherwise true exactly when the Trash's
// folder of entries has an entry other than ".DS_Store". An unreadable folder counts as empty.
bool isFull(const DockPreference& dockPreference, const platform::TrashFolder& trash);

// Opens the Trash's folder of entries; nothing when it is not there.
void open(const platform::TrashFolder& trash, platform::FolderOpener& opener);

// Runs the Finder's empty-the-Trash script; nothing on success, else the script's error.
std::optional<platform::ScriptError> emptyViaFinder(platform::AppleEvents& events);

}  // namespace quaymatekit::Trash
