/*
 * Turns the bytes of a strings file into a table of keys and values. parse() picks the encoding
 * from the byte-order mark, brings the text to UTF-8, validates it, and runs a single-pass parser
 * over it. An error at any stage rejects the whole file, so callers never get a partial table.
 */
#include "Platform/Bundle/StringsFile.hpp"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <system_error>

#include "Platform/Bundle/BoundedFile.hpp"

namespace platform::StringsFile {

namespace {

// Expects a scalar up to 0x10FFFF that is no surrogate; the callers check this. U+00E9 takes the
// two-byte form: 0xC0 | 3 and 0x80 | 0x29, giving C3 A9.
void appendUtf8(std::string& out, char32_t scalar) {
  if (scalar < 0x80) {
    out.push_back(static_cast<char>(scalar));
  } else if (scalar < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (scalar >> 6)));
    out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
  } else if (scalar < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (scalar >> 12)));
    out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (scalar >> 18)));
    out.push_back(static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
  }
}

bool isSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// UTF-16 with a byte-order mark, to UTF-8; nothing on odd length or unpaired surrogates.
std::optional<std::string> fromUtf16(std::string_view bytes, bool bigEndian) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::string out;
  auto unitAt = [&](std::size_t index) -> char32_t {
    const auto first = static_cast<std::uint8_t>(bytes[index]);
    const auto second = static_cast<std::uint8_t>(bytes[index + 1]);
    return bigEndian ? static_cast<char32_t>(first << 8 | second)
                     : static_cast<char32_t>(second << 8 | first);
  };
  // Starts at 2 to pass over the byte-order mark, which parse() has already recognized.
  for (std::size_t index = 2; index < bytes.size(); index += 2) {
    char32_t unit = unitAt(index);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (index + 2 >= bytes.size()) return std::nullopt;
      const char32_t low = unitAt(index + 2);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      // Skips the low half; the loop's own step then moves past the pair.
      index += 2;
    } else if (isSurrogate(unit)) {
      return std::nullopt;
    }
    appendUtf8(out, unit);
  }
  return out;
}

bool isValidUtf8(std::string_view text) {
  std::size_t index = 0;
  while (index < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[index]);
    std::size_t length = 0;
    char32_t scalar = 0;
    if (lead < 0x80) {
      ++index;
      continue;
    }
    // Leads C0 and C1 are left out because they could only encode ASCII in two bytes. They fall
    // through to the refusal below, as do stray continuation bytes and leads above F4.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      scalar = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      scalar = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      scalar = lead & 0x07;
    } else {
      return false;
    }
    // Must precede the loop, which reads the continuation bytes without a bounds check.
    if (index + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[index + k]);
      if ((next & 0xC0) != 0x80) return false;
      scalar = scalar << 6 | (next & 0x3F);
    }
    // Catches what the lead byte alone cannot: E0 80 80 decodes to 0, an overlong form; F4 90 80
    // 80 gives 0x110000, past the last code point; ED A0 80 gives the surrogate D800.
    if ((length == 3 && scalar < 0x800) ||
        (length == 4 && (scalar < 0x10000 || scalar > 0x10FFFF)) || isSurrogate(scalar)) {
      return false;
    }
    index += length;
  }
  return true;
}

// Moves one cursor, at_, forward through the text. After a failed step the cursor may stand
// anywhere, so the parse must be abandoned, not resumed.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // Reads entries of the form key = value; or just key; with space and comments allowed between
  // the parts.
  std::optional<Table> table() {
    Table entries;
    while (true) {
      if (!skipSpaceAndComments()) return std::nullopt;
      // The end of the text is accepted only here, between entries; inside an entry it is an
      // error.
      if (atEnd()) return entries;
      std::optional<std::string> key = token();
      if (!key) return std::nullopt;
      // The atEnd() test also protects the peek() that follows.
      if (!skipSpaceAndComments() || atEnd()) return std::nullopt;
      std::string value;
      if (peek() == '=') {
        ++at_;
        if (!skipSpaceAndComments()) return std::nullopt;
        std::optional<std::string> text = token();
        if (!text) return std::nullopt;
        value = std::move(*text);
        if (!skipSpaceAndComments() || atEnd()) return std::nullopt;
      } else {
        // A key without a value stands for itself. It is copied, since the key is still needed
        // below.
        value = *key;
      }
      if (peek() != ';') return std::nullopt;
      ++at_;
      // A repeated key takes the value of its last entry.
      entries.insert_or_assign(std::move(*key), std::move(value));
    }
  }

 private:
  bool atEnd() const { return at_ >= text_.size(); }
  // Has no bounds check: callers must rule out atEnd() first.
  char peek() const { return text_[at_]; }

  // False on a comment left open.
  bool skipSpaceAndComments() {
    while (!atEnd()) {
      const char c = peek();
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++at_;
      } else if (text_.substr(at_, 2) == "//") {
        const std::size_t end = text_.find('\n', at_);
        at_ = end == std::string_view::npos ? text_.size() : end + 1;
      } else if (text_.substr(at_, 2) == "/*") {
        const std::size_t end = text_.find("*/", at_ + 2);
        if (end == std::string_view::npos) return false;
        at_ = end + 2;
      } else {
        return true;
      }
    }
    return true;
  }

  static bool isBareCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '$' || c == ':' || c == '/' || c == '-';
  }

  std::optional<std::string> token() {
    if (atEnd()) return std::nullopt;
    if (peek() == '"') return quoted();
    const std::size_t start = at_;
    // A slash may be part of a bare word, so "a/b" is one token, but a slash that opens a comment
    // ends it: "a//b" yields "a".
    while (!atEnd() && isBareCharacter(peek()) && text_.substr(at_, 2) != "//" &&
           text_.substr(at_, 2) != "/*")
      ++at_;
    // A bare token needs at least one character; an empty string has to be written with quotes.
    if (at_ == start) return std::nullopt;
    return std::string(text_.substr(start, at_ - start));
  }

  // Demands exactly `count` digits, each shifting the value by four bits: "00e9" gives 0xE9.
  std::optional<unsigned> hexDigits(int count) {
    unsigned value = 0;
    for (int k = 0; k < count; ++k) {
      if (atEnd()) return std::nullopt;
      const char c = peek();
      unsigned digit = 0;
      if (c >= '0' && c <= '9') {
        digit = static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<unsigned>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
      value = value << 4 | digit;
      ++at_;
    }
    return value;
  }

  // After the backslash and the "u" or "U": four hex digits, a high surrogate needing its low half.
  bool unicodeEscape(std::string& out) {
    std::optional<unsigned> unit = hexDigits(4);
    if (!unit) return false;
    char32_t scalar = *unit;
    if (scalar >= 0xD800 && scalar <= 0xDBFF) {
      // The low half must follow at once as an escape of its own, so \UD83D\UDE00 becomes the
      // single character U+1F600.
      if (text_.substr(at_, 2) != "\\U" && text_.substr(at_, 2) != "\\u") return false;
      at_ += 2;
      std::optional<unsigned> low = hexDigits(4);
      if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
      scalar = 0x10000 + ((scalar - 0xD800) << 10) + (*low - 0xDC00);
    } else if (isSurrogate(scalar)) {
      return false;
    }
    // parse() looks for NUL before escapes are decoded, so an escaped one has to be refused here;
    // the octal case below does the same.
    if (scalar == 0) return false;
    appendUtf8(out, scalar);
    return true;
  }

  // Called with the cursor on the opening quote. Other bytes are copied singly, which keeps UTF-8
  // sequences whole: their bytes are all 0x80 or above and cannot be mistaken for a quote or
  // backslash. Line breaks inside the quotes are kept.
  std::optional<std::string> quoted() {
    ++at_;  // the opening quote
    std::string out;
    while (true) {
      if (atEnd()) return std::nullopt;
      const char c = peek();
      ++at_;
      if (c == '"') return out;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (atEnd()) return std::nullopt;
      const char escaped = peek();
      ++at_;
      switch (escaped) {
        case 'n':
          out.push_back('\n');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 'a':
          out.push_back('\a');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'v':
          out.push_back('\v');
          break;
        case 'u':
        case 'U':
          if (!unicodeEscape(out)) return std::nullopt;
          break;
        default:
          if (escaped >= '0' && escaped <= '7') {
            unsigned value = static_cast<unsigned>(escaped - '0');
            // Takes at most two more octal digits. \351 goes 3, 29, 233, and is stored as code
            // point U+00E9 in two UTF-8 bytes.
            for (int k = 0; k < 2 && !atEnd() && peek() >= '0' && peek() <= '7'; ++k) {
              value = value << 3 | static_cast<unsigned>(peek() - '0');
              ++at_;
            }
            if (value == 0) return std::nullopt;
            appendUtf8(out, static_cast<char32_t>(value));
          } else {
            // \" \\ \' and any other character stand for themselves.
            out.push_back(escaped);
          }
      }
    }
  }

  // Only a view: the text must outlive the parser.
  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<Table> parse(std::string_view bytes) {
  // Tested here too, because parse() can be called with bytes that did not come through read().
  if (bytes.size() > maxFileBytes) return std::nullopt;
  std::string text;
  if (bytes.size() >= 2 && static_cast<std::uint8_t>(bytes[0]) == 0xFF &&
      static_cast<std::uint8_t>(bytes[1]) == 0xFE) {
    std::optional<std::string> converted = fromUtf16(bytes, false);
    if (!converted) return std::nullopt;
    text = std::move(*converted);
  } else if (bytes.size() >= 2 && static_cast<std::uint8_t>(bytes[0]) == 0xFE &&
             static_cast<std::uint8_t>(bytes[1]) == 0xFF) {
    std::optional<std::string> converted = fromUtf16(bytes, true);
    if (!converted) return std::nullopt;
    text = std::move(*converted);
  } else {
    // Left in place, the mark would begin the first token, where it is no bare character, and the
    // parse would fail.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    text.assign(bytes);
  }
  // NUL never belongs in a text table; refusing it keeps keys and values C-safe.
  if (!isValidUtf8(text) || text.find('\0') != std::string::npos) return std::nullopt;
  return Parser(text).table();
}

std::optional<Table> read(const std::filesystem::path& file) {
  const auto bytes = readBoundedFile(file, maxFileBytes);
  if (!bytes) return std::nullopt;
  return parse(*bytes);
}

}  // namespace platform::StringsFile
