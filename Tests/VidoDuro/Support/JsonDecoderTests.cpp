/*
 * Exercises the reading side of the JSON layer: Document parses bytes, its root Decoder hands out
 * nested decoders, and typed reads either convert a value or throw a DecodingError with a kind and
 * a path. The tests cover strict conversion, optional and lenient reads, error paths, refused
 * input and enum and case-key decoding. A large part checks member lookup, where a decoder keeps
 * knowledge of its keys between calls, so the order of lookups and the reuse of decoders must not
 * change any answer. The last test passes typed context values down from root to nested decoders.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro::json {
namespace {

using Kind = DecodingError::Kind;

// Decodes {"v": <json>} as T and reports the failure kind, or nothing on success.
template <class T>
std::optional<Kind> failureOf(const std::string& json) {
  try {
    // Wrapping the value in an object lets a bare null reach required as a member's value and
    // gives every failure a path to check.
    const Document doc = Document::parse("{\"v\":" + json + "}");
    (void)doc.root().required<T>("v");
    return std::nullopt;
  } catch (const DecodingError& e) {
    // rfind with position 0 is a starts-with test, so it accepts "v" and also longer paths such as
    // one to an element of the array under "v".
    EXPECT_EQ(e.path().rfind("v", 0), 0u) << e.what();
    return e.kind;
  }
}

TEST(JsonDecoderStrictTypes, RefusesWhatDoesNotFit) {
  EXPECT_EQ(failureOf<int>("true"), Kind::typeMismatch);
  EXPECT_EQ(failureOf<bool>("1"), Kind::typeMismatch);
  EXPECT_EQ(failureOf<double>("true"), Kind::typeMismatch);
  EXPECT_EQ(failureOf<std::string>("1"), Kind::typeMismatch);
  // The JSON type is right from here to the float row, but the value does not fit the target: a
  // fraction, a negative for an unsigned type, or one step past a limit, such as 2147483648 for
  // int32. These are dataCorrupted, not typeMismatch.
  EXPECT_EQ(failureOf<std::uint32_t>("1.5"), Kind::dataCorrupted);
  EXPECT_EQ(failureOf<std::uint32_t>("-1"), Kind::dataCorrupted);
  EXPECT_EQ(failureOf<std::uint64_t>("-1"), Kind::dataCorrupted);
  EXPECT_EQ(failureOf<std::int32_t>("2147483648"), Kind::dataCorrupted);
  EXPECT_EQ(failureOf<std::int32_t>("-2147483649"), Kind::dataCorrupted);
  EXPECT_EQ(failureOf<std::int64_t>("9223372036854775808"), Kind::dataCorrupted);
  EXPECT_EQ(failureOf<std::uint8_t>("256"), Kind::dataCorrupted);
  // 1e300 is a valid double but far above the largest float, about 3.4e38, so it is refused
  // instead of turning into infinity.
  EXPECT_EQ(failureOf<float>("1e300"), Kind::dataCorrupted);
  // A key that is present with null gives valueNotFound, which callers can tell apart from the
  // keyNotFound of a missing key.
  EXPECT_EQ(failureOf<int>("null"), Kind::valueNotFound);
  EXPECT_EQ(failureOf<std::vector<int>>("[1, \"2\"]"), Kind::typeMismatch);
  EXPECT_EQ(failureOf<Bytes>("\"AAA\""), Kind::dataCorrupted);
}

TEST(JsonDecoderStrictTypes, AcceptsWhatFits) {
  const Document doc = Document::parse(
      R"({"i32":2147483647,"neg":-2147483648,"u64":18446744073709551615,"d":3,"f":0.1,"whole":3.0,"s":"x\/y","b":false,"bytes":"AAECAw=="})");
  const Decoder in = doc.root();
  EXPECT_EQ(in.required<std::int32_t>("i32"), 2147483647);
  // Written as a subtraction because 2147483648 by itself does not fit a 32-bit int.
  EXPECT_EQ(in.required<std::int32_t>("neg"), -2147483647 - 1);
  // This is 2^64 - 1. A double cannot hold it exactly, so integers must not pass through floating
  // point on the way.
  EXPECT_EQ(in.required<std::uint64_t>("u64"), 18446744073709551615ULL);
  EXPECT_EQ(in.required<double>("d"), 3.0);  // a double field accepts integers
  EXPECT_EQ(in.required<float>("f"), 0.1f);
  // A number with a fraction part of zero counts as whole, so 3.0 is accepted where 1.5 is
  // refused.
  EXPECT_EQ(in.required<std::uint32_t>("whole"), 3u);
  EXPECT_EQ(in.required<std::string>("s"), "x/y");
  EXPECT_FALSE(in.required<bool>("b"));
  EXPECT_EQ(in.required<Bytes>("bytes"), (Bytes{0, 1, 2, 3}));
}

TEST(JsonDecoderOptionals, AbsentAndNullAreNothingWrongTypeThrows) {
  const Document doc = Document::parse(R"({"n":null,"s":"t","x":5})");
  const Decoder in = doc.root();
  EXPECT_EQ(in.optional<int>("missing"), std::nullopt);
  EXPECT_EQ(in.optional<int>("n"), std::nullopt);
  EXPECT_EQ(in.optional<int>("x"), 5);
  EXPECT_THROW(in.optional<int>("s"), DecodingError);
  EXPECT_EQ(in.lenient<int>("s"), std::nullopt);  // presentation attributes fall back
  EXPECT_EQ(in.lenient<int>("x"), 5);
  // contains asks only whether the key is there; hasValue also requires that the value is not
  // null.
  EXPECT_TRUE(in.contains("n"));
  EXPECT_FALSE(in.hasValue("n"));
}

// Reads into a record's own member replace it only with a value read; anything else leaves it.
TEST(JsonDecoderOptionals, ReadsIntoAMemberKeepItUnlessAValueIsRead) {
  const Document doc =
      Document::parse(R"({"n":null,"s":"text","x":5,"long":"a text of more than fifteen bytes"})");
  const Decoder in = doc.root();
  // One row gives the outcome of four reads of the same key: optional and lenient, each into a
  // text and into a number. An empty expectation stands for a throw, which only the optional form
  // does.
  struct Case {
    std::string key;
    std::optional<std::string> optionalText;  // nothing: optional throws
    std::optional<int> optionalNumber;        // nothing: optional throws
    std::string lenientText;
    int lenientNumber;
  };
  // Each read starts from "kept" / -1.
  const std::vector<Case> cases{
      {"missing", "kept", -1, "kept", -1},
      {"n", "kept", -1, "kept", -1},
      {"s", "text", std::nullopt, "text", -1},
      {"x", std::nullopt, 5, "kept", 5},
      {"long", "a text of more than fifteen bytes", std::nullopt,
       "a text of more than fifteen bytes", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // The starting values "kept" and -1 occur nowhere in the document, so an untouched member can
    // be told from one that was written.
    std::optional<std::string> text = "kept";
    std::optional<int> number = -1;
    if (c.optionalText) {
      in.optional(c.key, text);
      EXPECT_EQ(text, c.optionalText);
    } else {
      EXPECT_THROW(in.optional(c.key, text), DecodingError);
      // A throwing read must leave the member as it was, with no partial or cleared value.
      EXPECT_EQ(text, "kept");
    }
    if (c.optionalNumber) {
      in.optional(c.key, number);
      EXPECT_EQ(number, c.optionalNumber);
    } else {
      EXPECT_THROW(in.optional(c.key, number), DecodingError);
      EXPECT_EQ(number, -1);
    }
    // Reset both, since the optional reads above may have replaced them and would hide what
    // lenient does.
    text = "kept";
    number = -1;
    // A wrong type neither throws nor clears here: for key "x" the text stays "kept" while the
    // number becomes 5.
    in.lenient(c.key, text);
    in.lenient(c.key, number);
    EXPECT_EQ(text, c.lenientText);
    EXPECT_EQ(number, c.lenientNumber);
  }
}

TEST(JsonDecoderPaths, ErrorsNameTheCodingPath) {
  // Only the fourth dock has items, and only its third item has a "kind" that is not text, so
  // exactly one path can be reported.
  const Document doc = Document::parse(
      R"({"docks":[{},{},{},{"items":[{"kind":"app"},{"kind":"app"},{"kind":7}]}]})");
  const Decoder root = doc.root();
  const Decoder docks = root.nested("docks");
  std::string seen;
  try {
    docks.forEachElement([&](const Decoder& dock) {
      // Skipped docks still count towards the index, which is why the error says docks[3] and not
      // docks[0].
      if (!dock.hasValue("items")) return;
      const Decoder items = dock.nested("items");
      items.forEachElement([&](const Decoder& item) { (void)item.required<std::string>("kind"); });
    });
  } catch (const DecodingError& e) {
    seen = e.path();
    EXPECT_EQ(e.kind, Kind::typeMismatch);
    EXPECT_EQ(std::string(e.what()).rfind("docks[3].items[2].kind: ", 0), 0u) << e.what();
  }
  // Checked after the try block so that the test also fails if nothing was thrown, in which case
  // the text is still empty.
  EXPECT_EQ(seen, "docks[3].items[2].kind");

  try {
    (void)root.required<int>("absent");
    FAIL();
  } catch (const DecodingError& e) {
    // For a missing key the path ends in the key that was asked for, although no such member
    // exists.
    EXPECT_EQ(e.kind, Kind::keyNotFound);
    EXPECT_EQ(e.path(), "absent");
  }
}

TEST(JsonDocumentParse, RefusesInvalidInputCleanly) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // 0xC3 must be followed by a continuation byte from 0x80 to 0xBF, and 0x28 is not one. 0xC0 0xAF
  // is a two-byte spelling of "/", which UTF-8 forbids. The last row goes one level past
  // maxNestingDepth.
  const Case cases[] = {
      {"invalid UTF-8 in a string", std::string("{\"a\":\"\xC3\x28\"}")},
      {"overlong UTF-8", std::string("[\"\xC0\xAF\"]")},
      {"truncated", "{\"a\":"},
      {"empty", ""},
      {"trailing garbage", "{} x"},
      {"too deep", std::string(maxNestingDepth + 1, '[') + std::string(maxNestingDepth + 1, ']')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      (void)Document::parse(c.bytes);
      ADD_FAILURE() << "parsed";
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.kind, Kind::dataCorrupted);
      // Parsing fails before any member is visited, so there is no path to name.
      EXPECT_TRUE(e.codingPath.empty());
    }
  }
  // The deepest nesting allowed still parses.
  EXPECT_NO_THROW(
      Document::parse(std::string(maxNestingDepth, '[') + std::string(maxNestingDepth, ']')));
}

TEST(JsonDocumentParse, SkipsOneLeadingByteOrderMark) {
  // These three bytes are the UTF-8 byte order mark. It is skipped once and only at the very
  // start: a second mark, or one after a space, is ordinary invalid input, and a mark alone leaves
  // an empty document.
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::string bytes;
    bool parses;
  };
  const Case cases[] = {
      {"before an object", bom + R"({"v":"x"})", true},
      {"before white space", bom + " \n[1]", true},
      {"alone", bom, false},
      {"twice", bom + bom + "{}", false},
      {"after white space", " " + bom + "{}", false},
      {"inside the document", "[1," + bom + "2]", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const Document doc = Document::parse(c.bytes);
      EXPECT_TRUE(c.parses);
    } catch (const DecodingError& e) {
      EXPECT_FALSE(c.parses) << e.what();
      EXPECT_EQ(e.kind, Kind::dataCorrupted);
    }
  }
  // Parsing without an error is not enough; the members behind the mark must also read correctly.
  const Document doc = Document::parse(bom + R"({"v":"x"})");
  EXPECT_EQ(doc.root().required<std::string>("v"), "x");
}

// Both documents are alive when they are read, so parsing the second must not overwrite anything
// the first still refers to.
TEST(JsonDocumentParse, DocumentsAreIndependent) {
  const Document a = Document::parse(R"({"v":"first"})");
  const Document b = Document::parse(R"({"v":"second"})");
  EXPECT_EQ(a.root().required<std::string>("v"), "first");
  EXPECT_EQ(b.root().required<std::string>("v"), "second");
}

enum class Fruit { apple, pear };

}  // namespace
}  // namespace vidoduro::json

// A specialization has to be declared in a namespace that encloses its template, so the json
// namespace is closed before it and opened again after. The names stand in enumerator order:
// "pear" at index 1 belongs to Fruit::pear.
template <>
struct vidoduro::CaseNames<vidoduro::json::Fruit> {
  static constexpr std::string_view typeName = "Fruit";
  static constexpr std::array<std::string_view, 2> names{"apple", "pear"};
};

namespace vidoduro::json {
namespace {

TEST(JsonDecoderMembers, KeysSharingLengthOrFirstBytesAreToldApart) {
  const Document doc = Document::parse(R"({"":0,"a":1,"ab":2,"ac":3,"abc":4,"b\u0000c":5,"ba":6})");
  const Decoder root = doc.root();
  struct Case {
    std::string key;
    std::optional<int> value;
  };
  // Keys with a zero byte are built with an explicit length, because a plain C string would end at
  // that byte and turn "b\0c" into "b". The absent keys differ from present ones in only one
  // respect, such as last byte, length or letter case.
  const std::vector<Case> cases{{"", 0},
                                {"a", 1},
                                {"ab", 2},
                                {"ac", 3},
                                {"abc", 4},
                                {"ba", 6},
                                {std::string("b\0c", 3), 5},
                                {"ad", {}},
                                {"b", {}},
                                {"abd", {}},
                                {"bb", {}},
                                {"A", {}},
                                {"abcd", {}},
                                {std::string("b\0d", 3), {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(root.optional<int>(c.key), c.value);
    EXPECT_EQ(root.contains(c.key), c.value.has_value());
    if (c.value) {
      // nested is called only for keys that exist. The path must keep the whole key, including an
      // embedded zero byte.
      EXPECT_EQ(root.nested(c.key).codingPath().back().text(), c.key);
    }
  }
}

// An object remembers which keys it may hold after its first lookup; whatever that first lookup is,
// every later one must still find exactly the members that are there.
TEST(JsonDecoderMembers, LookupsAgreeWhateverTheirOrder) {
  // Builds {"k0":0,"k1":1,...,"k99":99}; the comma goes before each entry except the first.
  std::string many = "{";
  for (int i = 0; i < 100; ++i)
    many += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
  many += "}";
  struct Case {
    const char* name;
    std::string json;
    std::vector<std::pair<std::string, std::optional<int>>> lookups;
  };
  // Absent keys are chosen to resemble present ones: "ayc" has the length and both end bytes of
  // "abc", and a single zero byte is close to the empty key. With a repeated "k" the expected
  // value is 1, not the later 2.
  const std::vector<Case> cases{
      // Same length, first and last byte: the keys share their signature bit.
      {"keys alike at both ends",
       R"({"abc":1,"aXc":2,"a\u0000c":3})",
       {{"abc", 1}, {"aXc", 2}, {std::string("a\0c", 3), 3}, {"ayc", {}}, {"a c", {}}, {"ab", {}}}},
      {"the empty key",
       R"({"":7,"x":8})",
       {{"", 7}, {"x", 8}, {" ", {}}, {std::string(1, '\0'), {}}}},
      {"absent empty key", R"({"a":1})", {{"", {}}, {"a", 1}}},
      {"no members", "{}", {{"", {}}, {"a", {}}}},
      {"a repeated key: the first one counts",
       R"({"k":1,"j":0,"k":2})",
       {{"k", 1}, {"j", 0}, {"q", {}}}},
      {"more keys than signature bits",
       many,
       {{"k0", 0}, {"k63", 63}, {"k99", 99}, {"k100", {}}, {"k", {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Document doc = Document::parse(c.json);
    // Each lookup in turn goes first, on a fresh decoder, then all of them follow on that decoder.
    for (std::size_t first = 0; first < c.lookups.size(); ++first) {
      // A fresh decoder for each round, since only one that has not looked anything up yet can
      // show the effect of a first lookup.
      const Decoder root = doc.root();
      const auto check = [&](const Decoder& in,
                             const std::pair<std::string, std::optional<int>>& lookup) {
        SCOPED_TRACE("key \"" + lookup.first + "\", first \"" + c.lookups[first].first + "\"");
        EXPECT_EQ(in.optional<int>(lookup.first), lookup.second);
        EXPECT_EQ(in.contains(lookup.first), lookup.second.has_value());
      };
      check(root, c.lookups[first]);
      // Copied after the first lookup, so the copy starts with whatever the original had learned
      // by then. The original is checked again last, after the copy has been used.
      const Decoder copy = root;  // a copy knows the same object
      for (const auto& lookup : c.lookups) check(copy, lookup);
      for (const auto& lookup : c.lookups) check(root, lookup);
    }
  }
}

// Decoders handed out for members and elements (one reused for each element) start over for the
// value they now stand for.
TEST(JsonDecoderMembers, DecodersForOtherValuesForgetTheKeysTheyKnew) {
  // The same key names appear at several levels with different values, so knowledge carried over
  // from another object would give a wrong number or a false absence.
  const Document doc = Document::parse(R"({"a":{"b":1},"b":2,"list":[{"x":1},{"y":2},{"x":3,"y":4}],
                                          "map":{"p":{"x":5},"q":{"y":6}}})");
  const Decoder root = doc.root();
  EXPECT_EQ(root.optional<int>("b"), 2);
  const Decoder a = root.nested("a");
  EXPECT_EQ(a.optional<int>("b"), 1);
  // The nested object has no "a" although the root does; the next line confirms that the root
  // still finds its own.
  EXPECT_FALSE(a.contains("a"));
  EXPECT_TRUE(root.contains("a"));

  std::vector<std::pair<std::optional<int>, std::optional<int>>> seen;
  // Neighbouring elements hold different keys. If what was learned from {"x":1} survived, "y"
  // would seem absent in the second element and "x" present or misread.
  root.nested("list").forEachElement([&](const Decoder& element) {
    seen.emplace_back(element.optional<int>("x"), element.optional<int>("y"));
  });
  const std::vector<std::pair<std::optional<int>, std::optional<int>>> expected{
      {1, std::nullopt}, {std::nullopt, 2}, {3, 4}};
  EXPECT_EQ(seen, expected);

  seen.clear();
  root.nested("map").forEachMember([&](std::string_view, const Decoder& value) {
    // The same check for members: "p" has only "x" and "q" only "y", so the expected pairs are (5,
    // nothing) and (nothing, 6).
    seen.emplace_back(value.optional<int>("x"), value.optional<int>("y"));
  });
  const std::vector<std::pair<std::optional<int>, std::optional<int>>> expectedMembers{
      {5, std::nullopt}, {std::nullopt, 6}};
  EXPECT_EQ(seen, expectedMembers);
}

TEST(JsonDecoderMembers, LookupsOnOtherValuesAreTypeMismatches) {
  // An array that contains an object with the key "a" is included to show that lookups do not
  // reach into elements.
  for (const std::string json : {"[]", "[{\"a\":1}]", "\"a\"", "null", "1", "true"}) {
    SCOPED_TRACE(json);
    const Document doc = Document::parse(R"({"v":)" + json + "}");
    // Through forEachMember, which hands out null values too.
    doc.root().forEachMember([](std::string_view, const Decoder& v) {
      // Asked twice because a failed first lookup must not leave state behind that lets the second
      // one answer "absent" instead of throwing.
      for (int attempt = 0; attempt < 2; ++attempt) {
        try {
          (void)v.contains("a");
          ADD_FAILURE() << "looked up";
        } catch (const DecodingError& e) {
          EXPECT_EQ(e.kind, Kind::typeMismatch);
          // The path names the value that is not an object, not the key "a" that was being looked
          // up.
          EXPECT_EQ(e.path(), "v");
          EXPECT_EQ(e.debugDescription,
                    "expected an object but found " + std::string(Decoder::kindName(v.kind())));
        }
      }
    });
  }
}

TEST(JsonEnumCoding, ByCaseNameWithLetterCaseCounting) {
  // Matching is exact, so "Pear" and the empty text are refused instead of falling back to some
  // case.
  EXPECT_EQ(decode<Fruit>("\"pear\""), Fruit::pear);
  EXPECT_THROW(decode<Fruit>("\"Pear\""), DecodingError);
  EXPECT_THROW(decode<Fruit>("\"\""), DecodingError);
  EXPECT_EQ(write(encode(Fruit::apple)), "\"apple\"");
  EXPECT_EQ(allCases<Fruit>().size(), 2u);
}

TEST(JsonCaseKeyCoding, ExactlyOneCaseKeyIgnoringOthers) {
  static constexpr std::array<std::string_view, 2> names{"done", "failed"};
  struct Case {
    const char* json;
    std::optional<std::size_t> index;
  };
  // An index means success and nothing means a throw. Unknown keys such as "extra" are not
  // counted, so one known key beside it is fine, while none or two known keys are an error.
  const Case cases[] = {
      {R"({"done":{}})", 0},
      {R"({"failed":{"_0":"x"},"extra":1})", 1},
      {R"({"extra":1})", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"done":{},"failed":{"_0":"x"}})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const Document doc = Document::parse(c.json);
    const Decoder root = doc.root();
    if (c.index) {
      EXPECT_EQ(decodeCaseKey(root, names).index, *c.index);
    } else {
      try {
        (void)decodeCaseKey(root, names);
        ADD_FAILURE();
      } catch (const DecodingError& e) {
        // Too few and too many keys share one kind and one message, so callers cannot tell them
        // apart by either.
        EXPECT_EQ(e.kind, Kind::typeMismatch);
        EXPECT_EQ(e.debugDescription, "Invalid number of keys found, expected one.");
      }
    }
  }
  // The case's values must be an object, even for a case that reads none of them.
  for (const char* json :
       {R"({"done":5})", R"({"done":null})", R"({"done":[]})", R"({"failed":"x","extra":{}})"}) {
    SCOPED_TRACE(json);
    const Document doc = Document::parse(json);
    const Decoder root = doc.root();
    try {
      (void)decodeCaseKey(root, names);
      ADD_FAILURE();
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.kind, Kind::typeMismatch);
      // The path holds just the case key, which shows that the key was found and its value was
      // refused. The different message separates this from a wrong number of keys, as both are a
      // typeMismatch.
      EXPECT_EQ(e.codingPath.size(), 1u);
      EXPECT_NE(e.debugDescription, "Invalid number of keys found, expected one.");
    }
  }
  const Document doc = Document::parse(R"({"failed":{"_0":"why"}})");
  const Decoder root = doc.root();
  const CaseKey key = decodeCaseKey(root, names);
  // The payload is a decoder placed on the case's value, so its reads start below "failed" and its
  // errors carry that key in their path.
  EXPECT_EQ(key.payload.required<std::string>("_0"), "why");
  EXPECT_EQ(key.payload.pathText(), "failed");
  EXPECT_EQ(write(encodeCase("done")), R"({"done":{}})");
}

TEST(JsonContext, InheritedAndTyped) {
  // The value is set on the parent only, and the decoder is given the child. Finding 5 from a
  // nested decoder therefore needs two steps: nested passes the context on, and the child falls
  // back to its parent.
  Context base;
  base.set("k", 5);
  Context child(&base);
  child.set("other", std::string("x"));
  const Document doc = Document::parse(R"({"a":{"b":1}})");
  const Decoder root = doc.root(&child);
  const Decoder nested = root.nested("a");
  // ASSERT stops the test here on a null pointer, because the next line dereferences the result.
  ASSERT_NE(nested.contextValue<int>("k"), nullptr);
  EXPECT_EQ(*nested.contextValue<int>("k"), 5);
  EXPECT_EQ(nested.contextValue<double>("k"), nullptr);  // another type counts as absent
  EXPECT_EQ(nested.contextValue<int>("none"), nullptr);
}

}  // namespace
}  // namespace vidoduro::json
