/*
 * Checks how text is made fit to show: which scalars are unwanted, how they are removed, and how
 * the rest is cut to a byte limit. isUnwanted is the base rule; clean drops what it names, limited
 * is clean followed by a cut at 200 bytes, and display does the same but keeps the two joiners
 * U+200C and U+200D. Ill-formed UTF-8 turns into U+FFFD on the way, so the results are valid
 * UTF-8. Some tests use tables of cases, others walk through the whole scalar range or check
 * properties on samples.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "VidoDuro/Settings/TextHygiene.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro {
namespace {

// One byte per letter, so n is also the length in bytes that the limits count.
std::string letters(std::size_t n) { return std::string(n, 'a'); }

std::string repeated(std::string_view piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// Three emoji held together by U+200D. clean removes the joiners and leaves familyParts, while
// display must keep the text whole.
const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
const std::string familyParts = "\U0001F468\U0001F469\U0001F467";
// A black flag followed by six tag scalars from U+E0020 to U+E007F. The tags are unwanted for
// clean and display alike, so only U+1F3F4 remains.
const std::string englandFlag =
    "\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F";

TEST(TextHygieneScalars, UnwantedSetIsFixed) {
  // Many entries sit on both sides of an edge: U+00AC and U+00AE stay while U+00AD goes, and
  // U+2027 stays while U+2028 goes. U+FE0F and the skin tone U+1F3FB must stay, since they change
  // how an emoji looks.
  const std::vector<std::pair<char32_t, bool>> cases = {
      {0x00, true},     {0x09, true},    {0x0A, true},    {0x0D, true},     {0x1F, true},
      {0x20, false},    {U'A', false},   {0x7E, false},   {0x7F, true},     {0x80, true},
      {0x85, true},     {0x9F, true},    {0xA0, false},   {0xAC, false},    {0xAD, true},
      {0xAE, false},    {0xE9, false},   {0x0301, false}, {0x0600, true},   {0x0605, true},
      {0x061C, true},   {0x06DD, true},  {0x070F, true},  {0x180E, true},   {0x200B, true},
      {0x200C, true},   {0x200D, true},  {0x200E, true},  {0x200F, true},   {0x2028, true},
      {0x2029, true},   {0x202A, true},  {0x202E, true},  {0x2060, true},   {0x2064, true},
      {0x2066, true},   {0x2069, true},  {0x206F, true},  {0xFEFF, true},   {0xFFF9, true},
      {0xFFFB, true},   {0xE0001, true}, {0xE0020, true}, {0xE007F, true},  {0xFE0F, false},
      {0x1F3FB, false}, {0xFFFD, false}, {0x3000, false}, {0x1F600, false}, {0x2027, false},
  };
  for (const auto& [scalar, unwanted] : cases) {
    SCOPED_TRACE(static_cast<unsigned>(scalar));
    EXPECT_EQ(TextHygiene::isUnwanted(scalar), unwanted);
  }
}

TEST(TextHygieneScalars, CleaningRemovesExactlyTheUnwantedScalars) {
  // One text holding every scalar: clean keeps exactly those isUnwanted rejects not, display keeps
  // the two joiners besides.
  std::string all, kept, shown;
  // Most scalars take four bytes in UTF-8, so the texts grow to slightly over 4 MiB; reserving
  // saves repeated copying.
  all.reserve(4 << 20);
  kept.reserve(4 << 20);
  shown.reserve(4 << 20);
  for (char32_t c = 0; c <= unicode::maxScalar; ++c) {
    // Surrogates are code points but not scalars and have no valid UTF-8 form.
    if (!unicode::isScalar(c)) continue;
    unicode::appendUtf8(all, c);
    if (!TextHygiene::isUnwanted(c)) unicode::appendUtf8(kept, c);
    if (!TextHygiene::isUnwanted(c) || c == 0x200C || c == 0x200D) unicode::appendUtf8(shown, c);
  }
  EXPECT_EQ(TextHygiene::clean(all), kept);
  // display also cuts at 200 bytes, so the expected text has to go through the same cut; clean has
  // no limit and is compared in full.
  EXPECT_EQ(TextHygiene::display(all), TextHygiene::clipped(shown, 200));
  EXPECT_TRUE(TextHygiene::isClean(kept));
  EXPECT_FALSE(TextHygiene::isClean(all));
}

TEST(TextHygieneScalars, UnwantedMatchesTheCharacterDatabase) {
  // Format scalars from U+00AD on, plus the controls and the two separators: nothing else.
  for (char32_t c = 0; c <= unicode::maxScalar; ++c) {
    // The lower bound U+00AD only matters for the category test; controls and separators are
    // listed because their category is not format.
    const bool expected =
        c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
        (c >= 0xAD && unicode::generalCategory(c) == unicode::GeneralCategory::format);
    if (TextHygiene::isUnwanted(c) != expected) {
      ADD_FAILURE() << "scalar U+" << std::hex << static_cast<unsigned>(c);
      // Stops at the first mismatch, so that one wrong range does not report thousands of scalars.
      break;
    }
  }
}

struct CleaningCase {
  const char* name;
  std::string text;
  std::string cleaned;  // clean() and limited()
  std::string shown;    // display()
};

TEST(TextHygieneCleaning, RemovesInvisibleAndLineBreakingScalars) {
  // Some literals are split after a byte such as \xFF because a hex escape would take following
  // letters like c and d as more digits. A cut-off sequence such as E2 82 gives one U+FFFD, but ED
  // A0 80 gives three, since no valid sequence starts with ED A0.
  const std::vector<CleaningCase> cases = {
      {"empty", "", "", ""},
      {"printable ascii", "Work Notes ~!", "Work Notes ~!", "Work Notes ~!"},
      {"tab joins words", "Work\tNotes", "WorkNotes", "WorkNotes"},
      {"line feed", "Line\nBreak", "LineBreak", "LineBreak"},
      {"crlf", "A\r\nB", "AB", "AB"},
      {"no trimming", "  spaced  ", "  spaced  ", "  spaced  "},
      {"no-break space and not sign", "No\u00A0Break\u00AC", "No\u00A0Break\u00AC",
       "No\u00A0Break\u00AC"},
      {"soft hyphen", "soft\u00ADhyphen", "softhyphen", "softhyphen"},
      {"next line and delete", "\u0085next\x7F", "next", "next"},
      {"C1 control", "a\u009Bb", "ab", "ab"},
      {"separators", "a\u2028b\u2029c", "abc", "abc"},
      {"byte order marks", "\uFEFFBOM\uFEFF mid\uFEFF", "BOM mid", "BOM mid"},
      {"direction marks", "\u200Eltr\u200Frtl", "ltrrtl", "ltrrtl"},
      {"embeddings and overrides", "\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee", "abcde", "abcde"},
      {"isolates", "\u2066x\u2067y\u2068z\u2069", "xyz", "xyz"},
      {"zero width space", "zero\u200Bwidth", "zerowidth", "zerowidth"},
      {"zero width non-joiner", "a\u200Cb", "ab", "a\u200Cb"},
      {"emoji joined", family, familyParts, family},
      {"subdivision flag", englandFlag, "\U0001F3F4", "\U0001F3F4"},
      {"variation selector", "\u2764\uFE0F", "\u2764\uFE0F", "\u2764\uFE0F"},
      {"skin tone", "\U0001F44D\U0001F3FB", "\U0001F44D\U0001F3FB", "\U0001F44D\U0001F3FB"},
      {"replacement character", "\uFFFD", "\uFFFD", "\uFFFD"},
      {"not normalised", "Cafe\u0301 Caf\u00E9", "Cafe\u0301 Caf\u00E9", "Cafe\u0301 Caf\u00E9"},
      {"arabic number sign", "\u0600\u0661", "\u0661", "\u0661"},
      {"only unwanted", "\t\n\u200B\uFEFF", "", ""},
      {"ill-formed byte",
       "ab\xFF"
       "cd",
       "ab\uFFFDcd", "ab\uFFFDcd"},
      {"truncated sequence", std::string("\xE2\x82") + "A", "\uFFFDA", "\uFFFDA"},
      {"encoded surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD", "\uFFFD\uFFFD\uFFFD"},
      {"ill-formed and unwanted",
       "\t\xC0"
       "x\n",
       "\uFFFDx", "\uFFFDx"},
  };
  for (const CleaningCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextHygiene::clean(c.text), c.cleaned);
    // These texts are all far below 200 bytes, so limited has nothing to cut and must equal clean.
    EXPECT_EQ(TextHygiene::limited(c.text), c.cleaned);
    EXPECT_EQ(TextHygiene::display(c.text), c.shown);
    // A text counts as clean exactly when cleaning would not change it, so an ill-formed byte
    // makes it unclean too.
    EXPECT_EQ(TextHygiene::isClean(c.text), c.cleaned == c.text);
  }
}

struct ClipCase {
  const char* name;
  std::string text;
  // Signed, because a limit of zero or below is allowed and gives an empty text.
  std::int64_t maxBytes;
  std::string expected;
};

TEST(TextHygieneClipping, CutsAtScalarBoundaries) {
  // The cut respects scalars, not visible characters: with 7 bytes, a four-byte emoji and its
  // three-byte joiner fit and the joiner stays at the end. The limit counts output bytes. The
  // input a and FF is two bytes long, but U+FFFD takes three, so it needs a limit of 4, and with 2
  // only the a is left.
  const std::vector<ClipCase> cases = {
      {"empty, zero", "", 0, ""},
      {"empty, negative", "", -5, ""},
      {"zero limit", "abc", 0, ""},
      {"negative limit", "abc", -1, ""},
      {"most negative limit", "abc", std::numeric_limits<std::int64_t>::min(), ""},
      {"exactly the limit", "abc", 3, "abc"},
      {"largest limit", "abc", std::numeric_limits<std::int64_t>::max(), "abc"},
      {"one over", "abc", 2, "ab"},
      {"two-byte scalar does not fit", "\u00E9", 1, ""},
      {"after two-byte scalar", "a\u00E9", 2, "a"},
      {"two-byte scalar exactly", "a\u00E9", 3, "a\u00E9"},
      {"three-byte scalar", "\u20AC\u20AC", 5, "\u20AC"},
      {"four-byte scalar", "\U0001F600", 3, ""},
      {"four-byte scalar exactly", "\U0001F600", 4, "\U0001F600"},
      {"199 letters and e acute", letters(199) + "\u00E9", 200, letters(199)},
      {"199 letters, e and combining acute", letters(199) + "e\u0301", 200, letters(199) + "e"},
      {"splits regional indicators", "\U0001F1E9\U0001F1EA", 4, "\U0001F1E9"},
      {"ends in a joiner", "\U0001F468\u200D\U0001F469", 7, "\U0001F468\u200D"},
      {"loses skin tone", "\U0001F44D\U0001F3FB", 7, "\U0001F44D"},
      {"keeps unwanted scalars", "a\tb", 3, "a\tb"},
      {"ill-formed byte fits as replacement", "a\xFF", 4, "a\uFFFD"},
      {"ill-formed byte replacement does not fit", "a\xFF", 2, "a"},
      {"ill-formed within a generous limit",
       "a\xFF"
       "b",
       100,
       "a\uFFFD"
       "b"},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextHygiene::clipped(c.text, c.maxBytes), c.expected);
  }
}

TEST(TextHygieneClipping, DisplayAndLimitedStopAt200Bytes) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown, limited;
  };
  // Removal comes before the cut, so ten U+200B take nothing from the 200 bytes. A joiner needs
  // three bytes: after 197 letters it just fits, after 199 it is dropped whole. 101 times é is 202
  // bytes, so 100 remain.
  const std::vector<Case> cases = {
      {"200 letters", letters(200), letters(200), letters(200)},
      {"201 letters", letters(201), letters(200), letters(200)},
      {"removed scalars do not count", repeated("\u200B", 10) + letters(201), letters(200),
       letters(200)},
      {"tab counted after removal", "\t" + letters(200), letters(200), letters(200)},
      {"joiner kept only if it fits", letters(199) + "\u200D", letters(199), letters(199)},
      {"joiner fits", letters(197) + "\u200D", letters(197) + "\u200D", letters(197)},
      {"multibyte text", repeated("\u00E9", 101), repeated("\u00E9", 100), repeated("\u00E9", 100)},
      {"emoji text", repeated("\U0001F600", 51), repeated("\U0001F600", 50),
       repeated("\U0001F600", 50)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextHygiene::display(c.text), c.shown);
    EXPECT_EQ(TextHygiene::limited(c.text), c.limited);
  }
  EXPECT_EQ(TextHygiene::displayLimit, 200u);
}

TEST(TextHygieneProperties, CleaningIsStable) {
  // Several samples put the cut at an awkward place. After 198 letters the first joiner would end
  // at byte 201, so display drops all three; the man with joiner repeated gives 28 pairs in 196
  // bytes plus one more man, exactly 200.
  const std::vector<std::string> samples = {
      "",
      "Plain",
      "Work\tNotes\n",
      family + " & " + englandFlag,
      "\u202Eevil\u202C.txt",
      letters(250),
      letters(198) + "\u200D\u200D\u200D",
      repeated("e\u0301\u200B", 80),
      "\xFF\xFE\xC0\x80",
      repeated("\U0001F468\u200D", 40),
  };
  for (const std::string& x : samples) {
    SCOPED_TRACE(x);
    const std::string cleaned = TextHygiene::clean(x);
    EXPECT_EQ(TextHygiene::clean(cleaned), cleaned);
    EXPECT_TRUE(TextHygiene::isClean(cleaned));
    EXPECT_TRUE(unicode::isValidUtf8(cleaned));
    const std::string shown = TextHygiene::display(x);
    // A second pass must find nothing more to remove or cut, so text that is already prepared can
    // be passed through display again.
    EXPECT_EQ(TextHygiene::display(shown), shown);
    EXPECT_LE(shown.size(), TextHygiene::displayLimit);
    const std::string limited = TextHygiene::limited(x);
    EXPECT_LE(limited.size(), TextHygiene::displayLimit);
    EXPECT_EQ(limited, TextHygiene::clipped(cleaned, 200));
    // Seven bytes often end inside a sequence. For the ill-formed sample two replacements take six
    // bytes and a third no longer fits.
    EXPECT_TRUE(unicode::isValidUtf8(TextHygiene::clipped(x, 7)));
  }
}

}  // namespace
}  // namespace vidoduro
