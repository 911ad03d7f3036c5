/*
 * Makes, reads and prints 16-byte identifiers. Random ones are filled from the kernel and
 * name-based ones from a SHA-256 digest, and both then have bits of bytes 6 and 8 overwritten,
 * while parsed and copied bytes are kept as given. Reading and writing go through the same table
 * of digit offsets, so a text that was written parses back to the same bytes.
 */
#include "VidoDuro/Support/Uuid.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>

#include "VidoDuro/Support/Error.hpp"
#include "VidoDuro/Support/Sha256.hpp"

namespace vidoduro {

namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";

// Where each byte's two hex digits start in the 36-character text.
constexpr std::uint8_t kDigitOffsets[16] = {0,  2,  4,  6,  9,  11, 14, 16,
                                            19, 21, 24, 26, 28, 30, 32, 34};

// getrandom may return fewer bytes than asked for, so the loop goes on from where the last call
// stopped. A call interrupted by a signal is repeated; another error throws and leaves the buffer
// partly filled.
void fillRandom(std::uint8_t* out, std::size_t count) {
  std::size_t filled = 0;
  while (filled < count) {
    ssize_t got = ::getrandom(out + filled, count - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw Error(std::string("could not read random bytes: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
}

}  // namespace

Uuid Uuid::random() {
  Uuid uuid;
  fillRandom(uuid.bytes.data(), uuid.bytes.size());
  // Only the version nibble and the top two bits of byte 8 are replaced: 0xAB in byte 6 becomes
  // 0x4B, and 0xFF in byte 8 becomes 0xBF.
  uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0F) | 0x40);
  uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3F) | 0x80);
  return uuid;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
  // Settings documents hold thousands of identities, so this is a straight table walk.
  static constexpr auto hex = [] {
    std::array<std::int8_t, 256> table{};
    // Zero is a valid digit value, so characters that are not digits need -1 to stand apart.
    table.fill(-1);
    for (int c = 0; c < 10; ++c) table['0' + c] = static_cast<std::int8_t>(c);
    for (int c = 0; c < 6; ++c) {
      table['a' + c] = static_cast<std::int8_t>(10 + c);
      table['A' + c] = static_cast<std::int8_t>(10 + c);
    }
    return table;
  }();
  // The length is tested first because the hyphen checks and the digit offsets, which reach index
  // 35, index without bounds checks.
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' ||
      text[23] != '-') {
    return std::nullopt;
  }
  Uuid uuid;
  int bad = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    const int high = hex[static_cast<unsigned char>(text[kDigitOffsets[i]])];
    const int low = hex[static_cast<unsigned char>(text[kDigitOffsets[i] + 1])];
    // Valid digits are 0 to 15, so the sign bit gets set only by a -1 from the table; one test
    // after the loop then covers all 32 digits.
    bad |= high | low;
    uuid.bytes[i] = static_cast<std::uint8_t>((high << 4) | (low & 0xF));
  }
  if (bad < 0) return std::nullopt;
  return uuid;
}

Uuid Uuid::fromBytes(std::span<const std::uint8_t, 16> bytes) {
  Uuid uuid;
  std::memcpy(uuid.bytes.data(), bytes.data(), 16);
  return uuid;
}

Uuid Uuid::nameBased(std::span<const std::uint8_t> name) {
  const Sha256::Digest digest = Sha256::digest(name);
  Uuid uuid;
  // The digest has 32 bytes; the second half is dropped.
  std::memcpy(uuid.bytes.data(), digest.data(), 16);
  uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0F) | 0x80);
  uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3F) | 0x80);
  return uuid;
}

Uuid Uuid::nameBased(std::string_view name) {
  return nameBased(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(name.data()),
                                                 name.size()));
}

void Uuid::writeText(std::span<char, textLength> out) const noexcept {
  // Both digits of a byte at once: tiles are written by the thousand, each with its identity.
  static constexpr auto pairs = [] {
    std::array<char, 512> table{};
    for (std::size_t b = 0; b < 256; ++b) {
      // Byte 0xE6 (230) has its digits at 460 ('E') and 461 ('6').
      table[2 * b] = kUpperHex[b >> 4];
      table[2 * b + 1] = kUpperHex[b & 0x0F];
    }
    return table;
  }();
  out[8] = out[13] = out[18] = out[23] = '-';
  for (std::size_t i = 0; i < 16; ++i)
    std::memcpy(&out[kDigitOffsets[i]], &pairs[2 * std::size_t{bytes[i]}], 2);
}

std::string Uuid::text() const {
  std::string out(textLength, '-');
  writeText(std::span<char, textLength>(out.data(), textLength));
  return out;
}

std::ostream& operator<<(std::ostream& out, const Uuid& uuid) { return out << uuid.text(); }

}  // namespace vidoduro
