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
