#pragma once

#include <string>
#include <string_view>

// Text rules of the kit's menu and title matching: trimming as the platform trims, and the first
// word of a title.
namespace quaymatekit::text {

// White space (space separators and tab) or a line break (LF, VT, FF, CR, NEL, U+2028, U+2029).
bool isWhitespaceOrNewline(char32_t scalar) noexcept;
// White space without line breaks.
bool isWhitespace(char32_t scalar) noexcept;

// Trims white space and line breaks at both ends.
std::string_view trimmed(std::string_view text);
// Trims white space but not line breaks at both ends.
std::string_view trimmedOfWhitespace(std::string_view text);

}  // namespace quaymatekit::text
