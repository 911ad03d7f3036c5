#pragma once

// Unicode text operations on UTF-8 text.
//
// All text is UTF-8 in std::string / std::string_view. Text from outside is refused at the boundary when
// it is not valid UTF-8, so ill-formed input should not reach these functions; when it does, every
// function reads it the same way: each maximal ill-formed subsequence (the longest prefix of a valid
// sequence that cannot be completed, or else one byte) is read as U+FFFD REPLACEMENT CHARACTER. This is
// the practice the Unicode Standard recommends and the one ICU follows, so the hand-written decoder below
// and the ICU-backed operations always agree on what the text says. Functions that return text return
// valid UTF-8.
//
// Every function may be called from any thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vidoduro::unicode {

inline constexpr char32_t replacementCharacter = U'\uFFFD';
inline constexpr char32_t maxScalar = U'\U0010FFFF';

// True for the code points that UTF-8 can carry: U+0000 to U+10FFFF without the surrogates.
constexpr bool isScalar(char32_t value) noexcept {
  return value <= maxScalar && (value < 0xD800 || value > 0xDFFF);
}

// ---- UTF-8 decoding and encoding (no ICU needed; inline so that hot loops stay inline) ----

// One step of decoding: the scalar read (U+FFFD for an ill-formed subsequence), the number of bytes it
// took (at least 1), and whether those bytes were well formed.
struct DecodedScalar {
  char32_t scalar;
  std::size_t length;
  bool wellFormed;
};

// Decodes the scalar that starts at byte `offset` of `text`; `offset` must be below text.size().
inline DecodedScalar decodeScalar(std::string_view text, std::size_t offset) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(offset);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t trailing;
  char32_t value;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the next trailing byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    trailing = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trailing = 2;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;        // no overlong forms
    else if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trailing = 3;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;        // no overlong forms
    else if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return {replacementCharacter, 1, false};
  }
  std::size_t length = 1;
  for (std::size_t k = 0; k < trailing; ++k) {
    if (offset + length >= text.size()) return {replacementCharacter, length, false};
    const unsigned char next = byte(offset + length);
    if (next < low || next > high) return {replacementCharacter, length, false};
    value = (value << 6) | (next & 0x3F);
    ++length;
    low = 0x80;
    high = 0xBF;
  }
  return {value, length, true};
}

// Calls fn(char32_t) for every scalar of `text`, in order, ill-formed subsequences as U+FFFD.
template <class Fn>
void forEachScalar(std::string_view text, Fn&& fn) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      fn(static_cast<char32_t>(b));
      ++i;
      continue;
    }
    const DecodedScalar d = decodeScalar(text, i);
    fn(d.scalar);
    i += d.length;
  }
}

// True when every byte is below 0x80.
bool isAscii(std::string_view text) noexcept;

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool isValidUtf8(std::string_view text) noexcept;

// `text` with each ill-formed subsequence replaced by U+FFFD; a copy of `text` when it is valid.
std::string toValidUtf8(std::string_view text);

// Bytes UTF-8 needs for `scalar`: 1 below U+0080, 2 below U+0800, 3 below U+10000, else 4. A value
// that is not a scalar (a surrogate, above U+10FFFF) counts as the 3 bytes of the U+FFFD written for it.
constexpr std::size_t utf8Length(char32_t scalar) noexcept {
  if (scalar < 0x80) return 1;
  if (scalar < 0x800) return 2;
  if (scalar < 0x10000 || !isScalar(scalar)) return 3;
  return 4;
}

// Appends the UTF-8 form of `scalar`; a value that is not a scalar appends U+FFFD.
void appendUtf8(std::string& out, char32_t scalar);

// ---- Canonical equivalence and order ----

// The NFC form of `text`.
std::string nfc(std::string_view text);

// True when `a` and `b` are canonically equivalent (their NFC forms are equal).
bool canonicallyEqual(std::string_view a, std::string_view b);

// Compares the scalars of the NFC forms of `a` and `b` one by one; a shorter text that is a prefix of
// the longer one comes first. Answers a negative number, 0 or a positive number. ASCII texts compare by
// their bytes.
int canonicalCompare(std::string_view a, std::string_view b);

// Strict weak order by canonicalCompare; transparent, so maps keyed by it can be searched with a
// string_view. Canonically equivalent keys are the same key. Keys that are ASCII or already in NFC
// compare without allocating; others are normalised on each comparison.
struct CanonicalLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return canonicalCompare(a, b) < 0; }
};

template <class V>
using CanonicalMap = std::map<std::string, V, CanonicalLess>;

// ---- Characters as a reader perceives them (extended grapheme clusters) ----

std::size_t graphemeCount(std::string_view text);

// The extended grapheme clusters of `text` in order, as views into `text` (so `text` must outlive them).
std::vector<std::string_view> graphemes(std::string_view text);

// ---- Case mapping and folding (no locale: the root locale's rules) ----

// Full upper-case mapping ("ß" becomes "SS").
std::string upper(std::string_view text);
// Full lower-case mapping.
std::string lower(std::string_view text);

// Folding that makes texts equal when they differ only in case, in diacritics or in width, with no
// locale, for matching what a user types against names. In order:
//  1. width: every character whose compatibility decomposition is of type <wide> or <narrow> (the
//     fullwidth ASCII forms, the ideographic space, halfwidth katakana and hangul, ...) is replaced by
//     that one-step decomposition, so "Ａ" becomes "A" and "ｶ" becomes "カ"; no other compatibility
//     mapping is applied ("ﬁ" is left to case folding, "²" stays);
//  2. diacritics: NFD, then every nonspacing mark (general category Mn) is removed;
//  3. case: full case folding (default mappings, so "ß" becomes "ss"), then NFD and the removal of
//     nonspacing marks again for marks the folding brought in ("İ" folds to "i" plus a dot above);
//  4. the result is put in NFC.
// ASCII text is only lower-cased. fold(fold(x)) == fold(x).
//
// With WidthFolding::keep step 1 is left out: "Ａ" folds to "ａ", never to "a", while case and
// diacritics fold as above. Searches that match only case and accents use it.
enum class WidthFolding { fold, keep };
std::string fold(std::string_view text, WidthFolding width = WidthFolding::fold);

// ---- Character properties ----

// Unicode general categories. The order is fixed: it is the storage order of the character database
// that answers generalCategory.
enum class GeneralCategory : std::uint8_t {
  unassigned,            // Cn
  uppercaseLetter,       // Lu
  lowercaseLetter,       // Ll
  titlecaseLetter,       // Lt
  modifierLetter,        // Lm
  otherLetter,           // Lo
  nonspacingMark,        // Mn
  enclosingMark,         // Me
  spacingMark,           // Mc
  decimalNumber,         // Nd
  letterNumber,          // Nl
  otherNumber,           // No
  spaceSeparator,        // Zs
  lineSeparator,         // Zl
  paragraphSeparator,    // Zp
  control,               // Cc
  format,                // Cf
  privateUse,            // Co
  surrogate,             // Cs
  dashPunctuation,       // Pd
  openPunctuation,       // Ps
  closePunctuation,      // Pe
  connectorPunctuation,  // Pc
  otherPunctuation,      // Po
  mathSymbol,            // Sm
  currencySymbol,        // Sc
  modifierSymbol,        // Sk
  otherSymbol,           // So
  initialPunctuation,    // Pi
  finalPunctuation,      // Pf
};

// The general category of a code point; unassigned for values above U+10FFFF.
GeneralCategory generalCategory(char32_t codePoint) noexcept;

// True when the general category of `codePoint` is Format (Cf).
bool isFormat(char32_t codePoint) noexcept;

// True when `codePoint` has the White_Space property: the space and tab, the line breaks (U+000A to
// U+000D, U+0085, U+2028, U+2029), the no-break and other spaces of category Zs.
bool isWhiteSpace(char32_t codePoint) noexcept;

}  // namespace vidoduro::unicode
