/*
 * Checks the parser for .strings tables, which turns key and value text into a map. It covers the
 * accepted syntax, UTF-8 and UTF-16 input, and the malformed input it must refuse. Parsing is all
 * or nothing: a single bad entry costs the whole table, and the caller gets an empty optional.
 */
#include <gtest/gtest.h>

#include "Platform/Bundle/BundleTestFolder.hpp"
#include "Platform/Bundle/StringsFile.hpp"

namespace {

using platform::StringsFile::Table;

struct ReadCase {
  const char* name;
  std::string bytes;
  Table expected;
};

TEST(StringsFileParsing, ReadsEntriesCommentsAndEscapes) {
  // Cases with escapes use raw literals so that the backslashes reach the parser and are not
  // consumed by the C++ compiler. Unicode escapes take four hex digits after either u or U, unlike
  // C++, where U takes eight. Octal 101 is 65, the letter A, and octal 60 is 48, the digit 0. The
  // pair D83D and DE00 combines to 0x10000 + 0xF400 + 0x200 = 0x1F600.
  const ReadCase cases[] = {
      {"plain", "\"a\" = \"b\";", {{"a", "b"}}},
      {"spaces and lines", "  \"a\"\n=\n\t\"b\"  ;\r\n\"c\"=\"d\";\n", {{"a", "b"}, {"c", "d"}}},
      {"block comment", "/* note \"x\" = \"y\"; */ \"a\" = /* mid */ \"b\";", {{"a", "b"}}},
      {"line comment", "// \"x\" = \"y\";\n\"a\" = \"b\"; // after\n", {{"a", "b"}}},
      {"simple escapes",
       R"("k" = "line\nnext\ttab \"q\" back\\slash \'s";)",
       {{"k", "line\nnext\ttab \"q\" back\\slash 's"}}},
      {"unicode escapes", R"("k" = "\U00e4\u2026\U00DF";)", {{"k", "\u00e4\u2026\u00df"}}},
      {"surrogate pair", R"("k" = "\UD83D\UDE00";)", {{"k", "\U0001F600"}}},
      {"octal escape", R"("k" = "\101\60";)", {{"k", "A0"}}},
      {"bare words", "helper.title = Pelmora_1;", {{"helper.title", "Pelmora_1"}}},
      {"key alone", "\"same\";", {{"same", "same"}}},
      {"later wins", "\"a\" = \"1\"; \"a\" = \"2\";", {{"a", "2"}}},
      {"empty value kept", "\"a\" = \"\";", {{"a", ""}}},
      {"utf8 text and bom",
       "\xEF\xBB\xBF\"t\" = \"Fertig \xE2\x80\xA6\";",
       {{"t", "Fertig \u2026"}}},
      {"empty file", "", {}},
      {"only comments", "/* nothing */ // here\n", {}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Table> table = platform::StringsFile::parse(c.bytes);
    // Stops here on failure, since dereferencing an empty optional below would be undefined.
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(*table, c.expected);
  }
}

TEST(StringsFileParsing, ReadsUtf16WithByteOrderMark) {
  // The emoji lies above U+FFFF and takes two UTF-16 units, so the surrogate pair has to be joined
  // in this encoding as well.
  const std::u16string text = u"\"helper.done\" = \"Fertig \u00e4 \U0001F600\";";
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
      const char high = static_cast<char>(unit >> 8);
      const char low = static_cast<char>(unit & 0xFF);
      // Bytes are written out by hand for both orders, so the test does not depend on the byte
      // order of the machine. The unit 0x00E4 becomes 00 E4 in big endian and E4 00 in little
      // endian.
      bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    const std::optional<Table> table = platform::StringsFile::parse(bytes);
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->at("helper.done"), "Fertig \u00e4 \U0001F600");
  }
}

TEST(StringsFileParsing, AnswersNothingForMalformedTables) {
  // Surrogates must come as a high and low pair, so either one alone is refused. In the UTF-8
  // cases, C3 needs a continuation byte from 80 to BF and 28 is not one, while C0 AF spells a
  // slash in two bytes where one is required. The last case has half a UTF-16 unit after the byte
  // order mark.
  const std::pair<const char*, std::string> cases[] = {
      {"missing semicolon", "\"a\" = \"b\""},
      {"missing value", "\"a\" = ;"},
      {"unterminated text", "\"a\" = \"b;"},
      {"open comment", "\"a\" = \"b\"; /* never closed"},
      {"stray character", "\"a\" = \"b\"; #"},
      {"good entry then bad", "\"a\" = \"b\"; \"c\" \"d\";"},
      {"bad hex escape", R"("k" = "\u00G1";)"},
      {"lone high surrogate", R"("k" = "\UD83D";)"},
      {"lone low surrogate", R"("k" = "\UDE00";)"},
      {"invalid utf8", "\"k\" = \"\xC3\x28\";"},
      {"overlong utf8", "\"k\" = \"\xC0\xAF\";"},
      {"nul byte", std::string("\"k\" = \"a\0b\";", 13)},
      {"odd utf16", "\xFF\xFE\x22"},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(platform::StringsFile::parse(bytes).has_value());
  }
}

TEST(StringsFileReading, ReadsFilesAndRefusesMissingOnes) {
  bundletest::TempFolder folder;
  bundletest::writeFile(folder / "Localizable.strings", "\"helper.title\" = \"Titel\";\n");
  const std::optional<Table> table = platform::StringsFile::read(folder / "Localizable.strings");
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(table->at("helper.title"), "Titel");
  EXPECT_FALSE(platform::StringsFile::read(folder / "missing.strings").has_value());
  // A folder exists and may even open like a file on some systems, so it is checked separately
  // from a missing path.
  EXPECT_FALSE(platform::StringsFile::read(folder.path).has_value());
}

}  // namespace
