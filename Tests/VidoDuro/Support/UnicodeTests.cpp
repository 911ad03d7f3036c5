/*
 * Tests the text functions built on Unicode scalars: UTF-8 decoding and encoding, normalization,
 * canonical comparison, grapheme clusters, case mapping, folding and character properties. Most
 * tests run a table of inputs and expected results, with non-ASCII characters written as escapes
 * so that composed and decomposed forms stay distinguishable. Ill-formed bytes recur throughout,
 * because decoding, normalizing and folding read them as U+FFFD, whereas grapheme clusters return
 * the original bytes. Three rules are checked across many inputs: encoding and decoding agree,
 * comparison gives mirrored signs when its arguments are swapped, and folding a folded text
 * changes nothing.
 */
#include "VidoDuro/Support/Unicode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vidoduro::unicode {
namespace {

// Collects what forEachScalar reports, in order, so that a whole decoding can be compared as one
// vector.
std::vector<char32_t> scalarsOf(std::string_view text) {
  std::vector<char32_t> out;
  forEachScalar(text, [&](char32_t c) { out.push_back(c); });
  return out;
}

TEST(Utf8Decoding, RoundTripsEveryScalar) {
  std::string text;
  for (char32_t c = 0; c <= maxScalar; ++c) {
    // Skips the surrogates D800 to DFFF, which have no UTF-8 form and would come back as the
    // replacement character.
    if (!isScalar(c)) continue;
    text.clear();
    appendUtf8(text, c);
    // The assertions in this loop end the test at the first failure; otherwise one mistake could
    // be reported for over a million scalars.
    ASSERT_EQ(text.size(), utf8Length(c)) << std::hex << static_cast<unsigned>(c);
    const DecodedScalar d = decodeScalar(text, 0);
    ASSERT_TRUE(d.wellFormed) << std::hex << static_cast<unsigned>(c);
    ASSERT_EQ(d.scalar, c);
    ASSERT_EQ(d.length, text.size());
    ASSERT_TRUE(isValidUtf8(text));
  }
}

TEST(Utf8Decoding, ReadsEachMaximalIllFormedSubsequenceAsOneReplacement) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<char32_t> scalars;
  };
  const char32_t R = replacementCharacter;
  // In the first case F1 80 80, E1 80 and C2 are starts cut short, so each gives one replacement,
  // while the stray 80 and BF later on count singly. Where the second byte is already impossible
  // after the lead, as with F4 90, no longer sequence forms and all four bytes are replaced one by
  // one.
  const std::vector<Case> cases = {
      // The Unicode Standard's own example of maximal subparts.
      {"standard example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       {U'a', R, R, R, U'b', R, U'c', R, R, U'd'}},
      {"lone continuation", "\x80", {R}},
      {"overlong two-byte", "\xC0\xAF", {R, R}},
      {"overlong three-byte", "\xE0\x80\xAF", {R, R, R}},
      {"overlong four-byte", "\xF0\x80\x80\xAF", {R, R, R, R}},
      {"surrogate", "\xED\xA0\x80", {R, R, R}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"lead byte F5", "\xF5\x80", {R, R}},
      {"truncated at end", std::string("ab\xE2\x82"), {U'a', U'b', R}},
      {"truncated before ASCII", std::string("\xE2\x82") + "A", {R, U'A'}},
      {"largest scalar", "\xF4\x8F\xBF\xBF", {U'\U0010FFFF'}},
      {"last before surrogates", "\xED\x9F\xBF", {U'\uD7FF'}},
      {"embedded NUL", std::string("a\0b", 3), {U'a', 0, U'b'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scalarsOf(c.bytes), c.scalars);
    bool allValid = true;
    // Takes a replacement in the expected scalars as the sign of ill-formed input. This holds as
    // long as no case contains a genuine, well-formed U+FFFD.
    for (char32_t s : c.scalars) allValid = allValid && s != R;
    EXPECT_EQ(isValidUtf8(c.bytes), allValid);
    std::string expected;
    for (char32_t s : c.scalars) appendUtf8(expected, s);
    EXPECT_EQ(toValidUtf8(c.bytes), expected);
    // The repaired text must itself be valid, whatever the input was.
    EXPECT_TRUE(isValidUtf8(toValidUtf8(c.bytes)));
  }
}

TEST(Utf8Encoding, WritesReplacementForNonScalars) {
  // Both ends of the surrogate range, the first value past the last scalar, and the largest 32-bit
  // value.
  for (char32_t c : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
    std::string out = "x";
    appendUtf8(out, c);
    EXPECT_EQ(out, "x\uFFFD");
    // Three is the length of U+FFFD, so the announced length matches what appendUtf8 really
    // writes.
    EXPECT_EQ(utf8Length(c), 3u);
  }
}

TEST(Utf8Encoding, LengthBoundaries) {
  // The pairs sit on either side of each change in length, so a bound that is off by one fails
  // here: 7F still takes one byte and 80 takes two.
  const std::vector<std::pair<char32_t, std::size_t>> cases = {
      {0x0, 1}, {0x7F, 1}, {0x80, 2}, {0x7FF, 2}, {0x800, 3}, {0xFFFF, 3}, {0x10000, 4}, {0x10FFFF, 4}};
  for (const auto& [c, n] : cases) EXPECT_EQ(utf8Length(c), n) << std::hex << static_cast<unsigned>(c);
}

TEST(Normalization, ComposesCanonically) {
  // In the reordered case the dot below has a lower combining class than the dot above, so it
  // moves next to the a and composes with it to U+1EA1. The dot above finds no composed form with
  // that and stays separate.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"plain ascii", "plain ascii"},
      {"e\u0301", "\u00E9"},
      {"\u212B", "\u00C5"},                  // angstrom sign is a singleton decomposition
      {"\u1100\u1161\u11A8", "\uAC01"},      // conjoining jamo compose to a syllable
      {"a\u0307\u0323", "\u1EA1\u0307"},     // marks reordered, then composed
      {"\uFB01", "\uFB01"},                  // compatibility forms are kept
      {"x\xFFy", "x\uFFFDy"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(nfc(in), out);
  }
}

TEST(CanonicalEquality, ComparesNormalForms) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  // Canonical equality ignores how an accent is encoded, but not case, accents themselves or
  // compatibility forms, so the fi ligature differs from the two letters. The byte FF equals
  // U+FFFD because it is read as that character.
  const std::vector<Case> cases = {
      {"", "", true},
      {"abc", "abc", true},
      {"abc", "abd", false},
      {"a", "A", false},
      {"\u00E9", "e\u0301", true},
      {"Caf\u00E9", "Cafe\u0301", true},
      {"\u00C5", "\u212B", true},
      {"A\u030A", "\u212B", true},
      {"q\u0323\u0307", "q\u0307\u0323", true},
      {"\uFB01", "fi", false},
      {"\u00E9", "e", false},
      {"\xFF", "\uFFFD", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(canonicallyEqual(c.a, c.b), c.equal);
    EXPECT_EQ(canonicallyEqual(c.b, c.a), c.equal);
    // Comparison must give zero exactly where equality holds, or an ordered container would
    // disagree with canonicallyEqual.
    EXPECT_EQ(canonicalCompare(c.a, c.b) == 0, c.equal);
  }
}

TEST(CanonicalOrder, ComparesScalarsOfNormalForms) {
  struct Case {
    std::string a, b;
    int sign;
  };
  // Normalizing comes before comparing: as raw bytes, e with a combining acute would sort before
  // f, but composed it is U+00E9, which is greater than U+0066.
  const std::vector<Case> cases = {
      {"a", "b", -1},
      {"", "a", -1},
      {"a", "ab", -1},
      {"Z", "a", -1},                   // ASCII by bytes, not by letter
      {"abc", "abc", 0},
      {"e\u0301", "\u00E9", 0},
      {"e\u0301", "f", 1},              // U+00E9 sorts after every ASCII letter
      {"e\u0301", "ez", 1},
      {"\u00E9", "\U0001F600", -1},
      {"\uFF5E", "\U0001F600", -1},     // scalar order, not UTF-16 code unit order
      {"\uFFFF", "\U00010000", -1},
      {"\x7F", "\u0080", -1},           // bytes compared unsigned
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    // Reduces a result of any size to -1, 0 or 1, so the test relies on the sign and not on the
    // magnitude.
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    EXPECT_EQ(sign(canonicalCompare(c.a, c.b)), c.sign);
    EXPECT_EQ(sign(canonicalCompare(c.b, c.a)), -c.sign);
    EXPECT_EQ(CanonicalLess{}(c.a, c.b), c.sign < 0);
  }
}

TEST(CanonicalMap, TreatsEquivalentKeysAsOne) {
  CanonicalMap<int> map;
  map["Caf\u00E9"] = 1;
  // Finds the entry made with the composed spelling and overwrites its 1 with 2, which leaves two
  // entries after the third assignment.
  map["Cafe\u0301"] = 2;
  map["Cafe"] = 3;
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at("Caf\u00E9"), 2);
  const std::string_view probe = "Cafe\u0301";
  auto it = map.find(probe);
  // Stops the test before the end iterator could be dereferenced.
  ASSERT_NE(it, map.end());
  EXPECT_EQ(it->second, 2);
  // Sorts first because plain e is less than the composed é, although it was inserted last.
  EXPECT_EQ(map.begin()->first, "Cafe");
}

TEST(Graphemes, SplitsIntoExtendedClusters) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> clusters;
  };
  // Regional indicators pair up from the left, so four of them make two flags. Joiners, tags, skin
  // tones and combining marks stay with the character before them, while an ill-formed byte forms
  // a cluster of its own and keeps its original value.
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"ascii", "abc", {"a", "b", "c"}},
      {"crlf is one", "a\r\nb", {"a", "\r\n", "b"}},
      {"cr then crlf", "\r\r\n", {"\r", "\r\n"}},
      {"lone lf", "\n\n", {"\n", "\n"}},
      {"combining mark", "e\u0301x", {"e\u0301", "x"}},
      {"family", "\U0001F468\u200D\U0001F469\u200D\U0001F467", {"\U0001F468\u200D\U0001F469\u200D\U0001F467"}},
      {"two flags", "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", {"\U0001F1E9\U0001F1EA", "\U0001F1EB\U0001F1F7"}},
      {"tag flag",
       "\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F!",
       {"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F", "!"}},
      {"skin tone", "\U0001F44D\U0001F3FB", {"\U0001F44D\U0001F3FB"}},
      {"conjoining jamo", "\u1100\u1161\u11A8", {"\u1100\u1161\u11A8"}},
      {"ill-formed byte", "a\xFF" "b", {"a", "\xFF", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string_view> got = graphemes(c.text);
    // Copies the views into strings so that the contents are compared with the expected clusters.
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), c.clusters);
    EXPECT_EQ(graphemeCount(c.text), c.clusters.size());
    for (std::string_view g : got) {
      // The clusters do not own their text, so the input must outlive them.
      EXPECT_GE(g.data(), c.text.data());  // views into the input
      EXPECT_LE(g.data() + g.size(), c.text.data() + c.text.size());
    }
  }
}

TEST(Graphemes, CoverTheWholeTextInOrder) {
  // Mixes cut-off sequences, an encoded surrogate followed by a mark, and an odd number of
  // regional indicators, where a splitter could most easily drop or repeat bytes.
  const std::vector<std::string> texts = {
      "plain", "e\u0301\u0302\u0303x", "\xE2\x82" "A\xF0\x9F\x98", "\xED\xA0\x80\u0301",
      "\r\n\r\n\n\r", "\U0001F1E9\U0001F1EA\U0001F1EB", "\xC0\xAF\xF4\x90\x80\x80z",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::string joined;
    for (std::string_view g : graphemes(text)) {
      EXPECT_FALSE(g.empty());
      // Each cluster has to start exactly where the one before it ended, which rules out gaps and
      // overlaps even where the joined text would look right.
      EXPECT_EQ(g.data(), text.data() + joined.size());
      joined += g;
    }
    EXPECT_EQ(joined, text);
  }
  EXPECT_EQ(graphemeCount("\U0001F1E9\U0001F1EA\U0001F1EB"), 2u);  // a pair, then a lone indicator
}

TEST(CaseMapping, UsesRootLocaleFullMappings) {
  struct Case {
    std::string in, upper, lower;
  };
  // A mapping may change the number of characters: ß becomes SS, and the lower case of U+0130 is i
  // followed by a combining dot. Sigma depends on its position, so the same capital gives U+03C3
  // at the start of the word and U+03C2 at its end.
  const std::vector<Case> cases = {
      {"", "", ""},
      {"Mixed Case-42", "MIXED CASE-42", "mixed case-42"},
      {"stra\u00DFe", "STRASSE", "stra\u00DFe"},
      {"istanbul", "ISTANBUL", "istanbul"},  // no Turkish dotted capital I
      {"\u0130", "\u0130", "i\u0307"},
      {"\u03A3\u0391\u03A3", "\u03A3\u0391\u03A3", "\u03C3\u03B1\u03C2"},  // final sigma
      {"\u00E9t\u00E9", "\u00C9T\u00C9", "\u00E9t\u00E9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(upper(c.in), c.upper);
    EXPECT_EQ(lower(c.in), c.lower);
  }
}

TEST(Folding, IgnoresCaseDiacriticsAndWidth) {
  // The order of the steps shows in some results. Halfwidth ka and its voiced mark first widen,
  // and then the mark is dropped as a diacritic. Alpha with ypogegrammeni must lose its mark
  // before case folding, which would otherwise turn the mark into a separate iota.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"Hello World", "hello world"},
      {"Caf\u00E9", "cafe"},
      {"CAFE\u0301", "cafe"},
      {"\u00C5NGSTR\u00D6M", "angstrom"},
      {"\u212B", "a"},
      {"Stra\u00DFe", "strasse"},
      {"\u0130stanbul", "istanbul"},
      {"\uFB01le", "file"},
      {"\uFF21\uFF42\uFF43\uFF11", "abc1"},       // fullwidth Latin and digit
      {"\u3000", " "},                          // ideographic space
      {"\uFF76\uFF9E", "\u30AB"},               // halfwidth ka with voiced mark
      {"\u30AC", "\u30AB"},                     // ga: the voiced mark is a diacritic
      {"\uFFA1", "\u3131"},                     // halfwidth hangul letter
      {"\u1FB3", "\u03B1"},                     // alpha with ypogegrammeni
      {"\u2126mega", "\u03C9mega"},             // ohm sign
      {"\uAC01", "\uAC01"},                     // hangul syllables stay composed
      {"x\u00B2", "x\u00B2"},                   // other compatibility forms are kept
      {"\u65E5\u672C", "\u65E5\u672C"},
      {"x\xFFy", "x\uFFFDy"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    const std::string folded = fold(in);
    EXPECT_EQ(folded, out);
    // Folding has to be stable, so that a text folded earlier can be folded again or compared with
    // a fresh result.
    EXPECT_EQ(fold(folded), folded);
  }
}

TEST(Folding, CanLeaveWidthAlone) {
  // Case and diacritics fold as before; width variants stay what they are.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Caf\u00E9 MENU", "cafe menu"},
      {"E\u0301CRAN", "ecran"},
      {"Stra\u00DFe", "strasse"},
      {"\u0130stanbul", "istanbul"},
      {"\uFF21\uFF42\uFF43\uFF11", "\uFF41\uFF42\uFF43\uFF11"},  // fullwidth, lower-cased
      {"\u3000", "\u3000"},
      {"\uFF76", "\uFF76"},
      {"\u30AC", "\u30AB"},
      {"x\xFFy", "x\uFFFDy"},
  };
  // Fullwidth A still becomes fullwidth a here, since keeping the width does not switch off case
  // folding.
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    const std::string folded = fold(in, WidthFolding::keep);
    EXPECT_EQ(folded, out);
    EXPECT_EQ(fold(folded, WidthFolding::keep), folded);
  }
}

TEST(Folding, ShortcutAgreesWithTheFullPipelineForEveryScalar) {
  // A trailing combining acute (removed by folding) sends a text through the full pipeline, so
  // the two folds must agree whether or not the text without it takes the shortcut.
  std::vector<std::pair<char32_t, char32_t>> ranges = {{0x80, 0xD7FF},
                                                       {0xE000, 0x1FFFF},
                                                       {0xE0000, 0xE01EF},
                                                       {0xF0000, 0xF0010},
                                                       {0x10FFF0, 0x10FFFF}};
  // The ranges leave out the surrogates, which are no scalars, and sample the higher planes
  // instead of walking through them completely.
  for (const auto& [first, last] : ranges) {
    for (char32_t c = first; c <= last; ++c) {
      // The scalar stands once between letters and once at the end, so its effect on a following
      // letter is covered too. The capital A makes sure that there is something to fold.
      std::string text = "A";
      appendUtf8(text, c);
      text += "b";
      appendUtf8(text, c);
      for (WidthFolding width : {WidthFolding::fold, WidthFolding::keep}) {
        const std::string plain = fold(text, width);
        const std::string full = fold(text + "\u0301", width);
        // A plain comparison keeps the loop free of an assertion for each scalar, and the return
        // below reports just the first mismatch, with its code point and width.
        if (plain != full) {
          ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(c) << " width "
                        << (width == WidthFolding::fold ? "folded" : "kept");
          return;
        }
      }
    }
  }
}

TEST(CharacterProperties, WhiteSpace) {
  // U+2000 and U+200A are the two ends of a run of spaces; U+200B, directly after it, is in the
  // list that must be refused.
  for (char32_t c : {U' ', U'\t', U'\n', U'\v', U'\f', U'\r', U'\u0085', U'\u00A0', U'\u1680',
                     U'\u2000', U'\u200A', U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'}) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c));
    EXPECT_TRUE(isWhiteSpace(c));
  }
  // Zero-width and joiner characters are not white space, nor is anything past the last scalar.
  for (char32_t c : {U'a', U'\u0000', U'\u200B', U'\u200D', U'\u2060', U'\uFEFF', U'\u180E',
                     static_cast<char32_t>(0x110000)}) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c));
    EXPECT_FALSE(isWhiteSpace(c));
  }
}

TEST(Folding, MatchesWhatUsersTypeAgainstTitles) {
  // Type-ahead compares folded prefixes; texts differing only in case, accents or width fold alike.
  const std::vector<std::pair<std::string, std::string>> same = {
      {"R\u00E9sum\u00E9", "resume"},
      {"\uFF33\uFF41\uFF46\uFF41\uFF52\uFF49", "safari"},
      {"NA\u00CFVE", "naive"},
      {"\u00F1", "N"},
  };
  for (const auto& [a, b] : same) {
    SCOPED_TRACE(a);
    EXPECT_EQ(fold(a), fold(b));
  }
  // Guards against folding too much: the words agree in their first four letters and differ at the
  // fifth, and must stay different.
  EXPECT_NE(fold("resume"), fold("result"));
}

TEST(CharacterProperties, GeneralCategories) {
  using G = GeneralCategory;
  // Has one code point for each general category, so two categories swapped in a mapping would
  // show. The surrogate and the value past the last scalar are no characters, yet still need a
  // defined answer.
  const std::vector<std::pair<char32_t, G>> cases = {
      {U'A', G::uppercaseLetter},     {U'a', G::lowercaseLetter},      {0x01C5, G::titlecaseLetter},
      {0x02B0, G::modifierLetter},    {0x05D0, G::otherLetter},        {0x0301, G::nonspacingMark},
      {0x20DD, G::enclosingMark},     {0x0903, G::spacingMark},        {U'5', G::decimalNumber},
      {0x2160, G::letterNumber},      {0x00B2, G::otherNumber},        {U' ', G::spaceSeparator},
      {0x2028, G::lineSeparator},     {0x2029, G::paragraphSeparator}, {0x0000, G::control},
      {0x200B, G::format},            {0xE000, G::privateUse},         {0xD800, G::surrogate},
      {U'-', G::dashPunctuation},     {U'(', G::openPunctuation},      {U')', G::closePunctuation},
      {U'_', G::connectorPunctuation},{U'!', G::otherPunctuation},     {U'+', G::mathSymbol},
      {U'$', G::currencySymbol},      {U'^', G::modifierSymbol},       {0x00A9, G::otherSymbol},
      {0x00AB, G::initialPunctuation},{0x00BB, G::finalPunctuation},   {0x0378, G::unassigned},
      {0x110000, G::unassigned},
  };
  for (const auto& [c, category] : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    EXPECT_EQ(generalCategory(c), category);
    // Ties isFormat to the category, so the two cannot drift apart for these code points.
    EXPECT_EQ(isFormat(c), category == G::format);
  }
  // Spreads format characters from Latin-1 up to U+E007F, so that a check limited to a low range
  // fails.
  for (char32_t c : {0x00AD, 0x0600, 0x061C, 0x200D, 0x2066, 0xFEFF, 0xE0001, 0xE007F}) {
    EXPECT_TRUE(isFormat(c)) << std::hex << static_cast<unsigned>(c);
  }
}

TEST(Ascii, DetectsAnyHighByte) {
  // 37 is no multiple of 8 or 16, so a check that takes several bytes at a time also has a
  // remainder to handle, five bytes in either case.
  std::string text(37, 'a');
  EXPECT_TRUE(isAscii(text));
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string t = text;
    // 80 is the smallest byte outside ASCII. Moving it through each position in turn makes sure
    // that no place is skipped, the first and last included.
    t[i] = static_cast<char>(0x80);
    EXPECT_FALSE(isAscii(t)) << i;
  }
  EXPECT_TRUE(isAscii(""));
}

}  // namespace
}  // namespace vidoduro::unicode
