#include "VidoDuro/Support/Unicode.hpp"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "VidoDuro/Support/Error.hpp"

namespace vidoduro::unicode {
namespace {

// ICU fails only when it runs out of memory or its data is missing; neither is an outcome a caller can
// act on, so both surface as exceptions.
void check(UErrorCode status, const char* operation) {
  if (U_SUCCESS(status)) return;
  if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
  throw Error(std::string("Unicode ") + operation + " failed: " + u_errorName(status));
}

const icu::Normalizer2& nfcNormalizer() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
  check(status, "normalization");
  return *n;
}

const icu::Normalizer2& nfdNormalizer() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
  check(status, "normalization");
  return *n;
}

const icu::Normalizer2& nfkdNormalizer() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFKDInstance(status);
  check(status, "normalization");
  return *n;
}

icu::StringPiece piece(std::string_view text) {
  return icu::StringPiece(text.data(), static_cast<int32_t>(text.size()));
}

// Holds the text ICU is given: the input itself when it is valid UTF-8, else its repaired copy, so that
// ICU never sees ill-formed bytes and reads them exactly as decodeScalar does.
class ValidText {
 public:
  explicit ValidText(std::string_view text) : view_(text) {
    if (!isValidUtf8(text)) {
      repaired_ = toValidUtf8(text);
      view_ = repaired_;
    }
  }
  std::string_view view() const { return view_; }

 private:
  std::string repaired_;
  std::string_view view_;
};

bool isNfc(std::string_view validText) {
  if (isAscii(validText)) return true;
  UErrorCode status = U_ZERO_ERROR;
  const bool normalized = nfcNormalizer().isNormalizedUTF8(piece(validText), status);
  check(status, "normalization");
  return normalized;
}

std::string nfcOfValid(std::string_view validText) {
  std::string out;
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(validText.size()));
  UErrorCode status = U_ZERO_ERROR;
  nfcNormalizer().normalizeUTF8(0, piece(validText), sink, nullptr, status);
  check(status, "normalization");
  return out;
}

int sign(int value) { return (value > 0) - (value < 0); }

// Bytes of valid UTF-8 compare in the order of the scalars they encode (as unsigned bytes, which is
// how char_traits<char> compares), so comparing NFC bytes compares NFC scalars.
int byteCompare(std::string_view a, std::string_view b) { return sign(a.compare(b)); }

icu::UnicodeString withoutNonspacingMarks(const icu::UnicodeString& text) {
  icu::UnicodeString out;
  for (int32_t i = 0; i < text.length();) {
    const UChar32 c = text.char32At(i);
    i += U16_LENGTH(c);
    if (u_charType(c) != U_NON_SPACING_MARK) out.append(c);
  }
  return out;
}

icu::UnicodeString normalized(const icu::Normalizer2& normalizer, const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString out = normalizer.normalize(text, status);
  check(status, "normalization");
  return out;
}

icu::BreakIterator& characterBreaks() {
  // Creating a break iterator loads and parses rules; one per thread is kept and reused.
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> created(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    check(status, "character break iterator");
    return created;
  }();
  return *iterator;
}

// Calls fn(begin, end) for every extended grapheme cluster of `text`, as byte offsets.
template <class Fn>
void forEachGrapheme(std::string_view text, Fn&& fn) {
  if (text.empty()) return;
  if (isAscii(text)) {
    // In ASCII only CR LF forms a cluster of more than one character.
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t n = (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      fn(i, i + n);
      i += n;
    }
    return;
  }
  // ICU's UTF-8 text reads ill-formed bytes as U+FFFD by the same rule as decodeScalar and reports
  // boundaries as byte offsets into `text`, so no repaired copy is needed here.
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UText, decltype(&utext_close)> utext(
      utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status), &utext_close);
  check(status, "text access");
  icu::BreakIterator& breaks = characterBreaks();
  breaks.setText(utext.get(), status);
  check(status, "character break iterator");
  int32_t begin = breaks.first();
  for (int32_t end = breaks.next(); end != icu::BreakIterator::DONE; end = breaks.next()) {
    fn(static_cast<std::size_t>(begin), static_cast<std::size_t>(end));
    begin = end;
  }
}

std::string asciiMapped(std::string_view text, char from, char to, int delta) {
  std::string out(text);
  for (char& c : out) {
    if (c >= from && c <= to) c = static_cast<char>(c + delta);
  }
  return out;
}

}  // namespace

bool isAscii(std::string_view text) noexcept {
  const char* p = text.data();
  std::size_t n = text.size();
  constexpr std::uint64_t highBits = 0x8080808080808080ULL;
  while (n >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if (word & highBits) return false;
    p += 8;
    n -= 8;
  }
  for (; n > 0; --n, ++p) {
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  }
  return true;
}

bool isValidUtf8(std::string_view text) noexcept {
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const DecodedScalar d = decodeScalar(text, i);
    if (!d.wellFormed) return false;
    i += d.length;
  }
  return true;
}

std::string toValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  forEachScalar(text, [&](char32_t scalar) { appendUtf8(out, scalar); });
  return out;
}

void appendUtf8(std::string& out, char32_t scalar) {
  if (!isScalar(scalar)) scalar = replacementCharacter;
  const auto put = [&](unsigned value) { out.push_back(static_cast<char>(value)); };
  if (scalar < 0x80) {
    put(scalar);
  } else if (scalar < 0x800) {
    put(0xC0 | (scalar >> 6));
    put(0x80 | (scalar & 0x3F));
  } else if (scalar < 0x10000) {
    put(0xE0 | (scalar >> 12));
    put(0x80 | ((scalar >> 6) & 0x3F));
    put(0x80 | (scalar & 0x3F));
  } else {
    put(0xF0 | (scalar >> 18));
    put(0x80 | ((scalar >> 12) & 0x3F));
    put(0x80 | ((scalar >> 6) & 0x3F));
    put(0x80 | (scalar & 0x3F));
  }
}

std::string nfc(std::string_view text) {
  if (isAscii(text)) return std::string(text);
  const ValidText valid(text);
  return nfcOfValid(valid.view());
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (isAscii(a) && isAscii(b)) return false;
  return canonicalCompare(a, b) == 0;
}

int canonicalCompare(std::string_view a, std::string_view b) {
  if (isAscii(a) && isAscii(b)) return byteCompare(a, b);
  const ValidText validA(a), validB(b);
  const bool nfcA = isNfc(validA.view()), nfcB = isNfc(validB.view());
  if (nfcA && nfcB) return byteCompare(validA.view(), validB.view());
  const std::string normalizedA = nfcA ? std::string() : nfcOfValid(validA.view());
  const std::string normalizedB = nfcB ? std::string() : nfcOfValid(validB.view());
  return byteCompare(nfcA ? validA.view() : std::string_view(normalizedA),
                     nfcB ? validB.view() : std::string_view(normalizedB));
}

std::size_t graphemeCount(std::string_view text) {
  std::size_t count = 0;
  forEachGrapheme(text, [&](std::size_t, std::size_t) { ++count; });
  return count;
}

std::vector<std::string_view> graphemes(std::string_view text) {
  std::vector<std::string_view> out;
  forEachGrapheme(text, [&](std::size_t begin, std::size_t end) {
    out.push_back(text.substr(begin, end - begin));
  });
  return out;
}

namespace {

using CaseMapping = void (*)(const char*, uint32_t, icu::StringPiece, icu::ByteSink&, icu::Edits*, UErrorCode&);

std::string caseMapped(std::string_view text, CaseMapping map) {
  const ValidText valid(text);
  std::string out;
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(valid.view().size()));
  UErrorCode status = U_ZERO_ERROR;
  map("", 0, piece(valid.view()), sink, nullptr, status);  // "" is the root locale
  check(status, "case mapping");
  return out;
}

}  // namespace

std::string upper(std::string_view text) {
  if (isAscii(text)) return asciiMapped(text, 'a', 'z', 'A' - 'a');
  return caseMapped(text, &icu::CaseMap::utf8ToUpper);
}

std::string lower(std::string_view text) {
  if (isAscii(text)) return asciiMapped(text, 'A', 'Z', 'a' - 'A');
  return caseMapped(text, &icu::CaseMap::utf8ToLower);
}

namespace {

// Width: the <wide> and <narrow> decompositions are exactly the width variants. Only that one step
// is taken (the raw mapping), so halfwidth "ﾡ" becomes the compatibility jamo "ㄱ" and no further.
icu::UnicodeString narrowed(const icu::UnicodeString& source) {
  const icu::Normalizer2& nfkd = nfkdNormalizer();
  icu::UnicodeString out;
  for (int32_t i = 0; i < source.length();) {
    const UChar32 c = source.char32At(i);
    i += U16_LENGTH(c);
    const int32_t type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
    icu::UnicodeString decomposition;
    if ((type == U_DT_WIDE || type == U_DT_NARROW) && nfkd.getRawDecomposition(c, decomposition)) {
      out.append(decomposition);
    } else {
      out.append(c);
    }
  }
  return out;
}

// True when every step of folding leaves `c` as it is and NFC cannot join it with a neighbour:
// it has no canonical decomposition, combines with nothing before it, is a starter and not a
// nonspacing mark, full case folding keeps it, and (when width folds) it is no width variant.
// Most punctuation, symbols and letters of caseless scripts in titles are such scalars.
bool foldsToItself(UChar32 c, WidthFolding width) {
  if (u_getIntPropertyValue(c, UCHAR_NFD_QUICK_CHECK) != UNORM_YES) return false;
  if (u_getIntPropertyValue(c, UCHAR_NFC_QUICK_CHECK) != UNORM_YES) return false;
  if (u_getCombiningClass(c) != 0 || u_charType(c) == U_NON_SPACING_MARK) return false;
  if (u_hasBinaryProperty(c, UCHAR_CHANGES_WHEN_CASEFOLDED)) return false;
  if (width == WidthFolding::fold) {
    const int32_t type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
    if (type == U_DT_WIDE || type == U_DT_NARROW) return false;
  }
  return true;
}

// The fold of a text whose every scalar is ASCII or folds to itself, without the round trip
// through ICU's normalisers; none when some scalar needs them.
std::optional<std::string> foldedDirectly(std::string_view text, WidthFolding width) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char byte = text[i];
    if (static_cast<unsigned char>(byte) < 0x80) {
      out.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + ('a' - 'A')) : byte);
      ++i;
      continue;
    }
    const DecodedScalar d = decodeScalar(text, i);  // ill-formed bytes read as U+FFFD
    if (!foldsToItself(static_cast<UChar32>(d.scalar), width)) return std::nullopt;
    appendUtf8(out, d.scalar);
    i += d.length;
  }
  return out;
}

}  // namespace

std::string fold(std::string_view text, WidthFolding width) {
  if (isAscii(text)) return asciiMapped(text, 'A', 'Z', 'a' - 'A');
  if (std::optional<std::string> direct = foldedDirectly(text, width)) return std::move(*direct);
  const ValidText valid(text);
  icu::UnicodeString source = icu::UnicodeString::fromUTF8(piece(valid.view()));
  if (width == WidthFolding::fold) source = narrowed(source);

  const icu::Normalizer2& nfd = nfdNormalizer();
  icu::UnicodeString folded = withoutNonspacingMarks(normalized(nfd, source));
  folded.foldCase(U_FOLD_CASE_DEFAULT);
  folded = withoutNonspacingMarks(normalized(nfd, folded));
  folded = normalized(nfcNormalizer(), folded);

  std::string out;
  folded.toUTF8String(out);
  return out;
}

// The enumeration is declared in the character database's storage order; these pin that down.
static_assert(static_cast<int>(GeneralCategory::unassigned) == U_UNASSIGNED);
static_assert(static_cast<int>(GeneralCategory::uppercaseLetter) == U_UPPERCASE_LETTER);
static_assert(static_cast<int>(GeneralCategory::nonspacingMark) == U_NON_SPACING_MARK);
static_assert(static_cast<int>(GeneralCategory::spacingMark) == U_COMBINING_SPACING_MARK);
static_assert(static_cast<int>(GeneralCategory::lineSeparator) == U_LINE_SEPARATOR);
static_assert(static_cast<int>(GeneralCategory::control) == U_CONTROL_CHAR);
static_assert(static_cast<int>(GeneralCategory::format) == U_FORMAT_CHAR);
static_assert(static_cast<int>(GeneralCategory::surrogate) == U_SURROGATE);
static_assert(static_cast<int>(GeneralCategory::dashPunctuation) == U_DASH_PUNCTUATION);
static_assert(static_cast<int>(GeneralCategory::otherSymbol) == U_OTHER_SYMBOL);
static_assert(static_cast<int>(GeneralCategory::finalPunctuation) == U_FINAL_PUNCTUATION);
static_assert(static_cast<int>(GeneralCategory::finalPunctuation) + 1 == U_CHAR_CATEGORY_COUNT);

GeneralCategory generalCategory(char32_t codePoint) noexcept {
  if (codePoint > maxScalar) return GeneralCategory::unassigned;
  return static_cast<GeneralCategory>(u_charType(static_cast<UChar32>(codePoint)));
}

bool isFormat(char32_t codePoint) noexcept {
  return codePoint <= maxScalar && u_charType(static_cast<UChar32>(codePoint)) == U_FORMAT_CHAR;
}

bool isWhiteSpace(char32_t codePoint) noexcept {
  return codePoint <= maxScalar && u_isUWhiteSpace(static_cast<UChar32>(codePoint));
}

}  // namespace vidoduro::unicode
