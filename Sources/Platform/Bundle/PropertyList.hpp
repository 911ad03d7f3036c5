#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "VidoDuro/Support/JsonValue.hpp"
#include "VidoDuro/Support/PropertyList.hpp"

namespace platform {

// Property-list files of bundles and agents, read through the core's converter
// (vidoduro::PropertyList): XML or binary, as JSON values.
namespace PropertyList {

// Files larger than this are refused unread.
inline constexpr std::uintmax_t maxFileBytes = vidoduro::PropertyList::maxBytes;

// The property list in `bytes`; nothing when it is not a well-formed property list.
std::optional<vidoduro::json::Value> parse(std::string_view bytes);

// The property list in `file`; nothing when the file is missing, too large or not a
// property list.
std::optional<vidoduro::json::Value> read(const std::filesystem::path& file);

// The dictionary in `file`; nothing when the root is anything else.
std::optional<vidoduro::json::Value> readDictionary(const std::filesystem::path& file);

}  // namespace PropertyList
}  // namespace platform
