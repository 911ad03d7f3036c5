/*
 * Tests asset ids by length and character, and derives them from bytes by SHA-256, so equal bytes
 * get the same id.
 */
#include "VidoDuro/Exchange/AppIconAssetID.hpp"

#include "VidoDuro/Support/Sha256.hpp"

namespace vidoduro::AppIconAssetID {

bool isCanonical(std::string_view text) noexcept {
  if (text.size() != length) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string contentID(std::span<const std::uint8_t> bytes) { return Sha256::hexDigest(bytes); }

}  // namespace vidoduro::AppIconAssetID
