/*
 * Classifies single Unicode scalars as white space or line breaks and trims UTF-8 text with those
 * tests. The trimmed results are views into the caller's text, so they live only as long as it
 * does.
 */
#include "QuaymateKit/KitText.hpp"

#include "VidoDuro/Support/Unicode.hpp"

namespace quaymatekit::text {

namespace unicode = vidoduro::unicode;

bool isWhitespace(char32_t s) noexcept {
  return s == U'\t' || unicode::generalCategory(s) == unicode::GeneralCategory::spaceSeparator;
}

bool isWhitespaceOrNewline(char32_t s) noexcept {
  return isWhitespace(s) || (s >= 0x0A && s <= 0x0D) || s == 0x85 || s == 0x2028 || s == 0x2029;
}

namespace {

template <class Pred>
std::string_view trim(std::string_view text, Pred drop) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto d = unicode::decodeScalar(text, begin);
    if (!drop(d.scalar)) break;
    begin += d.length;
  }
  std::size_t end = begin;
  // Scans forward because scalars vary in length; `end` follows the last kept one. For " a b " it
  // goes 2, then 4, giving "a b".
  for (std::size_t at = begin; at < text.size();) {
    const auto d = unicode::decodeScalar(text, at);
    at += d.length;
    if (!drop(d.scalar)) end = at;
  }
  return text.substr(begin, end - begin);
}

}  // namespace

std::string_view trimmed(std::string_view text) { return trim(text, isWhitespaceOrNewline); }

std::string_view trimmedOfWhitespace(std::string_view text) { return trim(text, isWhitespace); }

}  // namespace quaymatekit::text
