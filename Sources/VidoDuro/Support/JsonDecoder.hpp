#pragma once

#include <any>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VidoDuro/Support/CodingPath.hpp"
#include "VidoDuro/Support/DecodingError.hpp"

namespace vidoduro::json {

// Deepest nesting of arrays and objects a document may have; deeper input is refused cleanly.
inline constexpr std::size_t maxNestingDepth = 128;

class Decoder;

// Values a whole decode shares, looked up by text key (for instance a read's decode ledger under
// "Pelmora.decodeLedger"). A context may extend a parent context; lookups fall through to it.
// The caller owns the context and keeps it alive while decoders that see it are in use.
class Context {
 public:
  Context() = default;
  explicit Context(const Context* parent) : parent_(parent) {}

  void set(std::string key, std::any value);
  // The value under `key`, here or in a parent; nullptr when absent.
  const std::any* find(std::string_view key) const;
  // The value under `key` when it holds a T; nullptr when absent or of another type.
  template <class T>
  const T* get(std::string_view key) const {
    const std::any* value = find(key);
    return value ? std::any_cast<T>(value) : nullptr;
  }

 private:
  const Context* parent_ = nullptr;
  std::vector<std::pair<std::string, std::any>> entries_;
};

// A parsed JSON document. Parsing validates UTF-8 and the nesting depth; one parser per thread
// is reused, and every document owns its own tree, so documents are independent of each other.
class Document {
 public:
  // Throws DecodingError (dataCorrupted) when the bytes are not valid JSON, not valid UTF-8 or
  // nest deeper than maxNestingDepth. One leading UTF-8 byte order mark is skipped.
  static Document parse(std::string_view bytes);

  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  ~Document();

  // The decoder of the top-level value. It and every decoder made from it borrow this document.
  Decoder root(const Context* context = nullptr) const;

  struct Impl;

 private:
  struct Deleter {
    void operator()(Impl* impl) const noexcept;
  };
  explicit Document(std::unique_ptr<Impl, Deleter> impl);
  std::unique_ptr<Impl, Deleter> impl_;
};

template <class T>
struct Coding;  // defined in JsonCoding.hpp

// A view of one value inside a Document, with its coding path and decoding context.
//
// Decoders are cheap values that borrow their document and the decoder they were made from
// (for the coding path): use them while both live, as a decode function does. Functions that
// hand out a child decoder are refused on temporaries so a child never outlives its parent.
//
// Typed reads are strict: no bool/number mixing, integers must fit their width and sign (an
// integral number written with a fraction, like 3.0, counts as that integer), a double accepts
// any number, null or a missing key is "absent" for optionals and a failure for required values.
// Every failure throws DecodingError with this decoder's coding path.
class Decoder {
 public:
  enum class Kind { null, boolean, signedInteger, unsignedInteger, number, string, array, object };

  Kind kind() const noexcept;
  bool isNull() const noexcept { return kind() == Kind::null; }
  static std::string_view kindName(Kind kind) noexcept;

  // Where this value is, from the document's top.
  CodingPath codingPath() const;
  std::string pathText() const;

  const Context* context() const noexcept { return context_; }
  template <class T>
  const T* contextValue(std::string_view key) const {
    return context_ ? context_->get<T>(key) : nullptr;
  }
  Decoder withContext(const Context* context) const& {
    Decoder copy = *this;
    copy.context_ = context;
    return copy;
  }
  Decoder withContext(const Context*) const&& = delete;

  // ---- objects (each throws typeMismatch when this is not an object)
  // The key is present, even with null.
  bool contains(std::string_view key) const {
    Decoder member;
    return mayHold(key) && findMember(key, member);
  }
  // The key is present and not null.
  bool hasValue(std::string_view key) const {
    Decoder member;
    return mayHold(key) && findMember(key, member) && !member.isNull();
  }
  std::vector<std::string_view> keys() const;  // in document order
  // The member's decoder; throws keyNotFound when absent and valueNotFound when null.
  Decoder nested(std::string_view key) const&;
  Decoder nested(std::string_view) const&& = delete;
  // The member's decoder, or nothing when the key is absent or null.
  std::optional<Decoder> nestedIfPresent(std::string_view key) const& {
    if (!mayHold(key)) return std::nullopt;
    Decoder member;
    if (!findMember(key, member) || member.isNull()) return std::nullopt;
    return member;
  }
  std::optional<Decoder> nestedIfPresent(std::string_view) const&& = delete;
  // Calls f(std::string_view key, const Decoder& value) for each member in document order.
  template <class F>
  void forEachMember(F&& f) const {
    forEachMemberImpl(&f, [](void* fn, std::string_view key, const Decoder& value) {
      (*static_cast<F*>(fn))(key, value);
    });
  }

  // ---- arrays (each throws typeMismatch when this is not an array)
  std::size_t count() const;
  // Calls f(const Decoder& element) for each element in order.
  template <class F>
  void forEachElement(F&& f) const {
    forEachElementImpl(&f,
                       [](void* fn, const Decoder& element) { (*static_cast<F*>(fn))(element); });
  }

  // ---- scalars of this value
  bool boolValue() const;
  std::int64_t int64Value() const;
  std::uint64_t uint64Value() const;
  double doubleValue() const;
  float floatValue() const;
  std::string_view stringView() const;  // borrowed from the document
  std::string stringValue() const { return std::string(stringView()); }
  template <class I>
  I integerValue() const;

  // ---- typed reads through Coding<T>
  template <class T>
  T decode() const {
    return Coding<T>::decode(*this);
  }
  template <class T>
  T required(std::string_view key) const {
    return withMember(key, [](const Decoder& member) { return member.decode<T>(); });
  }
  // Absent or null: nothing. Present but unreadable: throws.
  template <class T>
  [[gnu::always_inline]] std::optional<T> optional(std::string_view key) const {
    std::optional<T> out;
    visitMember(key, [&](const Decoder& member) {
      if (!member.isNull()) out.emplace(member.decode<T>());
    });
    return out;
  }
  // Absent, null or unreadable (any DecodingError): nothing. For attributes that only shape
  // presentation, where an unreadable value means the default.
  template <class T>
  [[gnu::always_inline]] std::optional<T> lenient(std::string_view key) const {
    std::optional<T> out;
    visitMember(key, [&](const Decoder& member) {
      if (member.isNull()) return;
      try {
        out.emplace(member.decode<T>());
      } catch (const DecodingError&) {
      }
    });
    return out;
  }

  // The same two reads into a record's own member, which keeps what it held when the key is
  // absent or null (or, read leniently, unreadable): nothing is built to be moved there after.
  template <class T>
  [[gnu::always_inline]] void optional(std::string_view key, std::optional<T>& into) const {
    visitMember(key, [&](const Decoder& member) {
      if (!member.isNull()) member.decodeInto(into);
    });
  }
  template <class T>
  [[gnu::always_inline]] void lenient(std::string_view key, std::optional<T>& into) const {
    visitMember(key, [&](const Decoder& member) {
      if (member.isNull()) return;
      try {
        member.decodeInto(into);
      } catch (const DecodingError&) {
      }
    });
  }

  // ---- failures at this decoder's path
  [[noreturn]] void fail(DecodingError::Kind kind, std::string description) const;
  [[noreturn]] void dataCorrupted(std::string description) const;
  [[noreturn]] void typeMismatch(std::string_view expected) const;

 private:
  friend class Document;
  using MemberFn = void (*)(void*, std::string_view, const Decoder&);
  using ElementFn = void (*)(void*, const Decoder&);

  Decoder() = default;
  // Points this decoder at another value (a dom::element): what it knew of the old value's keys is
  // forgotten.
  void repoint(const void* element) noexcept {
    std::memcpy(element_, element, sizeof element_);
    std::atomic_ref<std::uint64_t>(keySignature_).store(0, std::memory_order_relaxed);
  }
  // One of 63 bits for a key, from its length and its first and last bytes (0 for the empty key):
  // the keys of one object seldom agree on all three, so a key the object lacks seldom finds its
  // bit set. Optional and lenient reads of absent keys are most of the lookups of a document: they
  // and this test are inlined into their callers, so that a literal key's bit is known when the
  // program is compiled and an absent key costs a load and a bit test.
  static constexpr unsigned keyBit(std::string_view key) noexcept {
    const std::size_t length = key.size();
    const std::uint32_t first = length ? static_cast<unsigned char>(key[0]) : 0;
    const std::uint32_t last = length ? static_cast<unsigned char>(key[length - 1]) : 0;
    const std::uint32_t mixed =
        (static_cast<std::uint32_t>(length) << 16 ^ first << 8 ^ last) * 0x9E3779B1u;
    return static_cast<unsigned>((std::uint64_t{mixed} * 63) >> 32);
  }
  static constexpr std::uint64_t signatureTaken = std::uint64_t{1} << 63;
  // False when this object's signature is taken and shows it lacks `key`; true otherwise. A taken
  // signature means this is an object, so the refusal needs no kind check.
  [[gnu::always_inline]] bool mayHold(std::string_view key) const noexcept {
    const std::uint64_t signature =
        std::atomic_ref<std::uint64_t>(keySignature_).load(std::memory_order_relaxed);
    return signature == 0 || (signature & std::uint64_t{1} << keyBit(key)) != 0;
  }
  void forEachMemberImpl(void* fn, MemberFn call) const;
  void forEachElementImpl(void* fn, ElementFn call) const;
  // Finds `key`; calls visit with the member decoder, or does nothing when the key is absent.
  bool findMember(std::string_view key, Decoder& out) const;
  [[noreturn]] void keyNotFound(std::string_view key) const;

  template <class F>
  auto withMember(std::string_view key, F&& f) const {
    Decoder member;
    if (!mayHold(key) || !findMember(key, member)) keyNotFound(key);
    if (member.isNull())
      member.fail(DecodingError::Kind::valueNotFound, "expected a value but found null");
    return f(member);
  }
  // Decodes this value into `into`; a text is built in place from the document's bytes.
  template <class T>
  void decodeInto(std::optional<T>& into) const {
    if constexpr (std::is_same_v<T, std::string>)
      into.emplace(stringView());
    else
      into.emplace(decode<T>());
  }
  template <class F>
  [[gnu::always_inline]] void visitMember(std::string_view key, F&& f) const {
    if (!mayHold(key)) return;
    Decoder member;
    if (findMember(key, member)) f(member);
  }

  // The simdjson element, held opaquely so its header stays out of ours.
  alignas(void*) unsigned char element_[16] = {};
  const Decoder* parent_ = nullptr;
  std::string_view key_;     // borrowed from the document; empty with index_ >= 0
  std::int64_t index_ = -1;  // list index, or -1 for an object member or the root
  bool isRoot_ = true;
  const Context* context_ = nullptr;
  // Of an object: one bit per key it holds (keyBit), so that a lookup of a key it
  // lacks is settled without walking its members, and the top bit once taken. Taken on the first
  // lookup; 0 until then. Written through std::atomic_ref: a const decoder may be shared.
  mutable std::uint64_t keySignature_ = 0;
};

template <class I>
I Decoder::integerValue() const {
  static_assert(std::is_integral_v<I> && !std::is_same_v<I, bool>);
  if constexpr (std::is_signed_v<I>) {
    const std::int64_t v = int64Value();
    if (v < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
        v > static_cast<std::int64_t>(std::numeric_limits<I>::max())) {
      dataCorrupted("number " + std::to_string(v) + " does not fit in " +
                    std::to_string(sizeof(I) * 8) + "-bit signed integer");
    }
    return static_cast<I>(v);
  } else {
    const std::uint64_t v = uint64Value();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
      dataCorrupted("number " + std::to_string(v) + " does not fit in " +
                    std::to_string(sizeof(I) * 8) + "-bit unsigned integer");
    }
    return static_cast<I>(v);
  }
}

}  // namespace vidoduro::json
