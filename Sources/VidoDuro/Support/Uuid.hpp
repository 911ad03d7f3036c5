#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vidoduro {

// A 16-byte universally unique identifier: the identity of tiles, tabs, tab sets, docks, shelves.
// Written as 36-character hyphenated upper-case hexadecimal text ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")
// and read in either case. A default-constructed Uuid is the nil UUID (all zero bytes).
//
// Ordering compares the bytes from first to last, which is also the order of the upper-case texts.
struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  bool operator==(const Uuid&) const = default;
  auto operator<=>(const Uuid&) const = default;

  // A fresh random (version 4) UUID from the kernel's random source. Throws vidoduro::Error only if
  // the kernel refuses to give random bytes, which does not happen on a working system.
  static Uuid random();

  // The UUID a text names: exactly 36 characters, groups of 8-4-4-4-12 hexadecimal digits (either case)
  // separated by "-". Anything else (braces, missing hyphens, spaces, other lengths) is nothing.
  static std::optional<Uuid> parse(std::string_view text);

  // The 16 bytes in order, unchanged (no version or variant bits are touched).
  static Uuid fromBytes(std::span<const std::uint8_t, 16> bytes);

  // A deterministic name-based UUID: the first 16 bytes of the SHA-256 digest of `name`, with the
  // version nibble set to 8 (byte 6 = (byte 6 & 0x0F) | 0x80) and the RFC 9562 variant
  // (byte 8 = (byte 8 & 0x3F) | 0x80). The same name always gives the same UUID; callers that derive
  // identities for entries of a document build the name bytes themselves (namespace, lengths, texts).
  static Uuid nameBased(std::span<const std::uint8_t> name);
  static Uuid nameBased(std::string_view name);

  // The 36-character upper-case text.
  std::string text() const;
  static constexpr std::size_t textLength = 36;
  // The same text into a caller's buffer, without allocating.
  void writeText(std::span<char, textLength> out) const noexcept;

  bool isNil() const { return *this == Uuid{}; }
};

// Prints text(); lets test frameworks and logs show a Uuid.
std::ostream& operator<<(std::ostream& out, const Uuid& uuid);

}  // namespace vidoduro

template <>
struct std::hash<vidoduro::Uuid> {
  std::size_t operator()(const vidoduro::Uuid& uuid) const noexcept {
    // The bytes are already well mixed for random and name-based UUIDs; fold both halves so that
    // hand-made identities differing only in their last bytes still spread.
    std::uint64_t high = 0, low = 0;
    for (int i = 0; i < 8; ++i) high = (high << 8) | uuid.bytes[i];
    for (int i = 8; i < 16; ++i) low = (low << 8) | uuid.bytes[i];
    std::uint64_t mixed = high ^ (low + 0x9E3779B97F4A7C15ULL + (high << 6) + (high >> 2));
    mixed ^= mixed >> 33;
    mixed *= 0xFF51AFD7ED558CCDULL;
    mixed ^= mixed >> 33;
    return static_cast<std::size_t>(mixed);
  }
};
