/*
 * Gives checked access to the variant inside a Value and builds objects and arrays in it. The
 * typed accessors ask the variant for the alternative they need and end in an exception when it
 * holds another, while `find` answers nullptr instead. The builders first turn a null value into
 * an empty object or array, then go through the same checked accessors, so building on a value of
 * another kind throws and leaves it as it was.
 */
#include "VidoDuro/Support/JsonValue.hpp"

#include <memory>
#include <stdexcept>
#include <tuple>

namespace vidoduro::json {

namespace {
// Being noreturn lets the accessors end in this call without a return statement.
[[noreturn]] void wrongKind(const char* wanted) {
  throw std::logic_error(std::string("json::Value is not ") + wanted);
}
}  // namespace

bool Value::asBool() const {
  if (const auto* b = std::get_if<bool>(&storage_)) return *b;
  wrongKind("a boolean");
}

std::int64_t Value::asInt64() const {
  if (const auto* i = std::get_if<std::int64_t>(&storage_)) return *i;
  wrongKind("a signed integer");
}

std::uint64_t Value::asUInt64() const {
  if (const auto* u = std::get_if<std::uint64_t>(&storage_)) return *u;
  wrongKind("an unsigned integer");
}

double Value::asDouble() const {
  switch (kind()) {
    case Kind::doubleNumber: return std::get<double>(storage_);
    // Widening a float to double is exact, so the emitter's cast back to float recovers the same
    // value and its short form.
    case Kind::floatNumber: return std::get<Float>(storage_).value;
    // Integers beyond 2^53 may round: 9007199254740993 becomes 9007199254740992.
    case Kind::signedInteger: return static_cast<double>(std::get<std::int64_t>(storage_));
    case Kind::unsignedInteger: return static_cast<double>(std::get<std::uint64_t>(storage_));
    default: wrongKind("a number");
  }
}

const std::string& Value::InlineText::string() const {
  const std::string* made = made_.load(std::memory_order_acquire);
  if (made) return *made;
  auto fresh = std::make_unique<const std::string>(view());
  // Another thread may have made it first: keep theirs.
  if (made_.compare_exchange_strong(made, fresh.get(), std::memory_order_acq_rel,
                                    std::memory_order_acquire))
    return *fresh.release();
  return *made;
}

const std::string& Value::asString() const {
  if (const auto* t = std::get_if<InlineText>(&storage_)) return t->string();
  if (const auto* s = std::get_if<std::string>(&storage_)) return *s;
  wrongKind("a string");
}

std::string_view Value::stringView() const {
  if (const auto* t = std::get_if<InlineText>(&storage_)) return t->view();
  if (const auto* s = std::get_if<std::string>(&storage_)) return *s;
  wrongKind("a string");
}

const Value::Array& Value::asArray() const {
  if (const auto* a = std::get_if<Array>(&storage_)) return *a;
  wrongKind("an array");
}

Value::Array& Value::asArray() {
  if (auto* a = std::get_if<Array>(&storage_)) return *a;
  wrongKind("an array");
}

const Value::Object& Value::asObject() const {
  if (const auto* o = std::get_if<Object>(&storage_)) return *o;
  wrongKind("an object");
}

Value::Object& Value::asObject() {
  if (auto* o = std::get_if<Object>(&storage_)) return *o;
  wrongKind("an object");
}

// Scans from the front, so with repeated keys only the first is replaced.
Value& Value::set(std::string_view key, Value value) {
  if (isNull()) storage_ = Object{};
  auto& object = asObject();
  for (auto& member : object) {
    if (member.first == key) {
      member.second = std::move(value);
      return *this;
    }
  }
  object.emplace_back(std::string(key), std::move(value));
  return *this;
}

Value& Value::append(std::string_view key, Value value) {
  if (isNull()) storage_ = Object{};
  asObject().emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                          std::forward_as_tuple(std::move(value)));
  return *this;
}

Value& Value::appendText(std::string_view key, std::string_view text) {
  if (isNull()) storage_ = Object{};
  // Builds key and value directly in the vector's storage; a text of 39 bytes stays inline, one of
  // 40 becomes a std::string.
  asObject().emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                          std::forward_as_tuple(text));
  return *this;
}

// A later append can reallocate the members and leave the returned pointer dangling.
const Value* Value::find(std::string_view key) const noexcept {
  const auto* object = std::get_if<Object>(&storage_);
  if (!object) return nullptr;
  for (const auto& member : *object) {
    if (member.first == key) return &member.second;
  }
  return nullptr;
}

Value& Value::push(Value value) {
  if (isNull()) storage_ = Array{};
  asArray().push_back(std::move(value));
  return *this;
}

}  // namespace vidoduro::json
