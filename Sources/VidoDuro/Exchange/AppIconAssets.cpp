/*
 * Checks dictionaries of Base64 icon texts against count and size limits, counts the faults of
 * stored ones and builds enlarged copies. The checks go from cheap to costly: lengths first, then
 * decoded sizes, then digests. Merging and inserting share one body, which checks the local
 * dictionary, adds entries to a copy and checks that copy before returning it. Limit breaches and
 * collisions are thrown, while the diagnostics turn the remaining faults into counts.
 */
#include "VidoDuro/Exchange/AppIconAssets.hpp"

#include "VidoDuro/Exchange/AppIconAssetID.hpp"
#include "VidoDuro/Exchange/AppIconImageCodec.hpp"
#include "VidoDuro/Support/Base64.hpp"

namespace vidoduro {

// The base is built first, and `kind` here means the parameter, not the member that is still
// unset.
AppIconAssetError::AppIconAssetError(Case kind) : Error(std::string(caseName(kind))), kind(kind) {}

namespace AppIconAssets {
namespace {

using Case = AppIconAssetError::Case;

// First pass of every check: counts and text lengths; decodes nothing.
void validateTextLimits(const Dictionary& assets, const std::set<std::string>& references) {
  if (assets.size() > maxAssets) throw AppIconAssetError(Case::assetCount);
  std::size_t total = 0;
  for (const auto& [id, text] : assets) {
    // The total is tested before the text is added, so it never overflows.
    if (id.size() > maxIDLength || text.size() > maxAssetText ||
        text.size() > maxTotalText - total) {
      throw AppIconAssetError(Case::textLimit);
    }
    total += text.size();
  }
  for (const std::string& reference : references) {
    if (reference.size() > maxIDLength) throw AppIconAssetError(Case::textLimit);
  }
}

// Second pass: the text limits again, then the decoded sizes, one by one and in all.
void validateBudgets(const Dictionary& assets, const std::set<std::string>& references) {
  validateTextLimits(assets, references);
  std::size_t total = 0;
  for (const auto& [id, text] : assets) {
    std::size_t size;
    if (const auto bytes = base64::decode(text)) {
      size = bytes->size();
      if (size > maxAssetBytes) throw AppIconAssetError(Case::assetByteLimit);
    } else {
      // Undecodable text is charged by its length rounded up to whole groups of four: 5 characters
      // count as 6 bytes.
      size = (text.size() + 3) / 4 * 3;
    }
    // The running total stays at or below the limit, so this subtraction cannot wrap.
    if (size > maxTotalBytes - total) throw AppIconAssetError(Case::totalByteLimit);
    total += size;
  }
}

// The common body of merging and inserting.
Dictionary unionInto(const Dictionary& incoming, const Dictionary& local) {
  validateBudgets(local, {});
  Dictionary result = local;
  for (const auto& [id, text] : incoming) {
    // try_emplace leaves an existing entry alone, so `at` then points to the local text for
    // comparison.
    const auto [at, inserted] = result.try_emplace(id, text);
    if (!inserted && at->second != text) throw AppIconAssetError(Case::collision);
  }
  // Two dictionaries that each fit the limits can exceed them together.
  validateBudgets(result, {});
  return result;
}

}  // namespace

void validateLocalStructure(const Dictionary& assets, const std::set<std::string>& references) {
  validateTextLimits(assets, references);
  validateBudgets(assets, references);
}

std::vector<AppIconAssetDiagnostic> localDiagnostics(const Dictionary& assets,
                                                     const std::set<std::string>& references) {
  using Kind = AppIconAssetDiagnosticKind;
  validateLocalStructure(assets, references);
  std::array<std::int64_t, caseCount<Kind>()> counts{};
  const auto count = [&](Kind kind) { ++counts[static_cast<std::size_t>(kind)]; };
  for (const auto& [id, text] : assets) {
    const bool canonical = AppIconAssetID::isCanonical(id);
    if (!canonical) count(Kind::invalidAssetID);
    const auto bytes = base64::decode(text);
    // Re-encoding catches text that decodes but is not spelled as the encoder writes it. Such an
    // entry skips the digest test, but its key may already have been counted.
    if (!bytes || base64::encode(*bytes) != text) {
      count(Kind::invalidBase64);
      continue;
    }
    if (canonical && AppIconAssetID::contentID(*bytes) != id) count(Kind::hashMismatch);
  }
  for (const std::string& reference : references) {
    // One reference can count under both kinds, as the two tests are independent.
    if (!AppIconAssetID::isCanonical(reference)) count(Kind::invalidReferenceID);
    if (!assets.contains(reference)) count(Kind::missingReference);
  }
  std::vector<AppIconAssetDiagnostic> diagnostics;
  for (const Kind kind : allCases<Kind>()) {
    if (const std::int64_t n = counts[static_cast<std::size_t>(kind)]; n > 0)
      diagnostics.push_back(AppIconAssetDiagnostic{kind, n});
  }
  return diagnostics;
}

PreparedAppIconAsset prepare(std::span<const std::uint8_t> source) {
  Bytes png = AppIconImageCodec::normalize(source, true);
  // Braces evaluate left to right, so the digest and the text are made before `png` is moved away;
  // the move must stay last.
  return PreparedAppIconAsset{AppIconAssetID::contentID(png), base64::encode(png), std::move(png)};
}

Dictionary merging(const Dictionary& local, const ValidatedAppIconAssets& foreign) {
  return unionInto(foreign.encodedValues, local);
}

Dictionary inserting(const PreparedAppIconAsset& asset, const Dictionary& into) {
  return unionInto(Dictionary{{asset.id, asset.encodedPNG}}, into);
}

}  // namespace AppIconAssets

}  // namespace vidoduro
