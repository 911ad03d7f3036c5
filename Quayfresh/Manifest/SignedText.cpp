#include "Quayfresh/Manifest/SignedText.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <string>

#include "VidoDuro/Support/Base64.hpp"

namespace quayfresh::SignedText {

std::optional<Parts> split(std::span<const std::uint8_t> file) {
  const auto newline = std::find(file.begin(), file.end(), std::uint8_t{10});
  if (newline == file.end()) return std::nullopt;
  // The strict decoder refuses every byte outside the Base64 alphabet, so bytes that are not
  // UTF-8 fail here exactly as their replacement characters would.
  const std::string firstLine(file.begin(), newline);
  std::optional<vidoduro::Bytes> signature = vidoduro::base64::decode(firstLine);
  if (!signature || signature->size() != 64) return std::nullopt;
  return Parts{std::move(*signature), vidoduro::Bytes(newline + 1, file.end())};
}

bool isValid(std::span<const std::uint8_t> signature, std::span<const std::uint8_t> body,
             std::span<const std::uint8_t> publicKey) {
  if (publicKey.size() != 32) return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()), &EVP_PKEY_free);
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!context) return false;
  // Ed25519 signs the message itself (no pre-hash), so the digest is left unset.
  if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  static const std::uint8_t empty = 0;
  const std::uint8_t* bodyBytes = body.empty() ? &empty : body.data();
  return EVP_DigestVerify(context.get(), signature.data(), signature.size(), bodyBytes, body.size()) == 1;
}

}  // namespace quayfresh::SignedText
