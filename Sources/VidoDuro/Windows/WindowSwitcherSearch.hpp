#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vidoduro {

// Whether a window of the window switcher (its app's name and its title) matches what the user
// typed. Pure and locale-independent; may be called from any thread.
namespace WindowSwitcherSearch {

inline constexpr std::size_t queryLimit = 200;  // UTF-8 bytes of the query that are searched

// `query` cut to at most queryLimit UTF-8 bytes at a scalar boundary; nothing else is changed.
std::string limited(std::string_view query);

// The query is cut with limited, then split into tokens at every White_Space character (empty
// tokens dropped). A blank query matches every window. Otherwise each token must occur in the
// app name or in the title, after folding case and diacritics (not width) in all three texts; one
// token may match the name and another the title.
bool matches(std::string_view appName, std::string_view title, std::string_view query);

}  // namespace WindowSwitcherSearch

}  // namespace vidoduro
