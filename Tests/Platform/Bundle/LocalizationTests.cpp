/*
 * Checks how a user's ordered language preferences are matched against the localizations that are
 * available. Each preference is tried in turn, first in full and then shortened, and the first one
 * that is served decides the result.
 */
#include <gtest/gtest.h>

#include "Platform/Bundle/Localization.hpp"

namespace {

struct Case {
  const char* name;
  std::vector<std::string> available;
  std::vector<std::string> preferences;
  std::vector<std::string> expected;
};

// For example, de-AT is not available in the first case, so it is shortened to de, which is; the
// second preference, en, is then not reached. Comparison ignores case and treats underscore and
// hyphen alike, but the result keeps the spelling of the available entry, as pt_BR shows. When
// nothing matches, the list is empty and no default is put in.
TEST(PreferredLocalizations, PicksTheFirstServedPreference) {
  const Case cases[] = {
      {"region falls back to language", {"en", "de"}, {"de-AT", "en"}, {"de"}},
      {"language of the first tag wins", {"en", "de"}, {"en-DE", "de"}, {"en"}},
      {"exact region preferred", {"de", "de-AT"}, {"de-AT"}, {"de-AT"}},
      {"underscore and case", {"en", "pt_BR"}, {"PT-br"}, {"pt_BR"}},
      {"script kept before language", {"zh-Hant", "zh"}, {"zh-Hant-TW"}, {"zh-Hant"}},
      {"unserved first preference skipped", {"en", "de"}, {"fr-FR", "de-CH"}, {"de"}},
      {"extensions dropped", {"de"}, {"de-DE-u-co-phonebk"}, {"de"}},
      {"nothing served", {"en", "de"}, {"fr", "it"}, {}},
      {"no preferences", {"en"}, {}, {}},
      {"no localizations", {}, {"en"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::Localization::preferredLocalizations(c.available, c.preferences),
              c.expected);
  }
}

}  // namespace
