#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace vidoduro::json {

// A JSON value built by encoders and written by `json::Writer`.
//
// Objects keep their keys in insertion order; the writer sorts them when its options say so.
// Numbers keep the C++ type they came from: signed and unsigned 64-bit integers, doubles and
// floats (a float is written in its own shortest form, so 0.1f is written "0.1").
//
// A text of up to `inlineTextCapacity` bytes (an identifier, a UUID, a case name, most names) is
// kept inside the value itself, so building a tree allocates only for objects, arrays and longer
// texts. `asString()` still returns a `const std::string&`: for an inline text it makes that string
// on the first call and keeps it with the value (safe from several threads); `stringView()` never
// allocates.
class Value {
 public:
  enum class Kind {
    null,
    boolean,
    signedInteger,
    unsignedInteger,
    floatNumber,
    doubleNumber,
    string,
    array,
    object
  };

  struct Float {
    float value;
    bool operator==(const Float&) const = default;
  };
  using Array = std::vector<Value>;
  using Member = std::pair<std::string, Value>;
  using Object = std::vector<Member>;

  static constexpr std::size_t inlineTextCapacity = 39;

  Value() noexcept = default;
  Value(std::nullptr_t) noexcept {}
  Value(bool b) noexcept : storage_(b) {}
  Value(int i) noexcept : storage_(static_cast<std::int64_t>(i)) {}
  Value(long i) noexcept : storage_(static_cast<std::int64_t>(i)) {}
  Value(long long i) noexcept : storage_(static_cast<std::int64_t>(i)) {}
  Value(unsigned i) noexcept : storage_(static_cast<std::uint64_t>(i)) {}
  Value(unsigned long i) noexcept : storage_(static_cast<std::uint64_t>(i)) {}
  Value(unsigned long long i) noexcept : storage_(static_cast<std::uint64_t>(i)) {}
  Value(double d) noexcept : storage_(d) {}
  Value(float f) noexcept : storage_(Float{f}) {}
  Value(std::string s) noexcept {
    if (s.size() <= inlineTextCapacity)
      storage_.emplace<InlineText>(s);
    else
      storage_.emplace<std::string>(std::move(s));
  }
  Value(std::string_view s) {
    if (s.size() <= inlineTextCapacity)
      storage_.emplace<InlineText>(s);
    else
      storage_.emplace<std::string>(s);
  }
  Value(const char* s) : Value(std::string_view(s)) {}
  Value(Array a) noexcept : storage_(std::move(a)) {}
  Value(Object o) noexcept : storage_(std::move(o)) {}

  static Value array() { return Value(Array{}); }
  static Value object() { return Value(Object{}); }
  // An empty object with room for `capacity` members, for encoders that know how many they write.
  static Value object(std::size_t capacity) {
    Object members;
    members.reserve(capacity);
    return Value(std::move(members));
  }

  Kind kind() const noexcept {
    const std::size_t index = storage_.index();
    return index == inlineTextIndex ? Kind::string : static_cast<Kind>(index);
  }
  bool isNull() const noexcept { return kind() == Kind::null; }
  bool isObject() const noexcept { return kind() == Kind::object; }
  bool isArray() const noexcept { return kind() == Kind::array; }
  bool isNumber() const noexcept {
    const Kind k = kind();
    return k == Kind::signedInteger || k == Kind::unsignedInteger || k == Kind::floatNumber ||
           k == Kind::doubleNumber;
  }

  // Accessors; each requires the matching kind (checked with an exception).
  bool asBool() const;
  std::int64_t asInt64() const;
  std::uint64_t asUInt64() const;
  double asDouble() const;  // any number kind
  const std::string& asString() const;
  std::string_view stringView() const;  // valid while the value lives and is not changed
  const Array& asArray() const;
  Array& asArray();
  const Object& asObject() const;
  Object& asObject();

  // Object building. `set` replaces the value of an existing key, else appends.
  Value& set(std::string_view key, Value value);
  // Leaves the key out when the optional is empty.
  template <class T>
  Value& setIfPresent(std::string_view key, const std::optional<T>& value);
  // Appends a member without looking for the key: for encoders that write each key once. (A key
  // appended twice would be written twice.)
  Value& append(std::string_view key, Value value);
  // The same for a text member, made in place.
  Value& appendText(std::string_view key, std::string_view text);
  template <class T>
  Value& appendIfPresent(std::string_view key, const std::optional<T>& value);
  // The value of a key of an object, or nullptr (also for non-objects).
  const Value* find(std::string_view key) const noexcept;
  // Array building.
  Value& push(Value value);

  bool operator==(const Value&) const = default;

 private:
  // A text is held inline exactly when it fits, so each text has one representation and the
  // variant's own comparison compares texts.
  class InlineText {
   public:
    explicit InlineText(std::string_view s) noexcept : size_(static_cast<std::uint8_t>(s.size())) {
      s.copy(bytes_, s.size());
    }
    InlineText(const InlineText& other) noexcept : InlineText(other.view()) {}
    InlineText& operator=(const InlineText& other) noexcept {
      if (this != &other) {
        reset();
        size_ = other.size_;
        other.view().copy(bytes_, size_);
      }
      return *this;
    }
    ~InlineText() { reset(); }

    std::string_view view() const noexcept { return {bytes_, size_}; }
    const std::string& string() const;
    bool operator==(const InlineText& other) const noexcept { return view() == other.view(); }

   private:
    // Never runs alongside a reader (the value is being changed or destroyed), so a plain load
    // suffices and no locked instruction is paid per destroyed text.
    void reset() noexcept {
      if (const std::string* made = made_.load(std::memory_order_relaxed)) {
        delete made;
        made_.store(nullptr, std::memory_order_relaxed);
      }
    }

    mutable std::atomic<const std::string*> made_{nullptr};  // asString()'s string, once asked for
    std::uint8_t size_;
    char bytes_[inlineTextCapacity];
  };
  static constexpr std::size_t inlineTextIndex = 9;

  std::variant<std::monostate, bool, std::int64_t, std::uint64_t, Float, double, std::string, Array,
               Object, InlineText>
      storage_;
  static_assert(
      std::is_same_v<std::variant_alternative_t<inlineTextIndex, decltype(storage_)>, InlineText>);
};

}  // namespace vidoduro::json
