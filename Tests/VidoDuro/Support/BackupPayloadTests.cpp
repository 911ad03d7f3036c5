/*
 * Pins the JSON text used for backup payloads and the reading of JSON into a generic `Value`.
 * Values go through `write` with the `backupPayload` options and are compared with literal bytes.
 * Text goes through `decode<Value>` and back, which works byte for byte only if number kinds
 * survive and the input is already in the written form.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/Support/JsonDecoder.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"

namespace vidoduro::json {
namespace {

// Stored configuration backups are proved by hashing this form again: every byte of it is pinned
// here, so a change of the writer, the library or the compiler cannot silently orphan them.
TEST(BackupPayloadForm, IsTheCompactSortedEscapedForm) {
  // Both option sets must stay equal, so changing the journal form alone fails here.
  EXPECT_EQ(WriterOptions::backupPayload, WriterOptions::journal);
  EXPECT_FALSE(WriterOptions::backupPayload.pretty);
  EXPECT_TRUE(WriterOptions::backupPayload.sortedKeys);
  EXPECT_TRUE(WriterOptions::backupPayload.escapeSlashes);
}

TEST(BackupPayloadForm, GoldenBytesOfValues) {
  struct Case {
    const char* name;
    Value value;
    std::string bytes;
  };
  // Keys compare as bytes: B is 0x42, a is 0x61, b is 0x62 and é starts with 0xc3, hence B, a, aa,
  // b, é. The largest unsigned integer would lose digits as a double. The zero byte is appended
  // separately because a plain literal would end at it.
  const Case cases[] = {
      {"keys sorted by UTF-8 bytes",
       Value(Value::Object{{"b", 1}, {"a", 2}, {"B", 3}, {"\xc3\xa9", 4}, {"aa", 5}}),
       R"({"B":3,"a":2,"aa":5,"b":1,"é":4})"},
      {"slash escaped", Value("/Users/me/a b"), R"("\/Users\/me\/a b")"},
      {"exact integers",
       Value(Value::Array{Value(0), Value(-1), Value(std::numeric_limits<long long>::min()),
                          Value(std::numeric_limits<unsigned long long>::max())}),
       "[0,-1,-9223372036854775808,18446744073709551615]"},
      {"doubles shortest, integral without fraction",
       Value(Value::Array{Value(52.0), Value(0.1), Value(-2.5), Value(1e300), Value(1.0 / 3.0),
                          Value(-0.0)}),
       "[52,0.1,-2.5,1e+300,0.3333333333333333,-0]"},
      {"non-ASCII raw", Value("Z\xc3\xbcrich \xe2\x80\x94 \xf0\x9f\x98\x80"),
       "\"Z\xc3\xbcrich \xe2\x80\x94 \xf0\x9f\x98\x80\""},
      {"short escapes", Value(std::string("q\"b\\\b\f\n\r\t")), R"("q\"b\\\b\f\n\r\t")"},
      {"other controls lower-case", Value(std::string("\x01\x1f\x0b", 3) + std::string(1, '\0')),
       R"("\u0001\u001f\u000b\u0000")"},
      {"compact nesting",
       Value(Value::Object{{"z", Value::Array{Value(true), Value(nullptr)}},
                           {"a", Value(Value::Object{{"y", false}})}}),
       R"({"a":{"y":false},"z":[true,null]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(write(c.value, WriterOptions::backupPayload), c.bytes);
  }
}

// The raw string holds JSON escapes, not C++ ones: `\/` is read as a slash and escaped again on
// writing.
TEST(ValueCoding, ReadsAnyValueWithItsNumberKindsAndWritesItBackByteForByte) {
  // A document already in the canonical form comes back unchanged through a read as a Value.
  const std::string canonical =
      R"({"a":[1,-2,18446744073709551615,2.5,1e+300,true,false,null],"b":{"\/":"\u0001é"},"c":{}})";
  const Value value = decode<Value>(canonical);
  EXPECT_EQ(write(value, WriterOptions::backupPayload), canonical);

  const auto& a = value.find("a")->asArray();
  // An integer is signed whenever it fits, so 1 is too; 18446744073709551615 exceeds the signed
  // range and becomes unsigned.
  EXPECT_EQ(a[0].kind(), Value::Kind::signedInteger);
  EXPECT_EQ(a[1].kind(), Value::Kind::signedInteger);
  EXPECT_EQ(a[2].kind(), Value::Kind::unsignedInteger);
  EXPECT_EQ(a[3].kind(), Value::Kind::doubleNumber);
  EXPECT_EQ(a[5].kind(), Value::Kind::boolean);
  EXPECT_EQ(a[7].kind(), Value::Kind::null);
}

// Members are held in reading order, and sorting happens during writing at each level: `c` moves
// before `d` inside `a` as well.
TEST(ValueCoding, KeepsDocumentOrderAndSortsOnlyWhenWritten) {
  const Value value = decode<Value>(R"({"z":1,"a":{"d":1,"c":2}})");
  const auto& members = value.asObject();
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].first, "z");
  EXPECT_EQ(write(value, WriterOptions::protocol), R"({"z":1,"a":{"d":1,"c":2}})");
  EXPECT_EQ(write(value, WriterOptions::backupPayload), R"({"a":{"c":2,"d":1},"z":1})");
}

TEST(ValueCoding, RefusesWhatTheDocumentRefuses) {
  EXPECT_THROW(decode<Value>("{"), DecodingError);
  // The brackets balance, so only the depth of 200 can be the reason for refusal.
  EXPECT_THROW(decode<Value>(std::string(200, '[') + std::string(200, ']')), DecodingError);
}

}  // namespace
}  // namespace vidoduro::json
