#pragma once

// The one text-cleaning utility: removes scalars that are invisible, break a line, or change the
// direction or shaping of the text around them, and cuts texts to a byte limit at a scalar
// boundary.
//
// Every name, title, key and identifier passes through here before it is kept, compared or shown.
// Cleaning never normalises, case-maps or trims: a kept scalar is kept exactly, in its place.
//
// Ill-formed UTF-8 (which the boundaries refuse, so it should not get here) is read with U+FFFD in
// place of each maximal ill-formed subsequence, and U+FFFD is an ordinary kept scalar: so the
// results are always valid UTF-8, and a text holding ill-formed bytes never comes back unchanged.
//
// All functions are pure and may be called from any thread. They return a new std::string; when
// nothing is removed or cut that string is a plain copy of the input, made after a single scan (one
// byte scan for printable ASCII). Callers that only need to know whether a text is already clean
// use isClean, which never allocates.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vidoduro::TextHygiene {

// The byte limit of display() and limited().
inline constexpr std::size_t displayLimit = 200;

// True for the scalars cleaning removes: the C0 controls, DEL and the C1 controls, U+2028 and
// U+2029, and every scalar from U+00AD upward whose general category is Format (Cf).
bool isUnwanted(char32_t scalar) noexcept;

// `text` without its unwanted scalars; no length limit.
std::string clean(std::string_view text);

// `text` without its unwanted scalars, except that U+200C and U+200D are kept (they shape emoji and
// scripts in titles shown to people), clipped to displayLimit bytes.
std::string display(std::string_view text);

// clipped(clean(text), displayLimit).
std::string limited(std::string_view text);

// `text` when its UTF-8 length is at most `maxBytes`, else its longest prefix of whole scalars
// whose UTF-8 length is at most `maxBytes` (empty when `maxBytes` <= 0). The cut is at a scalar,
// not a grapheme cluster, boundary.
std::string clipped(std::string_view text, std::int64_t maxBytes);

// True when clean(text) == text: valid UTF-8 without unwanted scalars.
bool isClean(std::string_view text) noexcept;

}  // namespace vidoduro::TextHygiene
