/*
 * Decides whether a switcher window fits a typed query by cutting the query, splitting it into
 * words and looking for each as a substring of the folded app name or title. Splitting comes
 * before folding, and both sides of the comparison go through the same folding.
 */
#include "VidoDuro/Windows/WindowSwitcherSearch.hpp"

#include <vector>

#include "VidoDuro/Settings/TextHygiene.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro::WindowSwitcherSearch {

namespace {

std::string folded(std::string_view text) {
  return unicode::fold(text, unicode::WidthFolding::keep);
}

// The non-empty runs of `text` between White_Space characters, as views into `text`.
std::vector<std::string_view> tokens(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0, i = 0;
  while (i < text.size()) {
    const unicode::DecodedScalar d = unicode::decodeScalar(text, i);
    if (unicode::isWhiteSpace(d.scalar)) {
      // For "ab", two spaces and "c", the first space emits "ab", the second finds an empty run,
      // and "c" is added after the loop.
      if (i > start) out.push_back(text.substr(start, i - start));
      start = i + d.length;
    }
    i += d.length;
  }
  if (text.size() > start) out.push_back(text.substr(start));
  return out;
}

}  // namespace

std::string limited(std::string_view query) {
  return TextHygiene::clipped(query, static_cast<std::int64_t>(queryLimit));
}

bool matches(std::string_view appName, std::string_view title, std::string_view query) {
  // `words` holds views into `cut`, so this string must outlive the loop below.
  const std::string cut = limited(query);
  const std::vector<std::string_view> words = tokens(cut);
  if (words.empty()) return true;
  const std::string name = folded(appName), text = folded(title);
  for (std::string_view word : words) {
    const std::string token = folded(word);
    // The query "mail inb" matches app "Mail" with title "Inbox", one word in each.
    if (name.find(token) == std::string::npos && text.find(token) == std::string::npos) {
      return false;
    }
  }
  return true;
}

}  // namespace vidoduro::WindowSwitcherSearch
