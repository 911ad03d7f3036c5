#include "VidoDuro/Content/DockLink.hpp"

#include <vector>

#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro::DockLink {

namespace {

using unicode::GeneralCategory;

// The platform's whitespace-and-newline set: the separators, tab to carriage return, and NEL.
bool isWhitespaceOrNewline(char32_t c) {
  // These are control characters by category, so the separator test below would miss them.
  if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
  const auto category = unicode::generalCategory(c);
  return category == GeneralCategory::spaceSeparator || category == GeneralCategory::lineSeparator ||
         category == GeneralCategory::paragraphSeparator;
}

bool isNumeric(char32_t c) {
  const auto category = unicode::generalCategory(c);
  return category == GeneralCategory::decimalNumber || category == GeneralCategory::letterNumber ||
         category == GeneralCategory::otherNumber;
}

bool isLetter(char32_t c) {
  const auto category = unicode::generalCategory(c);
  return category == GeneralCategory::uppercaseLetter || category == GeneralCategory::lowercaseLetter ||
         category == GeneralCategory::titlecaseLetter || category == GeneralCategory::modifierLetter ||
         category == GeneralCategory::otherLetter;
}

// A character counts as a letter or a number by its first scalar, the way its base reads.
bool isLetterOrNumber(std::string_view character) {
  // `decodeScalar` reads at offset 0, so there must be something to read.
  if (character.empty()) return false;
  const char32_t first = unicode::decodeScalar(character, 0).scalar;
  return isLetter(first) || isNumeric(first);
}

std::u32string scalarsOf(std::string_view text) {
  std::u32string out;
  unicode::forEachScalar(text, [&](char32_t c) { out.push_back(c); });
  return out;
}

// After the first ":", a run of one or more numbers, then nothing or a "/".
bool looksLikeHostWithPort(const std::u32string& text) {
  // Tells a port from a scheme: "localhost:8080/x" passes, "mailto:me" and "host:" do not.
  // "tel:555" passes too, but `url` still refuses it because the host "tel" has no dot.
  const std::size_t colon = text.find(U':');
  if (colon == std::u32string::npos) return false;
  std::size_t i = colon + 1;
  const std::size_t start = i;
  while (i < text.size() && isNumeric(text[i])) ++i;
  if (i == start) return false;
  return i == text.size() || text[i] == U'/';
}

bool isPlausibleLabel(std::string_view label) {
  // An empty label comes from two dots in a row or from a dot at either end of the host.
  if (label.empty() || label.front() == '-' || label.back() == '-') return false;
  const auto characters = unicode::graphemes(label);
  // Counts user-perceived characters, while the limit for the whole host counts bytes.
  if (characters.size() > 63) return false;
  for (const auto character : characters) {
    if (character != "-" && !isLetterOrNumber(character)) return false;
  }
  return true;
}

bool isPlausibleHost(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  if (host.front() == '[' || host.find(':') != std::string_view::npos) return true;  // an IPv6 literal
  if (unicode::lower(host) == "localhost") return true;
  std::vector<std::string_view> labels;
  // The piece after the last dot is added too, even when empty, so "example.com." yields three
  // labels and fails on the last.
  for (std::size_t start = 0;;) {
    const std::size_t dot = host.find('.', start);
    labels.push_back(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (labels.size() < 2) return false;  // a bare single name
  for (const auto label : labels) {
    if (!isPlausibleLabel(label)) return false;
  }
  return true;
}

std::string baseText(const URL& url) {
  std::string base = unicode::lower(url.host ? *url.host : url.absoluteString());
  if (base.rfind("www.", 0) == 0) base.erase(0, 4);
  return base;
}

bool isAllowedScheme(std::string_view scheme) {
  std::string lower(scheme);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto allowed : schemes) {
    if (lower == allowed) return true;
  }
  return false;
}

}  // namespace

std::optional<URL> url(std::string_view typed) {
  // Invalid UTF-8 is refused before anything is decoded.
  if (!unicode::isValidUtf8(typed)) return std::nullopt;
  // Trimming works on scalars, since a space such as U+00A0 takes several bytes in UTF-8.
  const std::u32string all = scalarsOf(typed);
  std::size_t begin = 0, end = all.size();
  while (begin < end && isWhitespaceOrNewline(all[begin])) ++begin;
  while (end > begin && isWhitespaceOrNewline(all[end - 1])) --end;
  const std::u32string trimmedScalars = all.substr(begin, end - begin);

  std::string text;
  for (const char32_t c : trimmedScalars) unicode::appendUtf8(text, c);
  if (text.empty() || text.size() > maxLength) return std::nullopt;
  for (const char32_t c : trimmedScalars) {
    // The bound 0x21 includes the space, so "a b.com" is refused; only spaces at the ends are
    // forgiven.
    if (c < 0x21 || c == 0x7F) return std::nullopt;
  }

  const std::size_t colon = text.find(':');
  // A scheme counts as typed only when "//" follows the first colon. If the text ends early,
  // `compare` sees a shorter piece and reports a difference.
  const bool schemeTyped = colon != std::string::npos && text.compare(colon + 1, 2, "//") == 0;
  if (!schemeTyped) {
    // Without "//", a colon is accepted only in front of a port; otherwise "mailto:me" would be
    // turned into an https address.
    if (colon != std::string::npos && !looksLikeHostWithPort(trimmedScalars)) return std::nullopt;
    text.insert(0, "https://");
  }

  auto parsed = URL::parse(text);
  if (!parsed) return std::nullopt;
  if (!isAllowedScheme(parsed->scheme)) return std::nullopt;
  if (!parsed->host || !isPlausibleHost(*parsed->host)) return std::nullopt;
  if (parsed->user || parsed->password) return std::nullopt;  // credentials are never stored
  return parsed;
}

bool isValid(std::optional<std::string_view> text) {
  if (!text) return false;
  const auto parsed = url(*text);
  return parsed && parsed->absoluteString() == *text;
}

std::string displayName(const URL& url) { return baseText(url); }

std::string monogram(const URL& url) {
  const std::string base = baseText(url);
  for (const auto character : unicode::graphemes(base)) {
    if (isLetterOrNumber(character)) return unicode::upper(character);
  }
  return "#";
}

std::int64_t colorIndex(const URL& url, std::int64_t count) {
  // Guards the remainder below against division by zero and a negative count.
  if (count <= 0) return 0;
  // This is 64-bit FNV-1a, where the xor comes before the multiplication and overflow wraps as
  // unsigned arithmetic does. Changing the constants, the order or `baseText` would give existing
  // links other colours.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const unsigned char byte : baseText(url)) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  // The result lies in 0 to count - 1, and the same link gets another index when the count
  // changes.
  return static_cast<std::int64_t>(hash % static_cast<std::uint64_t>(count));
}

}  // namespace vidoduro::DockLink
