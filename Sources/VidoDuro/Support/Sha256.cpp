/*
 * Computes SHA-256 digests through OpenSSL's EVP calls, piece by piece or in one go. An
 * incremental object owns one EVP context: update feeds it, finish reads the result and restarts
 * it, so one object can digest several inputs in turn. The static digest functions need no object,
 * and the string_view overloads view the characters as bytes and forward to the span ones.
 */
#include "VidoDuro/Support/Sha256.hpp"

#include <openssl/evp.h>

#include <new>

namespace vidoduro {

struct Sha256::Context {
  EVP_MD_CTX* md = nullptr;
  Context() : md(EVP_MD_CTX_new()) {
    if (md == nullptr) throw std::bad_alloc();
    restart();
  }
  ~Context() { EVP_MD_CTX_free(md); }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  void restart() {
    if (EVP_DigestInit_ex(md, EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
  }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::span<const std::uint8_t> data) {
  // Moving from an object leaves context_ null, so a moved-from object gets a new context here and
  // begins an empty digest.
  if (!context_) context_ = std::make_unique<Context>();
  if (!data.empty() && EVP_DigestUpdate(context_->md, data.data(), data.size()) != 1) {
    throw std::bad_alloc();
  }
}

void Sha256::update(std::string_view data) {
  update(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()),
                                       data.size()));
}

Sha256::Digest Sha256::finish() {
  if (!context_) context_ = std::make_unique<Context>();
  Digest out{};
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(context_->md, out.data(), &size) != 1 || size != out.size()) {
    throw std::bad_alloc();
  }
  // A finalized context takes no more data until it is initialized again.
  context_->restart();
  return out;
}

Sha256::Digest Sha256::digest(std::span<const std::uint8_t> data) {
  Digest out{};
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), out.data(), &size, EVP_sha256(), nullptr) != 1 ||
      size != out.size()) {
    throw std::bad_alloc();
  }
  return out;
}

Sha256::Digest Sha256::digest(std::string_view data) {
  return digest(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()),
                                              data.size()));
}

std::string Sha256::hex(const Digest& digest) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (const std::uint8_t byte : digest) {
    // The high four bits come first: 0xA7 gives 'a', then '7'.
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
  }
  return out;
}

}  // namespace vidoduro
