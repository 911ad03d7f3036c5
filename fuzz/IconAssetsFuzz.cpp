// Runs an icon dictionary from a JSON text, {"assets": {id: Base64}, "references": [id]}, through
// the full validation. It refuses with an AppIconAssetError other than `collision` and nothing
// else; a dictionary it accepts has no local diagnostics and merges into itself unchanged.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "VidoDuro/Exchange/AppIconAssets.hpp"
#include "VidoDuro/Support/DecodingError.hpp"
#include "VidoDuro/Support/JsonDecoder.hpp"

namespace {
void check(bool condition) {
  if (!condition) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vidoduro;
  AppIconAssets::Dictionary assets;
  std::set<std::string> references;
  try {
    const auto document =
        json::Document::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const json::Decoder root = document.root();
    if (const auto listed = root.nestedIfPresent("assets")) {
      listed->forEachMember([&](std::string_view key, const json::Decoder& value) {
        assets[std::string(key)] = value.stringValue();
      });
    }
    if (const auto named = root.nestedIfPresent("references")) {
      named->forEachElement(
          [&](const json::Decoder& value) { references.insert(value.stringValue()); });
    }
  } catch (const DecodingError&) {
    return 0;
  }
  try {
    const auto validated = AppIconAssets::validateImport(assets, references);
    check(validated.encodedValues == assets);
    check(AppIconAssets::localDiagnostics(assets, references).empty());
    check(AppIconAssets::merging(assets, validated) == assets);
  } catch (const AppIconAssetError& e) {
    check(e.kind != AppIconAssetError::Case::collision);
  }
  return 0;
}
