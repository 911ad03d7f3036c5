#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vidoduro::json {

// A JSON value built by encoders and written by `json::Writer`.
//
// Objects keep their keys in insertion order; the writer sorts them when its options say so.
// Numbers keep the C++ type they came from: signed and unsigned 64-bit integers, doubles and
// floats (a float is written in its own shortest form, so 0.1f is written "0.1").
class Value {
 public:
  enum class Kind { null, boolean, signedInteger, unsignedInteger, floatNumber, doubleNumber, string, array, object };

  struct Float {
    float value;
    bool operator==(const Float&) const = default;
  };
  using Array = std::vector<Value>;
  using Member = std::pair<std::string, Value>;
  using Object = std::vector<Member>;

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
  Value(std::string s) noexcept : storage_(std::move(s)) {}
  Value(std::string_view s) : storage_(std::string(s)) {}
  Value(const char* s) : storage_(std::string(s)) {}
  Value(Array a) noexcept : storage_(std::move(a)) {}
  Value(Object o) noexcept : storage_(std::move(o)) {}

  static Value array() { return Value(Array{}); }
  static Value object() { return Value(Object{}); }

  Kind kind() const noexcept { return static_cast<Kind>(storage_.index()); }
  bool isNull() const noexcept { return kind() == Kind::null; }
  bool isObject() const noexcept { return kind() == Kind::object; }
  bool isArray() const noexcept { return kind() == Kind::array; }
  bool isNumber() const noexcept {
    const Kind k = kind();
    return k == Kind::signedInteger || k == Kind::unsignedInteger || k == Kind::floatNumber || k == Kind::doubleNumber;
  }

  // Accessors; each requires the matching kind (checked with an exception).
  bool asBool() const;
  std::int64_t asInt64() const;
  std::uint64_t asUInt64() const;
  double asDouble() const;  // any number kind
  const std::string& asString() const;
  const Array& asArray() const;
  Array& asArray();
  const Object& asObject() const;
  Object& asObject();

  // Object building. `set` replaces the value of an existing key, else appends.
  Value& set(std::string_view key, Value value);
  // Leaves the key out when the optional is empty.
  template <class T>
  Value& setIfPresent(std::string_view key, const std::optional<T>& value);
  // The value of a key of an object, or nullptr (also for non-objects).
  const Value* find(std::string_view key) const noexcept;
  // Array building.
  Value& push(Value value);

  bool operator==(const Value&) const = default;

 private:
  std::variant<std::monostate, bool, std::int64_t, std::uint64_t, Float, double, std::string, Array, Object>
      storage_;
};

}  // namespace vidoduro::json
