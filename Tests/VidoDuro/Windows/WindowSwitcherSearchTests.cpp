/*
 * Pins down how the window switcher filters windows by typed text. The query is split into words
 * at white space, and a window matches when each word is found inside its app name or its title,
 * ignoring case and accents. Before that the query is cut to 200 bytes by the same rule that the
 * second test checks on its own through limited. Both tests are tables whose row name is traced on
 * failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VidoDuro/Windows/WindowSwitcherSearch.hpp"

namespace vidoduro {
namespace {

namespace Search = WindowSwitcherSearch;

TEST(WindowSwitcherSearch, Matches) {
  struct Case {
    std::string name;
    std::string appName, title, query;
    bool matches;
  };
  // 196 + 1 + 5 = 202 bytes, so the 200-byte limit drops "ox" and leaves "inb" as the second word.
  const std::string longQuery = std::string(196, 'x') + " inbox";  // the cut keeps "inb"
  // Words may match in different fields and in any order, but a single word must lie within one
  // field: "mailbox" is not found across "Mail" and "box". No words at all, from an empty or blank
  // query, match everything. In the cut row the title holds the 196 x's and "Inb", so both
  // remaining words are found; in the uncut row "inbox" stays whole and "Inbound" does not contain
  // it.
  const std::vector<Case> cases = {
      {"one word in the app name, one in the title", "Mail", "Inbox (3)", "mail inbox", true},
      {"a word in neither", "Mail", "Sent", "mail inbox", false},
      {"both words in the title", "Mail", "Inbox of Mail", "inbox mail", true},
      {"the first word missing", "Mail", "Inbox", "draft inbox", false},
      {"case and accents in the query", "Finder", "Caf\u00E9 Menu", "cafe", true},
      {"case and accents in the title", "Finder", "ecran", "\u00C9CRAN", true},
      {"case and accents in the app name", "\u00C9diteur", "Untitled", "editeur", true},
      {"a decomposed query against a precomposed title", "Notes", "R\u00E9sum\u00E9",
       "re\u0301sume\u0301", true},
      {"a precomposed query against a decomposed title", "Notes", "Re\u0301sume\u0301",
       "r\u00E9sum\u00E9", true},
      {"full case folding", "Maps", "Stra\u00DFe", "STRASSE", true},
      {"width is not folded", "Notes", "\uFF21\uFF22\uFF23", "abc", false},
      {"width variants match themselves, whatever the case", "Notes", "\uFF21\uFF22\uFF23",
       "\uFF41\uFF42", true},
      {"a match inside a word", "Mail", "Inbox", "box", true},
      {"several spaces and tabs change nothing", "Mail", "Inbox (3)", "  mail \t\t  inbox  ", true},
      {"line breaks and other white space split", "Mail", "Inbox",
       "mail\ninbox\u2003box\u00A0in\u3000x\u2028b", true},
      {"a zero-width space does not split", "Mail", "Inbox", "in\u200Bbox", false},
      {"an empty query matches", "Mail", "Sent", "", true},
      {"a blank query matches", "Mail", "Sent", " \t\n\u3000 ", true},
      {"an empty title", "Mail", "", "mail", true},
      {"a word split between name and title does not match", "Mail", "box", "mailbox", false},
      {"a query cut at 200 bytes searches the straddling word's first part", "Mail",
       "Inbound " + std::string(196, 'x'), longQuery, true},
      {"uncut, the whole word is searched", "Mail", "Inbound " + std::string(196, 'x'),
       std::string(10, 'x') + " inbox", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Search::matches(c.appName, c.title, c.query), c.matches);
  }
}

// The limit counts UTF-8 bytes, but a cut never splits a character; one that would cross byte 200
// is dropped whole.
TEST(WindowSwitcherSearch, LimitedCutsAtWholeScalarsAndCleansNothing) {
  struct Case {
    std::string name;
    std::string query, expected;
  };
  const std::string e = "\u00E9";          // 2 bytes
  const std::string emoji = "\U0001F600";  // 4 bytes
  // Around the limit: 199 + 2 = 201, so the accented letter goes and 199 bytes remain; 198 + 2 =
  // 200, so it stays and only "b" is lost; 197 + 4 = 201, so the emoji goes and 197 remain.
  const std::vector<Case> cases = {
      {"short text is kept", "mail inbox", "mail inbox"},
      {"exactly 200 bytes are kept", std::string(200, 'a'), std::string(200, 'a')},
      {"201 bytes lose the last", std::string(201, 'a'), std::string(200, 'a')},
      {"a two-byte scalar straddling the limit goes whole", std::string(199, 'a') + e,
       std::string(199, 'a')},
      {"a two-byte scalar ending at the limit stays", std::string(198, 'a') + e + "b",
       std::string(198, 'a') + e},
      {"a four-byte scalar straddling the limit goes whole", std::string(197, 'a') + emoji,
       std::string(197, 'a')},
      {"control and format characters and spaces stay", "\t a\u200Bb\x01 ", "\t a\u200Bb\x01 "},
      {"nothing is normalised or trimmed", "  e\u0301  ", "  e\u0301  "},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Strings compare byte for byte, so a changed normal form or a trimmed space would show up as
    // a difference.
    EXPECT_EQ(Search::limited(c.query), c.expected);
  }
}

}  // namespace
}  // namespace vidoduro
