#pragma once

#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>

#include "VidoDuro/Support/Bytes.hpp"

namespace quayfresh::testing {

// A fresh Ed25519 key pair made for one test, signing manifests the way the update host does.
class TestSigner {
 public:
  TestSigner();
  vidoduro::Bytes publicKey() const;
  vidoduro::Bytes sign(std::string_view body) const;
  // Base64 of the signature, a line feed, then the body.
  std::string manifest(std::string_view body) const;

 private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

inline std::string_view text(const vidoduro::Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
inline vidoduro::Bytes bytes(std::string_view text) { return vidoduro::Bytes(text.begin(), text.end()); }

}  // namespace quayfresh::testing
