#include "VidoDuro/Exchange/AppIconAssetID.hpp"

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <new>

namespace vidoduro::AppIconAssetID {

bool isCanonical(std::string_view text) noexcept {
  if (text.size() != length) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string contentID(std::span<const std::uint8_t> bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 || size != 32) {
    throw std::bad_alloc();  // the digest only fails when the library cannot allocate its context
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length);
  for (unsigned int i = 0; i < size; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 0x0F];
  }
  return out;
}

}  // namespace vidoduro::AppIconAssetID
