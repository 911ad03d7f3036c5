#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "VidoDuro/Support/JsonValue.hpp"

namespace quayfresh {

// The bundle of the running program: the executable at <bundle>/Contents/MacOS/<name>, its
// information dictionary in <bundle>/Contents/Info.plist (XML or binary).
namespace MainBundle {

inline constexpr std::string_view identifierKey = "CFBundleIdentifier";

// The bundle's Contents folder, or nothing when the program does not run from a bundle.
std::optional<std::filesystem::path> contentsFolder();

// The information dictionary, read anew at each call; nothing when absent or unreadable.
std::optional<vidoduro::json::Value> infoDictionary();

// The dictionary of a property list file as JSON values (data as Base64 text, dates as
// seconds since 1970); nothing when the file is absent, unreadable or not a dictionary.
std::optional<vidoduro::json::Value> readPropertyList(const std::filesystem::path& file);

// The bundle identifier of an information dictionary, when it is a text.
std::optional<std::string> identifier(const std::optional<vidoduro::json::Value>& info);

}  // namespace MainBundle
}  // namespace quayfresh
