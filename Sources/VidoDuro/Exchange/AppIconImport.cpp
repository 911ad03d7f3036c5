/*
 * Checks an imported icon dictionary in stages: structure, then each id with its text and hash,
 * then the references, and last the images, so PNG decoding starts only when the rest holds. The
 * first failure throws, so a caller gets the whole dictionary or nothing.
 */
#include "VidoDuro/Exchange/AppIconAssetID.hpp"
#include "VidoDuro/Exchange/AppIconAssets.hpp"
#include "VidoDuro/Exchange/AppIconImageCodec.hpp"
#include "VidoDuro/Support/Base64.hpp"

namespace vidoduro::AppIconAssets {

ValidatedAppIconAssets validateImport(const Dictionary& assets,
                                      const std::set<std::string>& references) {
  using Case = AppIconAssetError::Case;
  validateLocalStructure(assets, references);
  std::vector<Bytes> decoded;
  decoded.reserve(assets.size());
  for (const auto& [id, text] : assets) {
    if (!AppIconAssetID::isCanonical(id)) throw AppIconAssetError(Case::malformedID);
    auto bytes = base64::decode(text);
    // Encoding again refuses text that decodes but is not in the encoder's own form, so the same
    // bytes cannot arrive under two spellings.
    if (!bytes || base64::encode(*bytes) != text) throw AppIconAssetError(Case::invalidBase64);
    if (AppIconAssetID::contentID(*bytes) != id) throw AppIconAssetError(Case::hashMismatch);
    decoded.push_back(std::move(*bytes));
  }
  for (const std::string& reference : references) {
    if (!AppIconAssetID::isCanonical(reference)) throw AppIconAssetError(Case::malformedID);
    if (!assets.contains(reference)) throw AppIconAssetError(Case::missingReference);
  }
  for (const Bytes& bytes : decoded) {
    // An animated PNG holds more than the one image a stored icon is.
    if (png::chunkBeforeImageData(bytes, "acTL") || !AppIconImageCodec::decodeStoredPNG(bytes))
      throw AppIconAssetError(Case::invalidImage);
  }
  return ValidatedAppIconAssets{assets};
}

}  // namespace vidoduro::AppIconAssets
