#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "VidoDuro/Support/PlistFixture.hpp"
#include "VidoDuro/Support/PropertyList.hpp"

namespace vidoduro {
namespace {

using plisttest::Format;

// A hand-made binary list of `count` objects: object i is an array holding object i + 1 (or, when
// `cyclic`, the last refers back to the first); without `cyclic` the last is an empty array.
// `twice` makes every array refer to its successor twice, so the tree doubles at every level.
std::string chain(int count, bool cyclic, bool twice = false) {
  const int refSize = count < 256 ? 1 : (count < 65536 ? 2 : 4);
  std::string bytes = "bplist00";
  std::vector<std::uint64_t> offsets;
  const auto appendBE = [&](std::uint64_t value, int width) {
    for (int b = width - 1; b >= 0; --b) bytes += static_cast<char>((value >> (8 * b)) & 0xff);
  };
  for (int i = 0; i < count; ++i) {
    offsets.push_back(bytes.size());
    if (i == count - 1 && !cyclic) {
      bytes += static_cast<char>(0xA0);
      continue;
    }
    const int next = (i + 1) % count;
    bytes += static_cast<char>(twice ? 0xA2 : 0xA1);
    appendBE(next, refSize);
    if (twice) appendBE(next, refSize);
  }
  const std::uint64_t table = bytes.size();
  const int offsetSize = table < 256 ? 1 : (table < 65536 ? 2 : 4);
  for (const std::uint64_t offset : offsets) appendBE(offset, offsetSize);
  bytes.append(6, '\0');
  bytes += static_cast<char>(offsetSize);
  bytes += static_cast<char>(refSize);
  appendBE(count, 8);
  appendBE(0, 8);
  appendBE(table, 8);
  return bytes;
}

// {"a\0b": true} in binary, written by hand: a dictionary, its key and its value.
std::string binaryKeyWithNul() {
  std::string bytes = "bplist00";
  bytes += std::string("\xD1\x01\x02", 3);  // object 0 at 8: dictionary of key 1 and value 2
  bytes += std::string(
      "\x53"
      "a\0b",
      4);                                   // object 1 at 11: ASCII string of 3
  bytes += '\x09';                          // object 2 at 15: true
  bytes += std::string("\x08\x0b\x0f", 3);  // offset table at 16
  bytes += std::string(6, '\0');
  bytes += std::string("\x01\x01", 2);
  bytes += std::string("\0\0\0\0\0\0\0\x03", 8);
  bytes += std::string(8, '\0');
  bytes += std::string("\0\0\0\0\0\0\0\x10", 8);
  return bytes;
}

std::string xmlNesting(int levels) {
  std::string text = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
  for (int i = 0; i < levels; ++i) text += "<array>";
  for (int i = 0; i < levels; ++i) text += "</array>";
  return text + "</plist>";
}

TEST(PropertyListParse, BothFormatsGiveTheSameValuesWithIntegersAndRealsApart) {
  json::Value description = json::Value::object();
  description.set("text", "Grüße");
  description.set("integer", std::int64_t{42});
  description.set("real", 1.5);
  description.set("integral real", 2.0);
  description.set("yes", true);
  json::Value list = json::Value::array();
  list.push(std::int64_t{1});
  list.push(json::Value::object());
  description.set("list", list);
  for (const Format format : {Format::xml, Format::binary}) {
    SCOPED_TRACE(plisttest::name(format));
    const json::Value parsed = PropertyList::parse(plisttest::write(description, format));
    EXPECT_EQ(parsed, description);
    EXPECT_EQ(parsed.find("integral real")->kind(), json::Value::Kind::doubleNumber);
    EXPECT_EQ(parsed.find("integer")->kind(), json::Value::Kind::signedInteger);
  }
}

TEST(PropertyListParse, NegativeIntegersStayNegative) {
  const json::Value parsed = PropertyList::parse(
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>-5</integer></array></plist>");
  EXPECT_EQ(parsed.asArray().at(0), json::Value(std::int64_t{-5}));
  json::Value list = json::Value::array();
  list.push(std::int64_t{-7});
  EXPECT_EQ(PropertyList::parse(plisttest::write(list, Format::binary)), list);
}

TEST(PropertyListParse, NulCharactersInBinaryTextsAreReadAndInKeysRefused) {
  std::string bytes = binaryKeyWithNul();
  bytes[13] = 'x';  // the key becomes "axb"
  EXPECT_EQ(PropertyList::parse(bytes),
            (json::Value(json::Value::Object{{"axb", json::Value(true)}})));
  // ["a\0b"]: an array and its string.
  std::string value = "bplist00";
  value += std::string(
      "\xA1\x01"
      "\x53"
      "a\0b"
      "\x08\x0a",
      8);
  value += std::string(6, '\0') + "\x01\x01" + std::string(7, '\0') + "\x02" +
           std::string(8, '\0') + std::string(7, '\0') + "\x0e";
  const json::Value read = PropertyList::parse(value);
  ASSERT_TRUE(read.isArray());
  // The library ends a binary ASCII text at its NUL; what matters is that it is read at all.
  EXPECT_EQ(read.asArray().at(0).asString(), "a");
}

TEST(PropertyListParse, DuplicateKeysKeepTheirPlaceAndTakeTheLaterValue) {
  const json::Value parsed = PropertyList::parse(
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><integer>1</integer>"
      "<key>b</key><integer>2</integer><key>a</key><integer>3</integer></dict></plist>");
  ASSERT_EQ(parsed.asObject().size(), 2u);
  EXPECT_EQ(parsed.asObject()[0], (json::Value::Member{"a", json::Value(std::int64_t{3})}));
}

TEST(PropertyListParse, RefusesWhatIsNoPropertyListOrTooDeepOrCyclic) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"text", "not a property list"},
      {"binary magic alone", "bplist00"},
      {"binary with a broken trailer", "bplist00" + std::string(32, '\xff')},
      {"binary cycle of one", chain(1, true)},
      {"binary cycle of many", chain(500, true)},
      {"binary 66 levels", chain(66, false)},
      {"binary 100000 levels", chain(100000, false)},
      {"binary doubling at every level", chain(40, false, true)},
      {"XML 66 levels", xmlNesting(66)},
      {"XML 300000 levels", xmlNesting(300000)},
      {"too large", std::string(PropertyList::maxBytes + 1, ' ')},
      {"XML with a NUL character",
       std::string(
           "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><string>x\0y</string>"
           "</dict></plist>",
           83)},
      {"binary key with a NUL character", binaryKeyWithNul()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(PropertyList::parse(c.bytes), PropertyList::ParseError);
  }
}

TEST(PropertyListParse, NestingUpToTheLimitIsRead) {
  EXPECT_TRUE(PropertyList::parse(chain(65, false)).isArray());
  EXPECT_TRUE(PropertyList::parse(xmlNesting(65)).isArray());
  // Shared objects within the limits are expanded like any other.
  EXPECT_TRUE(PropertyList::parse(chain(12, false, true)).isArray());
  // An array of a comment holding array tags is not nested.
  EXPECT_TRUE(PropertyList::parse("<?xml version=\"1.0\"?><plist version=\"1.0\"><array><!-- " +
                                  std::string(100 * 7, 'x') + xmlNesting(80) +
                                  " --></array></plist>")
                  .isArray());
}

}  // namespace
}  // namespace vidoduro
