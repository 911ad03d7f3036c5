#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The ".strings" format of localized texts: `"key" = "value";` entries, each key and value a
// quoted text (or a bare word of letters, digits and "_.$:/-"), with C comments (/* */ and //)
// and backslash escapes (\n \t \r \" \\ \' \a \b \f \v, \uXXXX and \UXXXX with surrogate pairs,
// octal \ooo). `"key";` alone maps the key to itself. A later entry replaces an earlier one.
// The bytes are UTF-8 (a leading byte-order mark is skipped) or UTF-16 with its mark.
namespace StringsFile {

using Table = std::map<std::string, std::string>;

// Files larger than this are refused unread.
inline constexpr std::uintmax_t maxFileBytes = 1024 * 1024;

// The table in `bytes`; nothing when they are not a well-formed strings table, in whole:
// a table read in part is never answered.
std::optional<Table> parse(std::string_view bytes);

// The table in `file`; nothing when it is missing, too large or malformed.
std::optional<Table> read(const std::filesystem::path& file);

}  // namespace StringsFile
}  // namespace platform
