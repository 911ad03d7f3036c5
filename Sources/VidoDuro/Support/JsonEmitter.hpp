#pragma once

// The JSON text writer shared by `json::write` (a whole tree) and `json::Stream` (members given one
// by one): one implementation of escaping, numbers, indentation, key order and error paths, so both
// give the same bytes for the same document. Internal to the JSON layer.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "VidoDuro/Support/CodingPath.hpp"
#include "VidoDuro/Support/DecodingError.hpp"
#include "VidoDuro/Support/JsonValue.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro::json::detail {

// 0: copy as is; 1: escape as \uXXXX; 2: a byte of a multi-byte sequence (copied once the text is
// known to be well-formed UTF-8); other: the letter after the backslash.
inline constexpr char highByte = 2;
constexpr std::array<char, 256> makeEscapeTable(bool slash) {
  std::array<char, 256> table{};
  for (int c = 0x80; c < 0x100; ++c) table[c] = highByte;
  if (slash) table['/'] = '/';
  for (int c = 0; c < 0x20; ++c) table[c] = 1;
  table['"'] = '"';
  table['\\'] = '\\';
  table['\b'] = 'b';
  table['\f'] = 'f';
  table['\n'] = 'n';
  table['\r'] = 'r';
  table['\t'] = 't';
  return table;
}
inline constexpr auto escapeTable = makeEscapeTable(false);
inline constexpr auto escapeSlashTable = makeEscapeTable(true);

// The order in which to write `n` members whose keys `keyAt(i)` gives: by their UTF-8 bytes
// (std::string_view's operator< compares char_traits<char>, which orders by unsigned bytes), and
// stable, since a reader takes the first of repeated keys, so they keep their order and the sorted
// text means what the value does. `order` has room for n indices. Small objects sort in place
// without a buffer.
template <class KeyAt>
void sortedOrder(std::uint32_t* order, std::size_t n, const KeyAt& keyAt) {
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
  const auto before = [&](std::uint32_t a, std::uint32_t b) { return keyAt(a) < keyAt(b); };
  if (n <= 32) {
    for (std::size_t i = 1; i < n; ++i)
      for (std::size_t j = i; j > 0 && before(order[j], order[j - 1]); --j)
        std::swap(order[j], order[j - 1]);
  } else {
    std::stable_sort(order, order + n, before);
  }
}

class Emitter {
 public:
  Emitter(std::string& out, const WriterOptions& options)
      : out_(out),
        length_(out.size()),
        options_(options),
        escapes_(options.escapeSlashes ? escapeSlashTable : escapeTable) {}
  ~Emitter() { out_.resize(length_); }
  Emitter(const Emitter&) = delete;
  Emitter& operator=(const Emitter&) = delete;

  const WriterOptions& options() const noexcept { return options_; }

  void value(const Value& v, int depth) {
    switch (v.kind()) {
      case Value::Kind::null:
        put("null", 4);
        break;
      case Value::Kind::boolean:
        if (v.asBool())
          put("true", 4);
        else
          put("false", 5);
        break;
      case Value::Kind::signedInteger:
        integer(v.asInt64());
        break;
      case Value::Kind::unsignedInteger:
        integer(v.asUInt64());
        break;
      case Value::Kind::floatNumber:
        floating(static_cast<float>(v.asDouble()));
        break;
      case Value::Kind::doubleNumber:
        floating(v.asDouble());
        break;
      case Value::Kind::string:
        string(v.stringView());
        break;
      case Value::Kind::array:
        array(v.asArray(), depth);
        break;
      case Value::Kind::object:
        object(v.asObject(), depth);
        break;
    }
  }

  void string(std::string_view s) {
    // Text that never passed a reader (a file name in another encoding, say) may hold ill-formed
    // UTF-8: it is written with U+FFFD for each ill-formed subsequence, so the output always reads
    // back. ASCII text is never checked; other text once, from its first byte above 0x7F.
    const std::size_t start = length_;
    if (quoted(s)) return;
    length_ = start;
    quoted(unicode::toValidUtf8(s));
  }

  // Containers, a member or an element at a time. A container at `depth` opens, then each of its
  // members starts (separator, indentation, key) and ends, then it closes; an empty one is written
  // whole by `empty`.
  void open(char bracket) { put(bracket); }
  void empty(char open, char close) {
    char* at = reserve(2);
    at[0] = open;
    at[1] = close;
    length_ += 2;
  }
  void beginMember(bool first, int depth, std::string_view key) {
    if (!first) put(',');
    if (options_.pretty) newline(depth + 1);
    string(key);
    if (options_.pretty)
      put(" : ", 3);
    else
      put(':');
    path_.push_back({key, 0, true});
  }
  void beginElement(bool first, int depth, std::size_t index) {
    if (!first) put(',');
    if (options_.pretty) newline(depth + 1);
    path_.push_back({{}, index, false});
  }
  void end() { path_.pop_back(); }
  void close(char bracket, int depth) {
    if (options_.pretty) newline(depth);
    put(bracket);
  }

 private:
  template <class I>
  void integer(I i) {
    char* at = reserve(24);
    length_ = static_cast<std::size_t>(std::to_chars(at, at + 24, i).ptr - out_.data());
  }

  template <class F>
  void floating(F f) {
    if (!std::isfinite(f)) {
      throw EncodingError("cannot write a non-finite number (" +
                          std::string(std::isnan(f) ? "NaN" : "infinity") + ") at " +
                          (path_.empty() ? std::string("the top level") : pathText(currentPath())));
    }
    // Shortest round-trip form; to_chars writes an integral value without a fraction.
    char* at = reserve(40);
    length_ = static_cast<std::size_t>(std::to_chars(at, at + 40, f).ptr - out_.data());
  }

  // Writes `s` quoted and escaped; false, with the output to be cut back, when `s` is not
  // well-formed UTF-8.
  bool quoted(std::string_view s) {
    // Room for the text as it is and both quotes; each escape asks for its extra room.
    char* at = reserve(s.size() + 2);
    *at++ = '"';
    bool checked = false;
    const char* const stop = s.data() + s.size();
    for (const char* p = s.data(); p != stop; ++p) {
      const char ch = *p;
      const auto c = static_cast<unsigned char>(ch);
      const char e = escapes_[c];
      if (e == 0) {
        *at++ = ch;
        continue;
      }
      if (e == highByte) {
        if (!checked) {
          if (!unicode::isValidUtf8(std::string_view(p, static_cast<std::size_t>(stop - p))))
            return false;
          checked = true;
        }
        *at++ = ch;
        continue;
      }
      length_ = static_cast<std::size_t>(at - out_.data());
      // The rest of the text still needs its place after the escape grows the output.
      const std::size_t rest = static_cast<std::size_t>(stop - p);
      at = reserve(rest + 6 + 1);
      if (e == 1) {
        static constexpr char hex[] = "0123456789abcdef";
        const char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        std::memcpy(at, u, 6);
        at += 6;
      } else {
        *at++ = '\\';
        *at++ = e;
      }
    }
    *at++ = '"';
    length_ = static_cast<std::size_t>(at - out_.data());
    return true;
  }

  void newline(int depth) {
    const std::size_t n = static_cast<std::size_t>(depth) * 2;
    char* at = reserve(n + 1);
    *at = '\n';
    std::memset(at + 1, ' ', n);
    length_ += n + 1;
  }

  // A pointer to room for at least n more bytes at the end of the output.
  char* reserve(std::size_t n) {
    if (length_ + n > out_.size()) out_.resize(std::max(out_.size() * 2, length_ + n + 256));
    return out_.data() + length_;
  }
  void put(const char* text, std::size_t n) {
    std::memcpy(reserve(n), text, n);
    length_ += n;
  }
  void put(char c) {
    *reserve(1) = c;
    ++length_;
  }

  void array(const Value::Array& a, int depth) {
    if (a.empty()) return empty('[', ']');
    open('[');
    for (std::size_t i = 0; i < a.size(); ++i) {
      beginElement(i == 0, depth, i);
      value(a[i], depth + 1);
      end();
    }
    close(']', depth);
  }

  void member(const Value::Member& m, bool first, int depth) {
    beginMember(first, depth, m.first);
    value(m.second, depth + 1);
    end();
  }

  void object(const Value::Object& o, int depth) {
    if (o.empty()) return empty('{', '}');
    open('{');
    const bool inOrder = !options_.sortedKeys ||
                         std::is_sorted(o.begin(), o.end(), [](const auto& a, const auto& b) {
                           return a.first < b.first;
                         });
    if (inOrder) {
      for (std::size_t i = 0; i < o.size(); ++i) member(o[i], i == 0, depth);
    } else {
      constexpr std::size_t small = 32;
      std::uint32_t stackOrder[small];
      std::vector<std::uint32_t> heapOrder;
      std::uint32_t* order = stackOrder;
      if (o.size() > small) {
        heapOrder.resize(o.size());
        order = heapOrder.data();
      }
      sortedOrder(order, o.size(),
                  [&](std::uint32_t i) -> const std::string& { return o[i].first; });
      for (std::size_t i = 0; i < o.size(); ++i) member(o[order[i]], i == 0, depth);
    }
    close('}', depth);
  }

  // Where the writer is, kept cheaply; turned into a CodingPath only for an error message. A key
  // is borrowed from the member being written, which outlives its step.
  struct Step {
    std::string_view key;
    std::size_t index;
    bool isKey;
  };
  CodingPath currentPath() const {
    CodingPath path;
    for (const auto& step : path_) {
      if (step.isKey)
        path.emplace_back(step.key);
      else
        path.emplace_back(step.index);
    }
    return path;
  }

  std::string& out_;
  std::size_t length_;  // bytes written; out_ is kept larger and cut to this at the end
  const WriterOptions& options_;
  const std::array<char, 256>& escapes_;
  std::vector<Step> path_;
};

}  // namespace vidoduro::json::detail
