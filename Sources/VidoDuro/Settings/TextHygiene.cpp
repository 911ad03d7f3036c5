#include "VidoDuro/Settings/TextHygiene.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro::TextHygiene {
namespace {

constexpr char32_t zeroWidthNonJoiner = U'\u200C';
constexpr char32_t zeroWidthJoiner = U'\u200D';

constexpr bool isPrintableAscii(unsigned char byte) noexcept {
  return byte >= 0x20 && byte <= 0x7E;
}

constexpr std::size_t noLimit = std::numeric_limits<std::size_t>::max();

// The rule itself, in its order.
bool unwantedByRule(char32_t scalar) noexcept {
  if (scalar < 0x20) return true;                     // C0 controls, tab and line breaks among them
  if (scalar >= 0x7F && scalar <= 0x9F) return true;  // DEL and the C1 controls (U+0085 next line)
  if (scalar < 0xAD) return false;                    // U+00A0 no-break space up to U+00AC
  if (scalar == 0x2028 || scalar == 0x2029) return true;
  // Soft hyphen, Arabic number signs, direction marks and controls, joiners, BOM, tags...
  return scalar <= unicode::maxScalar && u_charType(static_cast<UChar32>(scalar)) == U_FORMAT_CHAR;
}

// The rule's answers for the Basic Multilingual Plane, one bit each (8 KiB), worked out once from
// the character database: titles are mostly BMP text, and a bit test costs far less than the
// lookup.
class BmpUnwanted {
 public:
  BmpUnwanted() noexcept {
    for (char32_t c = 0; c < 0x10000; ++c) {
      if (unwantedByRule(c)) bits_[c >> 6] |= std::uint64_t{1} << (c & 63);
    }
  }
  bool test(char32_t c) const noexcept { return (bits_[c >> 6] >> (c & 63)) & 1; }

 private:
  std::uint64_t bits_[0x10000 / 64] = {};
};

// The number of printable ASCII bytes at the start of text[from...], eight bytes at a time.
std::size_t printableRun(std::string_view text, std::size_t from) noexcept {
  constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  std::size_t i = from;
  while (text.size() - i >= 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    // A byte below 0x20 borrows into its high bit; 0x7F carries into it; 0x80 and up have it set.
    if ((((word - 0x20 * ones) & ~word) | (word + ones) | word) & highs) break;
    i += 8;
  }
  while (i < text.size() && isPrintableAscii(static_cast<unsigned char>(text[i]))) ++i;
  return i - from;
}

// The scalars of `text` for which keep(scalar) holds, in order, cut before the first kept scalar
// that would bring the result above `maxBytes`. One pass: the input is scanned until the first
// scalar that is dropped, ill-formed or over the limit; only then is a result built, starting from
// the bytes before it. Printable ASCII is always kept, so for it the pass is a byte scan.
template <class Keep>
std::string filtered(std::string_view text, Keep keep, std::size_t maxBytes) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t length =
        isPrintableAscii(static_cast<unsigned char>(text[i])) ? printableRun(text, i) : 0;
    if (length == 0) {
      const unicode::DecodedScalar d = unicode::decodeScalar(text, i);
      if (!d.wellFormed || !keep(d.scalar)) break;
      length = d.length;
      if (length > maxBytes - i) return std::string(text.substr(0, i));
    } else if (length > maxBytes - i) {
      return std::string(text.substr(0, maxBytes));  // a cut inside a run of one-byte scalars
    }
    i += length;
  }
  if (i == text.size()) return std::string(text);

  std::string out;
  out.reserve(std::min(text.size(), maxBytes));
  out.append(text.substr(0, i));
  while (i < text.size()) {
    if (isPrintableAscii(static_cast<unsigned char>(text[i]))) {
      const std::size_t run = std::min(printableRun(text, i), maxBytes - out.size());
      if (run == 0) break;
      out.append(text.substr(i, run));
      i += run;
      continue;
    }
    const unicode::DecodedScalar d = unicode::decodeScalar(text, i);
    const std::size_t start = i;
    i += d.length;
    if (!keep(d.scalar)) continue;
    if (unicode::utf8Length(d.scalar) > maxBytes - out.size()) break;
    if (d.wellFormed) {
      out.append(text.substr(start, d.length));
    } else {
      unicode::appendUtf8(out, d.scalar);
    }
  }
  return out;
}

// Function objects rather than function pointers, so that filtered() inlines them.
struct IsWanted {
  bool operator()(char32_t scalar) const noexcept { return !isUnwanted(scalar); }
};

struct IsShown {
  bool operator()(char32_t scalar) const noexcept {
    return !isUnwanted(scalar) || scalar == zeroWidthNonJoiner || scalar == zeroWidthJoiner;
  }
};

struct KeepAll {
  bool operator()(char32_t) const noexcept { return true; }
};

}  // namespace

bool isUnwanted(char32_t scalar) noexcept {
  if (scalar < 0x10000) {
    static const BmpUnwanted table;
    return table.test(scalar);
  }
  return unwantedByRule(scalar);
}

std::string clean(std::string_view text) { return filtered(text, IsWanted{}, noLimit); }

std::string display(std::string_view text) { return filtered(text, IsShown{}, displayLimit); }

std::string limited(std::string_view text) { return filtered(text, IsWanted{}, displayLimit); }

std::string clipped(std::string_view text, std::int64_t maxBytes) {
  const std::size_t limit = maxBytes <= 0 ? 0 : static_cast<std::size_t>(maxBytes);
  return filtered(text, KeepAll{}, limit);
}

bool isClean(std::string_view text) noexcept {
  std::size_t i = 0;
  while (i < text.size()) {
    if (isPrintableAscii(static_cast<unsigned char>(text[i]))) {
      i += printableRun(text, i);
      continue;
    }
    const unicode::DecodedScalar d = unicode::decodeScalar(text, i);
    if (!d.wellFormed || isUnwanted(d.scalar)) return false;
    i += d.length;
  }
  return true;
}

}  // namespace vidoduro::TextHygiene
