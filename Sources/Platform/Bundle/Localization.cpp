/*
 * Matches language tags by normalizing both sides, then shortening each preference from the right
 * until some available name equals it.
 */
#include "Platform/Bundle/Localization.hpp"

#include <algorithm>

namespace platform::Localization {

std::string normalizedTag(std::string_view tag) {
  std::string normal;
  normal.reserve(tag.size());
  for (char c : tag) {
    if (c == '_') {
      normal.push_back('-');
    } else if (c >= 'A' && c <= 'Z') {
      normal.push_back(static_cast<char>(c - 'A' + 'a'));
    } else {
      normal.push_back(c);
    }
  }
  return normal;
}

std::vector<std::string> preferredLocalizations(std::span<const std::string> available,
                                                std::span<const std::string> preferences) {
  std::vector<std::string> chosen;
  auto serve = [&](const std::string& form) {
    // Names differing only in case or separator, such as "pt_BR" and "pt-br", are both kept in
    // their original spelling; exact repeats are dropped.
    for (const std::string& name : available) {
      if (normalizedTag(name) == form &&
          std::find(chosen.begin(), chosen.end(), name) == chosen.end()) {
        chosen.push_back(name);
      }
    }
  };
  for (const std::string& preference : preferences) {
    std::string form = normalizedTag(preference);
    // Tags may carry extensions ("de-DE-u-co-phonebk"); everything from a singleton on is dropped.
    for (std::size_t at = form.find('-'); at != std::string::npos; at = form.find('-', at + 1)) {
      // A singleton is a one-character subtag. In "de-de-u-co" the dash at 5 is followed by "u"
      // and another dash, so the tag is cut to "de-de".
      if (at + 2 == form.size() || (at + 2 < form.size() && form[at + 2] == '-')) {
        form.resize(at);
        break;
      }
    }
    while (!form.empty()) {
      serve(form);
      // Stops at the first form that matches, so shorter forms and later preferences add nothing.
      if (!chosen.empty()) return chosen;
      const std::size_t cut = form.rfind('-');
      if (cut == std::string::npos) break;
      form.resize(cut);
    }
  }
  return chosen;
}

}  // namespace platform::Localization
