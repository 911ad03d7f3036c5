/*
 * Fixes the exact JSON text of rectangles, identities, binary data and records, and the kind of
 * error that malformed text raises. Values go through encodeToString and decode, usually in both
 * directions, so a change of format shows up as a text difference. Record shows how a struct joins
 * in, through a static decode and a const encode.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro::json {
namespace {

using Kind = DecodingError::Kind;

// Returns the error kind, or nothing when decoding succeeds. Only DecodingError is caught, so
// another exception type still fails the test.
template <class T>
std::optional<Kind> failureOf(const std::string& json) {
  try {
    (void)decode<T>(json);
    return std::nullopt;
  } catch (const DecodingError& e) {
    return e.kind;
  }
}

TEST(JsonValueForms, RectanglesArePairsOfPairs) {
  const Rect frame = Rect::make(10, -20.5, 800, 600);
  EXPECT_EQ(encodeToString(frame), "[[10,-20.5],[800,600]]");
  EXPECT_EQ(decode<Rect>("[[10,-20.5],[800,600]]"), frame);
  EXPECT_EQ(decode<Rect>("[[0,0],[0.25,1e3]]"), Rect::make(0, 0, 0.25, 1000));
  EXPECT_EQ(encodeToString(Point{1.5, 2}), "[1.5,2]");
  EXPECT_EQ(encodeToString(Size{3, 4}), "[3,4]");
  EXPECT_EQ(decode<Point>("[1.5,2]"), (Point{1.5, 2}));

  struct Case {
    const char* json;
    Kind kind;
  };
  // A value of the wrong JSON type is a typeMismatch; an array with the wrong number of elements
  // is dataCorrupted. That is why "[0,0,1,1]" reports its count of four and not its bare numbers.
  const Case refused[] = {
      {R"({"x":0,"y":0,"width":1,"height":1})", Kind::typeMismatch},
      {"[[0,0]]", Kind::dataCorrupted},
      {"[[0,0],[1,1],[2,2]]", Kind::dataCorrupted},
      {"[[0],[1,1]]", Kind::dataCorrupted},
      {"[[0,0],[1,\"1\"]]", Kind::typeMismatch},
      {"[[0,0],[1,true]]", Kind::typeMismatch},
      {"[[0,0],null]", Kind::typeMismatch},
      {"[0,0,1,1]", Kind::dataCorrupted},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(failureOf<Rect>(c.json), c.kind);
  }
}

TEST(JsonValueForms, IdentitiesAreUpperCaseTextReadInEitherCase) {
  const std::string upper = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
  const Uuid id = decode<Uuid>("\"e621e1f8-c36c-495a-93fc-0c247a3e6e5f\"");
  EXPECT_EQ(encodeToString(id), "\"" + upper + "\"");
  EXPECT_EQ(decode<Uuid>("\"" + upper + "\""), id);
  EXPECT_EQ(decode<Uuid>("\"e621E1F8-c36C-495a-93FC-0c247A3E6E5F\""), id);
  // Refused in turn: no dashes, surrounding braces, a "G" that is not hexadecimal, and empty text.
  for (const char* bad : {"\"E621E1F8C36C495A93FC0C247A3E6E5F\"", "\"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}\"",
                          "\"E621E1F8-C36C-495A-93FC-0C247A3E6E5G\"", "\"\""}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(failureOf<Uuid>(bad), Kind::dataCorrupted);
  }
  EXPECT_EQ(failureOf<Uuid>("7"), Kind::typeMismatch);
}

TEST(JsonValueForms, BinaryDataIsPaddedStandardBase64) {
  EXPECT_EQ(encodeToString(Bytes{0, 1, 2, 3}), "\"AAECAw==\"");
  EXPECT_EQ(encodeToString(Bytes{0xFB, 0xFF}), "\"+\\/8=\"");  // "/" escaped like every other text
  EXPECT_EQ(encodeToString(Bytes{0xFB, 0xFF}, WriterOptions::exportDocument), "\"+/8=\"");
  EXPECT_EQ(encodeToString(Bytes{}), "\"\"");
  EXPECT_EQ(decode<Bytes>("\"+\\/8=\""), (Bytes{0xFB, 0xFF}));
  EXPECT_EQ(decode<Bytes>("\"\""), Bytes{});
  // Decoding is strict: missing padding, an inner space, a trailing newline and the URL-safe "-"
  // and "_" are all refused.
  for (const char* bad : {"\"AAECAw\"", "\"AAEC Aw==\"", "\"AAECAw==\\n\"", "\"-_8=\""}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(failureOf<Bytes>(bad), Kind::dataCorrupted);
  }
}

struct Record {
  std::string name;
  std::optional<double> scale;
  std::optional<Rect> frame;
  bool operator==(const Record&) const = default;

  static Record decode(const Decoder& in) {
    return Record{in.required<std::string>("name"), in.optional<double>("scale"), in.optional<Rect>("frame")};
  }
  Value encode() const {
    Value out = Value::object();
    // An empty optional adds no key at all, so the text has no null for it.
    out.set("name", name).setIfPresent("scale", scale).setIfPresent("frame", frame);
    return out;
  }
};

TEST(JsonValueForms, AbsentOptionalsAreLeftOutAndRoundTrip) {
  const Record bare{"Work", std::nullopt, std::nullopt};
  EXPECT_EQ(encodeToString(bare), R"({"name":"Work"})");
  const Record full{"Work", 1.5, Rect::make(0, 0, 2, 3)};
  const std::string text = encodeToString(full, WriterOptions::journal);
  // The journal options write keys in sorted order: "frame" comes first although encode sets it
  // last.
  EXPECT_EQ(text, R"({"frame":[[0,0],[2,3]],"name":"Work","scale":1.5})");
  EXPECT_EQ(decode<Record>(text), full);
  // An explicit null reads the same as a missing key, so this equals the bare record.
  EXPECT_EQ(decode<Record>(R"({"name":"Work","scale":null})"), bare);
  EXPECT_EQ(decode<std::vector<Record>>(R"([{"name":"a"},{"name":"b","scale":2}])"),
            (std::vector<Record>{{"a", std::nullopt, std::nullopt}, {"b", 2.0, std::nullopt}}));
}

}  // namespace
}  // namespace vidoduro::json
