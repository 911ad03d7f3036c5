#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "VidoDuro/Support/JsonValue.hpp"

namespace platform {

// Property lists (XML or binary) read with libplist into JSON values: dictionaries become
// objects, arrays arrays, strings, booleans, integers and reals their JSON kinds, data Base64
// text and dates seconds since 1970.
namespace PropertyList {

// Files larger than this are refused unread.
inline constexpr std::uintmax_t maxFileBytes = 4 * 1024 * 1024;
// Deeper nesting is refused rather than followed.
inline constexpr int maxDepth = 64;

// The property list in `bytes`; nothing when it is not a well-formed property list.
std::optional<vidoduro::json::Value> parse(std::string_view bytes);

// The property list in `file`; nothing when the file is missing, too large or not a
// property list.
std::optional<vidoduro::json::Value> read(const std::filesystem::path& file);

// The dictionary in `file`; nothing when the root is anything else.
std::optional<vidoduro::json::Value> readDictionary(const std::filesystem::path& file);

}  // namespace PropertyList
}  // namespace platform
