#include "VidoDuro/Exchange/AppIconAssets.hpp"

#include "VidoDuro/Support/Base64.hpp"

namespace vidoduro {

AppIconAssetError::AppIconAssetError(Case kind) : Error(std::string(caseName(kind))), kind(kind) {}

namespace AppIconAssets {

void validateTextLimits(const Dictionary& assets, const std::set<std::string>& references) {
  using Case = AppIconAssetError::Case;
  if (assets.size() > maxAssets) throw AppIconAssetError(Case::assetCount);
  std::size_t total = 0;
  for (const auto& [id, text] : assets) {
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

void validateBudgets(const Dictionary& assets, const std::set<std::string>& references) {
  using Case = AppIconAssetError::Case;
  validateTextLimits(assets, references);
  std::size_t total = 0;
  for (const auto& [id, text] : assets) {
    std::size_t size;
    if (const auto bytes = base64::decode(text)) {
      size = bytes->size();
      if (size > maxAssetBytes) throw AppIconAssetError(Case::assetByteLimit);
    } else {
      size = (text.size() + 3) / 4 * 3;
    }
    if (size > maxTotalBytes - total) throw AppIconAssetError(Case::totalByteLimit);
    total += size;
  }
}

}  // namespace AppIconAssets

}  // namespace vidoduro
