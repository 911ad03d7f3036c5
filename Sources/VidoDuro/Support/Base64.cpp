/*
 * Converts between bytes and padded Base64 text with lookup tables built at compile time. Encoding
 * handles three bytes per round through a table of character pairs, then a tail of one or two
 * bytes. Decoding is strict: it returns nullopt for a bad length, a foreign character, misplaced
 * padding or nonzero leftover bits.
 */
#include "VidoDuro/Support/Base64.hpp"

#include <array>

namespace vidoduro::base64 {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Valid values are 0 to 63 and leave the top bit clear, so or-ing several lookups and testing 0x80
// finds one invalid entry among them.
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> makeDecodeTable() {
  std::array<std::uint8_t, 256> table{};
  for (auto& entry : table) entry = kInvalid;
  for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}

constexpr std::array<std::uint8_t, 256> kDecode = makeDecodeTable();

// Two output characters per 12 input bits: halves the lookups of the main encoding loop.
struct PairTable {
  char pairs[4096][2];
};

constexpr PairTable makePairTable() {
  PairTable table{};
  for (int i = 0; i < 4096; ++i) {
    // The upper six bits choose the first character and the lower six the second: index 77 gives 1
    // and 13, hence "BN".
    table.pairs[i][0] = kAlphabet[i >> 6];
    table.pairs[i][1] = kAlphabet[i & 0x3F];
  }
  return table;
}

constexpr PairTable kPairs = makePairTable();

}  // namespace

std::string encode(std::span<const std::uint8_t> bytes) {
  // Sized by rounding up to whole groups, so 4 bytes give 8 characters. Prefilling with "=" means
  // the tail code writes only the data characters.
  std::string out((bytes.size() + 2) / 3 * 4, '=');
  const std::uint8_t* in = bytes.data();
  std::size_t remaining = bytes.size();
  char* dst = out.data();
  while (remaining >= 3) {
    // The bytes of "Man" form 0x4D616E; its halves 0x4D6 and 0x16E look up "TW" and "Fu".
    std::uint32_t group = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    const char* high = kPairs.pairs[group >> 12];
    const char* low = kPairs.pairs[group & 0xFFF];
    dst[0] = high[0];
    dst[1] = high[1];
    dst[2] = low[0];
    dst[3] = low[1];
    in += 3;
    dst += 4;
    remaining -= 3;
  }
  if (remaining == 1) {
    dst[0] = kAlphabet[in[0] >> 2];
    dst[1] = kAlphabet[(in[0] & 0x03) << 4];
  } else if (remaining == 2) {
    dst[0] = kAlphabet[in[0] >> 2];
    dst[1] = kAlphabet[((in[0] & 0x03) << 4) | (in[1] >> 4)];
    dst[2] = kAlphabet[(in[1] & 0x0F) << 2];
  }
  return out;
}

std::optional<Bytes> decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  if (text.empty()) return Bytes{};

  std::size_t padding = 0;
  // The text has at least four characters here, so looking at the second to last is within bounds.
  if (text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;

  Bytes out(text.size() / 4 * 3 - padding);
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  std::uint8_t* dst = out.data();
  // A padded last group is left to the code after the loop, so "=" inside the loop is an error.
  const std::size_t fullGroups = text.size() / 4 - (padding ? 1 : 0);

  for (std::size_t g = 0; g < fullGroups; ++g, in += 4, dst += 3) {
    std::uint32_t a = kDecode[in[0]], b = kDecode[in[1]], c = kDecode[in[2]], d = kDecode[in[3]];
    // Any invalid character (including "=") sets the high bits of the or-ed values.
    if ((a | b | c | d) & 0x80) return std::nullopt;
    std::uint32_t group = (a << 18) | (b << 12) | (c << 6) | d;
    dst[0] = static_cast<std::uint8_t>(group >> 16);
    dst[1] = static_cast<std::uint8_t>(group >> 8);
    dst[2] = static_cast<std::uint8_t>(group);
  }

  // "TQ==" gives 19 and 16, hence the byte 0x4D. "TR==" is refused because its low four bits would
  // be lost, which keeps one text per byte sequence.
  if (padding == 2) {
    std::uint32_t a = kDecode[in[0]], b = kDecode[in[1]];
    if ((a | b) & 0x80) return std::nullopt;
    if (b & 0x0F) return std::nullopt;  // leftover bits must be zero
    dst[0] = static_cast<std::uint8_t>((a << 2) | (b >> 4));
  } else if (padding == 1) {
    std::uint32_t a = kDecode[in[0]], b = kDecode[in[1]], c = kDecode[in[2]];
    if ((a | b | c) & 0x80) return std::nullopt;
    if (c & 0x03) return std::nullopt;  // leftover bits must be zero
    dst[0] = static_cast<std::uint8_t>((a << 2) | (b >> 4));
    dst[1] = static_cast<std::uint8_t>(((b & 0x0F) << 4) | (c >> 2));
  }
  return out;
}

}  // namespace vidoduro::base64
