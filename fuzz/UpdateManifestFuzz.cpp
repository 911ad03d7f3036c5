// Feeds bytes through the signed-text split and the update decision: once as a whole manifest
// file, and once as a body signed here so the decision's later steps see the bytes too.
#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "Quayfresh/Manifest/SignedText.hpp"
#include "Quayfresh/Manifest/UpdateDecision.hpp"
#include "VidoDuro/Support/Base64.hpp"

namespace {

using namespace quayfresh;

// Holds an Ed25519 key pair made from a fixed seed, so the same input gives the same signed file
// on every run and a failure can be replayed.
struct Signer {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, &EVP_PKEY_free};
  vidoduro::Bytes publicKey = vidoduro::Bytes(32);

  Signer() {
    static const std::uint8_t seed[32] = {7, 1, 4, 2, 8, 5, 7, 1, 4, 2, 8, 5, 7, 1, 4, 2,
                                          8, 5, 7, 1, 4, 2, 8, 5, 7, 1, 4, 2, 8, 5, 7, 1};
    key.reset(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, sizeof seed));
    // Tells OpenSSL how much room publicKey has; a raw Ed25519 public key fills exactly its 32
    // bytes.
    std::size_t length = publicKey.size();
    EVP_PKEY_get_raw_public_key(key.get(), publicKey.data(), &length);
  }

  // Returns the signature as one Base64 line followed by the body unchanged. The signature covers
  // the body alone, not the line before it.
  vidoduro::Bytes signedFile(const std::uint8_t* body, std::size_t size) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    vidoduro::Bytes signature(64);
    std::size_t length = signature.size();
    static const std::uint8_t empty = 0;
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get());
    // Ed25519 signs in one call and takes no digest, hence the null arguments above. An empty body
    // still gets a valid pointer, since data may be null when size is 0.
    EVP_DigestSign(context.get(), signature.data(), &length, size == 0 ? &empty : body, size);
    const std::string line = vidoduro::base64::encode(signature) + "\n";
    vidoduro::Bytes file(line.begin(), line.end());
    file.insert(file.end(), body, body + size);
    return file;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Signer signer;
  const UpdateContext context{100, Version3{14, 2, 0}, "updates.example.test", signer.publicKey,
                              "Pelmora"};
  const std::span<const std::uint8_t> input(data, size);

  if (const auto parts = SignedText::split(input)) {
    if (parts->signature.size() != 64) __builtin_trap();
  }
  (void)UpdateDecision::decide(input, context);

  const vidoduro::Bytes file = signer.signedFile(data, size);
  const UpdateOutcome outcome = UpdateDecision::decide(file, context);
  // A body signed with the context's key always passes the framing and the signature.
  if (const UpdateFailure* failure = outcome.failure()) {
    if (*failure == UpdateFailure::format || *failure == UpdateFailure::signature) __builtin_trap();
  }
  if (const UpdateManifest* manifest = outcome.manifest()) {
    // A prefix test: rfind from position 0 can match only at the start. The slash after the host
    // matters, as it rules out longer names such as updates.example.test.other.
    if (manifest->download.rfind("https://updates.example.test/", 0) != 0) __builtin_trap();
  }
  return 0;
}
