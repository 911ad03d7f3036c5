#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "VidoDuro/Content/URL.hpp"

namespace vidoduro {

// What typed text counts as a web address, the address that is stored for it, and what a link
// tile shows without an icon of its own. Pure: text or URL in, value out.
//
// A stored link is the absolute text of a URL that url(from:) returned; it never holds a user
// name or a password.
namespace DockLink {

// The only schemes a link may have, compared in lower case.
inline constexpr std::array<std::string_view, 2> schemes{"http", "https"};
// The most UTF-8 bytes typed text may have after trimming ("https://" put in front not counted).
inline constexpr std::size_t maxLength = 2048;

// The web address typed text names, or nothing. Text without a scheme ("example.com/x",
// "localhost:8080") gets "https://" in front; any other scheme, a host that is not plausible,
// user info, controls or spaces inside, or text over maxLength are refused.
std::optional<URL> url(std::string_view typed);

// True when the text is a link in its stored form: it parses to a URL whose absolute text is
// exactly this text. False for an absent text.
bool isValid(std::optional<std::string_view> text);

// The title of a link tile: the host lower-cased, without one leading "www.".
std::string displayName(const URL& url);
// The first letter or digit of the title, upper-cased (which may give more than one character),
// or "#" when the title has none.
std::string monogram(const URL& url);
// The colour slot of a link tile among `count` colours: a stable hash of the title, 0 when count
// is zero or negative.
std::int64_t colorIndex(const URL& url, std::int64_t count);

}  // namespace DockLink

}  // namespace vidoduro
