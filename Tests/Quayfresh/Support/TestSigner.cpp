/*
 * Makes an Ed25519 key pair with OpenSSL and signs bodies into complete manifest texts that verify
 * against publicKey(). OpenSSL failures throw, so a broken setup stops the test instead of
 * producing a bad signature.
 */
#include "Quayfresh/Support/TestSigner.hpp"

#include <stdexcept>

#include "VidoDuro/Support/Base64.hpp"

namespace quayfresh::testing {

TestSigner::TestSigner() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free) {
  if (!key_) throw std::runtime_error("no Ed25519 key");
}

vidoduro::Bytes TestSigner::publicKey() const {
  vidoduro::Bytes out(32);
  // Passes the buffer size in and receives the written size back.
  std::size_t length = out.size();
  if (EVP_PKEY_get_raw_public_key(key_.get(), out.data(), &length) != 1 || length != 32) {
    throw std::runtime_error("no raw public key");
  }
  return out;
}

vidoduro::Bytes TestSigner::sign(std::string_view body) const {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  vidoduro::Bytes signature(64);
  std::size_t length = signature.size();
  // Ed25519 hashes internally, so the digest stays null and the body is signed in a single call.
  if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
      EVP_DigestSign(context.get(), signature.data(), &length, reinterpret_cast<const unsigned char*>(body.data()),
                     body.size()) != 1) {
    throw std::runtime_error("signing failed");
  }
  return signature;
}

std::string TestSigner::manifest(std::string_view body) const {
  return vidoduro::base64::encode(sign(body)) + "\n" + std::string(body);
}

}  // namespace quayfresh::testing
