#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vidoduro {

// SHA-256 over OpenSSL's EVP interface: one digest for every content name and identity that the
// core derives from bytes (kept-copy names, icon asset IDs, name-based UUIDs, executable digests).
//
// The incremental form takes data in pieces and is finished once; the static forms digest one
// buffer. The only failure is the library being unable to allocate its context, reported as
// std::bad_alloc.
class Sha256 {
 public:
  using Digest = std::array<std::uint8_t, 32>;

  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;

  void update(std::span<const std::uint8_t> data);
  void update(std::string_view data);
  // The digest of everything given so far; the object starts over afterwards.
  Digest finish();

  static Digest digest(std::span<const std::uint8_t> data);
  static Digest digest(std::string_view data);

  // 64 lower-case hexadecimal digits, each byte as "%02x".
  static std::string hex(const Digest& digest);
  static std::string hexDigest(std::span<const std::uint8_t> data) { return hex(digest(data)); }
  static std::string hexDigest(std::string_view data) { return hex(digest(data)); }

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

}  // namespace vidoduro
