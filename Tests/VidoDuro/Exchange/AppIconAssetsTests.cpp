/*
 * Exercises the dictionaries that map asset ids to base64 texts: their size budgets, the counting
 * of faulty entries, and the union of two dictionaries. Budget faults and collisions arrive as
 * exceptions, which small helpers turn into an optional case so that tables of rows can compare
 * them; an empty optional means success. Form and digest faults are instead returned as counted
 * diagnostics. The budget and union tables use short made-up ids, since those checks do not ask
 * for real digests.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "VidoDuro/Exchange/AppIconAssetID.hpp"
#include "VidoDuro/Exchange/AppIconAssets.hpp"
#include "VidoDuro/Support/Base64.hpp"

namespace vidoduro {
namespace {

using Case = AppIconAssetError::Case;
using AppIconAssets::Dictionary;

// Gives the base64 text of that many equal bytes. Its length is four characters for each started
// group of three, so 0x100000 bytes become 349526 x 4 = 1398104 characters.
std::string encoded(std::size_t bytes) { return base64::encode(Bytes(bytes, 0x5A)); }

// Returns the case of the budget fault, or nothing when the structure is accepted. Other exception
// types pass through and fail the calling test.
std::optional<Case> localFailure(const Dictionary& assets,
                                 const std::set<std::string>& references = {}) {
  try {
    AppIconAssets::validateLocalStructure(assets, references);
  } catch (const AppIconAssetError& e) {
    return e.kind;
  }
  return std::nullopt;
}

// The order of the checks matters as much as the limits: several rows break two rules at once and
// expect the one that is tested first.
TEST(AppIconAssetLocalStructure, LimitsInTheirOrder) {
  Dictionary full;
  for (int i = 0; i < 128; ++i) full["id" + std::to_string(i)] = encoded(3);
  Dictionary tooMany = full;
  tooMany["extra"] = encoded(3);
  // Two assets of 0x100000 bytes reach the total of 0x200000 exactly, so a single further byte
  // exceeds it while each asset stays within its own limit.
  Dictionary twoHalves{{"a", encoded(0x100000)}, {"b", encoded(0x100000)}};
  Dictionary overTotal = twoHalves;
  overTotal["c"] = encoded(1);
  // 1398100 characters that do not decode: estimated at 1048575 bytes, under the per-asset limit
  // (which estimates are not held against), yet they add to the total.
  std::string notBase64(1398100, 'A');
  notBase64[10] = '\n';
  struct Row {
    const char* name;
    Dictionary assets;
    std::set<std::string> references;
    std::optional<Case> expected;
  };
  // Text that does not decode counts as three bytes for each started group of four characters. A
  // lone "!" therefore adds 3: after 0x100000 and 0x100000 - 3 bytes it lands exactly on the
  // total, and after 0x100000 - 2 it is one over. The texts have a total of their own, 2 x 1398104
  // + 508 = 2796716 characters, which is checked before the decoded bytes.
  const std::vector<Row> rows{
      {"empty", {}, {}, std::nullopt},
      {"128 assets", full, {}, std::nullopt},
      {"129 assets", tooMany, {}, Case::assetCount},
      {"count before texts",
       [&] {
         // Both the count and a key are out of bounds here, and the count must be the one
         // reported.
         Dictionary d = tooMany;
         d[std::string(201, 'k')] = "x";
         return d;
       }(),
       {},
       Case::assetCount},
      {"key of 200 bytes", {{std::string(200, 'k'), encoded(3)}}, {}, std::nullopt},
      {"key of 201 bytes", {{std::string(201, 'k'), encoded(3)}}, {}, Case::textLimit},
      {"reference of 201 bytes", {}, {std::string(201, 'r')}, Case::textLimit},
      {"missing reference is no budget fault", {}, {"absent"}, std::nullopt},
      {"text over 1398104", {{"a", std::string(1398105, 'A')}}, {}, Case::textLimit},
      {"texts over the total",
       {{"a", std::string(1398104, '!')},
        {"b", std::string(1398104, '!')},
        {"c", std::string(509, '!')}},
       {},
       Case::textLimit},
      {"texts at the total",
       {{"a", std::string(1398104, '!')},
        {"b", std::string(1398104, '!')},
        {"c", std::string(508, '!')}},
       {},
       Case::totalByteLimit},
      {"asset of 0x100000 bytes", {{"a", encoded(0x100000)}}, {}, std::nullopt},
      {"asset of 0x100001 bytes", {{"a", encoded(0x100001)}}, {}, Case::assetByteLimit},
      {"assets adding up to 0x200000", twoHalves, {}, std::nullopt},
      {"one byte over the total", overTotal, {}, Case::totalByteLimit},
      {"line break is estimated, not refused", {{"a", notBase64}}, {}, std::nullopt},
      {"estimate counts toward the total",
       {{"a", notBase64}, {"b", encoded(0x100000)}, {"c", encoded(3)}},
       {},
       Case::totalByteLimit},
      {"estimate rounds up",
       {{"a", encoded(0x100000)}, {"b", encoded(0x100000 - 3)}, {"c", "!"}},
       {},
       std::nullopt},
      {"estimate rounds up past the total",
       {{"a", encoded(0x100000)}, {"b", encoded(0x100000 - 2)}, {"c", "!"}},
       {},
       Case::totalByteLimit},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(localFailure(row.assets, row.references), row.expected);
  }
}

// Runs the callable and returns the case of an asset error it throws, or nothing if it finishes.
// Results have to leave through captured variables.
template <class F>
std::optional<Case> failureOf(F&& body) {
  try {
    body();
  } catch (const AppIconAssetError& e) {
    return e.kind;
  }
  return std::nullopt;
}

TEST(AppIconAssetDiagnostics, CountsEachKindInOrder) {
  using Kind = AppIconAssetDiagnosticKind;
  const Bytes bytes = {1, 2, 3, 4, 5};
  const std::string id = AppIconAssetID::contentID(bytes);
  const std::string text = base64::encode(bytes);
  // A well-formed id that belongs to different bytes, so only the digest comparison can reject it.
  const std::string otherID = AppIconAssetID::contentID(Bytes{9});
  std::string upper = id;
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  std::string withBreak = text;
  // The break falls between two complete groups of four, where a lenient decoder would skip it and
  // still get the same bytes.
  withBreak.insert(4, "\n");
  struct Row {
    const char* name;
    Dictionary assets;
    std::set<std::string> references;
    std::vector<AppIconAssetDiagnostic> expected;
  };
  // One entry can count under several kinds. In the last row "k1" has both a bad id and a bad
  // text, "k2" a bad id alone, and "missing" is both malformed and absent, while the reference to
  // the mismatched asset is still found. In "AQIDBAW=" the W differs from the proper U just in the
  // two bits that padding leaves unused, so the decoded bytes would be the same.
  const std::vector<Row> rows{
      {"empty", {}, {}, {}},
      {"sound and referenced", {{id, text}}, {id}, {}},
      {"unreferenced asset is sound", {{id, text}}, {}, {}},
      // An upper-case key is not hashed: only its form is counted.
      {"upper-case key", {{upper, text}}, {}, {{Kind::invalidAssetID, 1}}},
      {"line break", {{id, withBreak}}, {}, {{Kind::invalidBase64, 1}}},
      {"non-canonical padding bits", {{id, "AQIDBAW="}}, {}, {{Kind::invalidBase64, 1}}},
      {"other digest", {{otherID, text}}, {}, {{Kind::hashMismatch, 1}}},
      {"malformed and absent reference counted twice",
       {},
       {"ABC"},
       {{Kind::invalidReferenceID, 1}, {Kind::missingReference, 1}}},
      {"all kinds in enumeration order",
       {{id, text}, {otherID, text}, {"k1", withBreak}, {"k2", text}},
       {"missing", otherID},
       {{Kind::invalidAssetID, 2},
        {Kind::invalidReferenceID, 1},
        {Kind::invalidBase64, 1},
        {Kind::hashMismatch, 1},
        {Kind::missingReference, 1}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(AppIconAssets::localDiagnostics(row.assets, row.references), row.expected);
  }
  // Budgets apply to diagnostics too: exceeding one throws instead of returning a list.
  EXPECT_EQ(failureOf([] { AppIconAssets::localDiagnostics({}, {std::string(201, 'r')}); }),
            Case::textLimit);
}

TEST(AppIconAssetUnion, MergingAndInsertingKeepTheCallersDictionary) {
  Dictionary full;
  for (int i = 0; i < 128; ++i) full["id" + std::to_string(i)] = encoded(3);
  Dictionary overfull = full;
  overfull["extra"] = encoded(3);
  const Dictionary one{{"a", encoded(3)}};
  struct Row {
    const char* name;
    Dictionary local;
    Dictionary incoming;
    std::variant<Dictionary, Case> expected;
  };
  // An incoming id that is already stored with the same text adds nothing, so it passes even at
  // 128 assets. In the last row the local side holds 0x200000 - 1 bytes and is valid by itself;
  // three more bytes push the result over.
  const std::vector<Row> rows{
      {"into empty", {}, one, one},
      {"nothing incoming", one, {}, one},
      {"equal dictionaries", one, one, one},
      {"new entry added",
       one,
       {{"b", encoded(6)}},
       Dictionary{{"a", encoded(3)}, {"b", encoded(6)}}},
      {"same id, other text", one, {{"a", encoded(4)}}, Case::collision},
      {"129th asset", full, {{"new", encoded(3)}}, Case::assetCount},
      {"already stored at the limit", full, {{"id7", encoded(3)}}, full},
      // A local dictionary out of bounds fails before the colliding entry is looked at.
      {"local out of bounds first", overfull, {{"id0", encoded(4)}}, Case::assetCount},
      {"result over the total",
       {{"a", encoded(0x100000)}, {"b", encoded(0x100000 - 1)}},
       {{"c", encoded(3)}},
       Case::totalByteLimit},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Kept for comparison afterwards, because the union must leave the caller's dictionary alone
    // whether it succeeds or throws.
    const Dictionary before = row.local;
    Dictionary merged;
    const auto merge = failureOf([&] {
      merged =
          AppIconAssets::merging(row.local, AppIconAssets::ValidatedAppIconAssets{row.incoming});
    });
    if (const Case* error = std::get_if<Case>(&row.expected)) {
      EXPECT_EQ(merge, *error);
    } else {
      EXPECT_EQ(merge, std::nullopt);
      EXPECT_EQ(merged, std::get<Dictionary>(row.expected));
    }
    EXPECT_EQ(row.local, before);
    // Inserting takes exactly one asset, so the row with nothing incoming ends here.
    if (row.incoming.size() != 1) continue;
    // Inserting one prepared picture is the same union.
    const PreparedAppIconAsset asset{row.incoming.begin()->first, row.incoming.begin()->second, {}};
    // The asset's third member was left empty above, so the insertion has to work from the id and
    // the encoded text.
    Dictionary inserted;
    const auto insert = failureOf([&] { inserted = AppIconAssets::inserting(asset, row.local); });
    EXPECT_EQ(insert, merge);
    if (!insert) {
      EXPECT_EQ(inserted, merged);
    }
  }
}

TEST(AppIconAssetBudgets, ErrorTextIsTheCaseName) {
  // Compares the characters, not the pointers.
  EXPECT_STREQ(AppIconAssetError(Case::totalByteLimit).what(), "totalByteLimit");
  EXPECT_EQ(AppIconAssetError(Case::textLimit), AppIconAssetError(Case::textLimit));
}

}  // namespace
}  // namespace vidoduro
