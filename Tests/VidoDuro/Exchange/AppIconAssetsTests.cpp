#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "VidoDuro/Exchange/AppIconAssets.hpp"
#include "VidoDuro/Support/Base64.hpp"

namespace vidoduro {
namespace {

using Case = AppIconAssetError::Case;
using AppIconAssets::Dictionary;

std::string encoded(std::size_t bytes) { return base64::encode(Bytes(bytes, 0x5A)); }

std::optional<Case> budgetFailure(const Dictionary& assets,
                                  const std::set<std::string>& references = {}) {
  try {
    AppIconAssets::validateBudgets(assets, references);
  } catch (const AppIconAssetError& e) {
    return e.kind;
  }
  return std::nullopt;
}

TEST(AppIconAssetBudgets, LimitsInTheirOrder) {
  Dictionary full;
  for (int i = 0; i < 128; ++i) full["id" + std::to_string(i)] = encoded(3);
  Dictionary tooMany = full;
  tooMany["extra"] = encoded(3);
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
  const std::vector<Row> rows{
      {"empty", {}, {}, std::nullopt},
      {"128 assets", full, {}, std::nullopt},
      {"129 assets", tooMany, {}, Case::assetCount},
      {"count before texts",
       [&] {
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
    EXPECT_EQ(budgetFailure(row.assets, row.references), row.expected);
  }
}

TEST(AppIconAssetBudgets, ErrorTextIsTheCaseName) {
  EXPECT_STREQ(AppIconAssetError(Case::totalByteLimit).what(), "totalByteLimit");
  EXPECT_EQ(AppIconAssetError(Case::textLimit), AppIconAssetError(Case::textLimit));
}

}  // namespace
}  // namespace vidoduro
