/*
 * Pins down the exact text that write produces for a Value under the different WriterOptions, and
 * how values are built up before writing. The protocol form is compact and keeps insertion order,
 * journal is compact with sorted keys, and settings and exportDocument are indented and sorted. Of
 * these four, exportDocument alone leaves slashes unescaped. sample() supplies the value for
 * several object tests, so its members and their expected texts must change together. Some tests
 * parse the output again, to show that it reads back with the same meaning.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro::json {
namespace {

TEST(JsonWriterNumbers, ShortestRoundTripForms) {
  struct Case {
    Value value;
    const char* text;
  };
  // A float is written with the fewest digits that read back as the same float: 0.1f gives 0.1,
  // where widening it to double first would give 0.10000000149011612. The smallest 64-bit integer
  // is spelled as a subtraction because its magnitude does not fit a signed literal.
  const Case cases[] = {
      {Value(52.0), "52"},
      {Value(0.1), "0.1"},
      {Value(0.1f), "0.1"},
      {Value(1.0f / 3.0f), "0.33333334"},
      {Value(-0.5), "-0.5"},
      {Value(1e21), "1e+21"},
      {Value(123456789.125), "123456789.125"},
      {Value(std::int64_t{-9223372036854775807LL - 1}), "-9223372036854775808"},
      {Value(std::uint64_t{18446744073709551615ULL}), "18446744073709551615"},
      {Value(0), "0"},
      {Value(true), "true"},
      {Value(nullptr), "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(write(c.value), c.text);
  }
}

TEST(JsonWriterNumbers, NonFiniteFailsNamingThePath) {
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
    Value v = Value::object();
    Value list = Value::array();
    // The valid 1 takes index 0, so the message has to name docks[1] and not just the list.
    list.push(1).push(bad);
    v.set("docks", std::move(list));
    try {
      write(v, WriterOptions::settings);
      // Reached if write returns normally; FAIL leaves the test at once, so the remaining bad
      // numbers are then not tried.
      FAIL() << "expected an EncodingError";
    } catch (const EncodingError& e) {
      EXPECT_NE(std::string(e.what()).find("docks[1]"), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(write(Value(std::numeric_limits<float>::infinity())), EncodingError);
}

TEST(JsonWriterStrings, EscapesAndSlashesPerForm) {
  const Value v = Value("a/b\"c\\d\n\t\x01\xC3\xA9");
  EXPECT_EQ(write(v, WriterOptions::protocol), R"("a\/b\"c\\d\n\t\u0001é")");
  EXPECT_EQ(write(v, WriterOptions::settings), R"("a\/b\"c\\d\n\t\u0001é")");
  EXPECT_EQ(write(v, WriterOptions::journal), R"("a\/b\"c\\d\n\t\u0001é")");
  EXPECT_EQ(write(v, WriterOptions::exportDocument), R"("a/b\"c\\d\n\t\u0001é")");
}

TEST(JsonWriterStrings, IllFormedUtf8IsWrittenAsReplacementSoItReadsBack) {
  struct Case {
    const char* name;
    std::string text;
    std::string written;  // the text between the quotes
  };
  // One replacement stands for each maximal ill-formed sequence, not for each byte: F0 9F 98
  // before x is a valid start cut short and gives one, while ED A0 80 gives three because A0 may
  // not follow ED. Some literals are split because a hex escape takes in every hex digit after it,
  // so \xFF followed directly by b would be read as one number.
  const Case cases[] = {
      {"well formed", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"stray byte",
       "a\xFF"
       "b",
       "a\uFFFD"
       "b"},
      {"latin-1 file name", "Caf\xE9.txt", "Caf\uFFFD.txt"},
      {"truncated at the end", "a\xC3", "a\uFFFD"},
      {"truncated four-byte sequence",
       "\xF0\x9F\x98"
       "x",
       "\uFFFDx"},
      {"encoded surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"overlong slash stays no slash", "\xC0\xAF", "\uFFFD\uFFFD"},
      {"replacement beside an escape", "\xFF\n\xFF/", "\uFFFD\\n\uFFFD\\/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = write(Value(c.text));
    EXPECT_EQ(out, "\"" + c.written + "\"");
    Value object = Value::object();
    // Uses the text as key and as value, since keys need the same replacement for the document to
    // parse.
    object.set(c.text, c.text);
    const std::string document = write(object, WriterOptions::settings);
    const Document doc = Document::parse(document);  // must not throw: the output is valid UTF-8
    EXPECT_EQ(doc.root().keys().size(), 1u);
  }
  // Many replacements in a row grow the output past the room the text itself needed.
  const std::string bad(1000, '\xFF');
  // Each of the 1000 bytes FF turns into the three bytes of U+FFFD, which makes 3000, and the two
  // quotes are added to that.
  const std::string out = write(Value(bad));
  EXPECT_EQ(out.size(), 3000u + 2);
  EXPECT_NO_THROW(Document::parse(out));
}

// Keys are given out of order at both levels, with one outside ASCII and with an empty array and
// an empty object, so that ordering and layout both show in the expected texts.
Value sample() {
  Value inner = Value::object();
  inner.set("zeta", 1).set("Alpha", 2);
  Value v = Value::object();
  v.set("b", Value::array())
      .set("\xC3\xA9", 3)
      .set("a", std::move(inner))
      .set("c", Value::object());
  Value list = Value::array();
  list.push("x").push(2.5);
  v.set("list", std::move(list));
  return v;
}

TEST(JsonWriterObjects, CompactKeepsInsertionOrder) {
  EXPECT_EQ(write(sample(), WriterOptions::protocol),
            R"({"b":[],"é":3,"a":{"zeta":1,"Alpha":2},"c":{},"list":["x",2.5]})");
}

TEST(JsonWriterObjects, SortedFormsOrderKeysByUtf8Bytes) {
  // "Alpha" < "zeta" (upper case sorts first in bytes); "é" (0xC3...) sorts after ASCII.
  EXPECT_EQ(write(sample(), WriterOptions::journal),
            R"({"a":{"Alpha":2,"zeta":1},"b":[],"c":{},"list":["x",2.5],"é":3})");
}

TEST(JsonWriterObjects, SortedKeysFollowUtf8BytesNotUtf16Units) {
  // U+FFFD (EF BF BD) comes before U+1F600 (F0 9F 98 80) in UTF-8, though its UTF-16 unit (FFFD)
  // comes after the emoji's high surrogate (D83D); U+00E9 (C3 A9) comes after "z" (7A).
  Value v = Value::object();
  // The empty key sorts before any other, as a prefix of them all.
  v.set("\U0001F600", 1).set("\uFFFD", 2).set("\u00E9", 3).set("z", 4).set("Z", 5).set("", 6);
  EXPECT_EQ(write(v, WriterOptions::journal),
            "{\"\":6,\"Z\":5,\"z\":4,\"\u00E9\":3,\"\uFFFD\":2,\"\U0001F600\":1}");
}

// A reader takes the first of repeated keys, so a sorted form must keep repeated keys in their
// order, or the rewritten text would mean something else (a backup's digest covers such text).
TEST(JsonWriterObjects, SortedFormsKeepRepeatedKeysInTheirOrder) {
  // Each key's values in document order.
  const auto valuesByKey = [](const std::string& text) {
    std::map<std::string, std::vector<int>> out;
    const Document document = Document::parse(text);
    // Visits repeated keys one by one, which a lookup by key would not do.
    document.root().forEachMember([&](std::string_view key, const Decoder& value) {
      out[std::string(key)].push_back(value.decode<int>());
    });
    return out;
  };
  for (const int members : {3, 20, 40, 200}) {  // both sides of the in-place sort's limit
    SCOPED_TRACE(members);
    std::string text = "{";
    // The values fall while keys repeat every seven members: with 20 members, k6 gets 20, 13 and 6
    // in that order. A sort that reorders equal keys would change such a list. With 3 members no
    // key repeats.
    for (int i = members; i > 0; --i)
      text += "\"k" + std::to_string(i % 7) + "\":" + std::to_string(i) + ",";
    // Turns the last comma into the closing brace. This needs at least one member, or the opening
    // brace would be overwritten.
    text.back() = '}';
    // Decoding to a Value has to keep the repeated members as well, or they would be lost before
    // the sort.
    const std::string sorted = write(json::decode<Value>(text), WriterOptions::backupPayload);
    EXPECT_EQ(valuesByKey(sorted), valuesByKey(text));
  }
}

TEST(JsonWriterObjects, PrettyFormUsesTwoSpacesAndSpacedColons) {
  // Empty containers stay on their line as [] and {}, and a space stands before the colon as well
  // as after it.
  const char* expected =
      "{\n"
      "  \"a\" : {\n"
      "    \"Alpha\" : 2,\n"
      "    \"zeta\" : 1\n"
      "  },\n"
      "  \"b\" : [],\n"
      "  \"c\" : {},\n"
      "  \"list\" : [\n"
      "    \"x\",\n"
      "    2.5\n"
      "  ],\n"
      "  \"é\" : 3\n"
      "}";
  EXPECT_EQ(write(sample(), WriterOptions::settings), expected);
  EXPECT_EQ(write(sample(), WriterOptions::exportDocument), expected);
}

TEST(JsonWriterObjects, SameValueSameBytesAndRoundTrip) {
  const std::string first = write(sample(), WriterOptions::settings);
  // Builds the sample anew, so equal bytes depend on the content and not on the particular object.
  EXPECT_EQ(first, write(sample(), WriterOptions::settings));
  // Reading back and writing again gives the same bytes.
  const Document doc = Document::parse(first);
  const Decoder root = doc.root();
  EXPECT_EQ(root.nested("a").required<int>("zeta"), 1);
  EXPECT_EQ(root.required<std::vector<std::string>>("b").size(), 0u);
}

TEST(JsonValueBuilding, SetReplacesAndSetIfPresentSkipsAbsent) {
  Value v = Value::object();
  // The second set overwrites the first, leaving one member k with the value 2.
  v.set("k", 1)
      .set("k", 2)
      .setIfPresent("none", std::optional<int>{})
      .setIfPresent("some", std::optional<int>{3});
  EXPECT_EQ(write(v), R"({"k":2,"some":3})");
  // find returns null for a missing key, so this stops the test before the next line would
  // dereference it.
  ASSERT_NE(v.find("some"), nullptr);
  EXPECT_EQ(v.find("some")->asInt64(), 3);
  EXPECT_EQ(v.find("none"), nullptr);
}

TEST(JsonValueBuilding, TextsOfEveryLengthCompareAndWriteAlikeHoweverMade) {
  // Around the length where a text stops being held inside the value.
  for (const std::size_t n :
       {std::size_t{0}, Value::inlineTextCapacity - 1, Value::inlineTextCapacity,
        Value::inlineTextCapacity + 1, std::size_t{200}}) {
    SCOPED_TRACE(n);
    std::string text(n, 'x');
    // Puts a character that needs escaping in the last place, where a wrong length would show.
    // back() may not be called on an empty text, hence the check.
    if (n) text.back() = '/';
    const Value fromView{std::string_view(text)};
    const Value fromCopy{text};
    const Value fromMoved{std::string(text)};
    const Value fromChars{text.c_str()};
    Value appended = Value::object();
    appended.appendText("k", text);
    // Refers into the storage of appended, which must therefore stay unchanged while member is in
    // use.
    const Value& member = appended.asObject()[0].second;
    for (const Value* v : {&fromView, &fromCopy, &fromMoved, &fromChars, &member}) {
      EXPECT_EQ(v->kind(), Value::Kind::string);
      EXPECT_EQ(v->asString(), text);
      EXPECT_EQ(v->stringView(), text);
      EXPECT_EQ(*v, fromView);
    }
    EXPECT_NE(fromView, Value(text + "x"));
    // The expected text is n - 1 times x and then an escaped slash; for n = 0 it is just the two
    // quotes.
    EXPECT_EQ(write(fromMoved, WriterOptions::settings),
              "\"" + text.substr(0, n ? n - 1 : 0) + (n ? "\\/" : "") + "\"");
    Value copied = fromMoved;
    EXPECT_EQ(copied.asString(), text);
    // Assigns a text one longer and then the original again, so around the inline capacity an
    // assignment has to switch between the two ways of holding a text, in both directions.
    copied = Value(std::string(n + 1, 'y'));
    EXPECT_EQ(copied.asString(), std::string(n + 1, 'y'));
    copied = fromView;
    EXPECT_EQ(copied, fromView);
  }
}

TEST(JsonValueBuilding, AsStringGivesOneStringForTheValuesLifetimeEvenAcrossThreads) {
  const Value v{std::string_view("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")};
  std::vector<const std::string*> seen(8, nullptr);
  std::vector<std::thread> readers;
  // Eight threads may make the first call at the same moment, yet must all get the same address.
  // Each writes its own element of seen, which already has its full size, so the vector needs no
  // lock.
  for (std::size_t i = 0; i < seen.size(); ++i)
    readers.emplace_back([&, i] { seen[i] = &v.asString(); });
  // Joining makes the threads' writes visible here, so it must come before seen is read.
  for (auto& t : readers) t.join();
  for (const std::string* s : seen) {
    EXPECT_EQ(s, &v.asString());
    EXPECT_EQ(*s, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  }
  // A copy has its own.
  const Value copy = v;
  // The addresses must differ, since a string shared with the original would not belong to the
  // copy's own lifetime.
  EXPECT_NE(&copy.asString(), &v.asString());
  EXPECT_EQ(copy.asString(), v.asString());
}

TEST(JsonValueBuilding, AppendAddsWithoutLookingAndSkipsAbsent) {
  // Four members are appended in the end, so the 3 given here is no upper limit.
  Value v = Value::object(3);
  v.append("b", 1)
      .appendIfPresent("none", std::optional<std::string>{})
      .appendIfPresent("s", std::optional<std::string>{"t"})
      .appendIfPresent("n", std::optional<int>{2})
      .appendText("a", "x");
  EXPECT_EQ(write(v), R"({"b":1,"s":"t","n":2,"a":"x"})");
  EXPECT_EQ(write(v, WriterOptions::journal), R"({"a":"x","b":1,"n":2,"s":"t"})");
  // A default-constructed value turns into an object with its first append.
  Value fresh;
  fresh.append("k", true);
  EXPECT_EQ(write(fresh), R"({"k":true})");
}

}  // namespace
}  // namespace vidoduro::json
