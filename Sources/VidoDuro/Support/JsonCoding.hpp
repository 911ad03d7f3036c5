#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "VidoDuro/Support/Bytes.hpp"
#include "VidoDuro/Support/CaseNames.hpp"
#include "VidoDuro/Support/Geometry.hpp"
#include "VidoDuro/Support/JsonDecoder.hpp"
#include "VidoDuro/Support/JsonValue.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"
#include "VidoDuro/Support/Uuid.hpp"

// How each type reads and writes its JSON form.
//
// A value type gets both directions by declaring
//   static T decode(const json::Decoder& in);   // throws DecodingError with in's path
//   json::Value encode() const;                  // throws EncodingError on non-finite numbers
// Built-in specialisations cover bool, integers, float, double, std::string, Bytes (Base64),
// std::vector<T>, std::optional<T> and every enumeration with CaseNames (by case name);
// Uuid (36-character text, read in either case) and Point, Size, Rect ([x, y], [w, h] and
// [[x, y], [w, h]]).
namespace vidoduro::json {

template <class T>
struct Coding {
  static T decode(const Decoder& in) { return T::decode(in); }
  static Value encode(const T& value) { return value.encode(); }
};

template <>
struct Coding<bool> {
  static bool decode(const Decoder& in) { return in.boolValue(); }
  static Value encode(bool value) { return Value(value); }
};

template <class I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
struct Coding<I> {
  static I decode(const Decoder& in) { return in.integerValue<I>(); }
  static Value encode(I value) {
    if constexpr (std::is_signed_v<I>) return Value(static_cast<long long>(value));
    else return Value(static_cast<unsigned long long>(value));
  }
};

template <>
struct Coding<double> {
  static double decode(const Decoder& in) { return in.doubleValue(); }
  static Value encode(double value) { return Value(value); }
};

template <>
struct Coding<float> {
  static float decode(const Decoder& in) { return in.floatValue(); }
  static Value encode(float value) { return Value(value); }
};

template <>
struct Coding<std::string> {
  static std::string decode(const Decoder& in) { return in.stringValue(); }
  static std::string_view text(const std::string& value) { return value; }
  static Value encode(const std::string& value) { return Value(text(value)); }
};

// Binary data: standard Base64 with padding, strict.
template <>
struct Coding<Bytes> {
  static Bytes decode(const Decoder& in);
  static Value encode(const Bytes& value);
};

template <>
struct Coding<Uuid> {
  static Uuid decode(const Decoder& in);
  static Value encode(const Uuid& value);
};

template <>
struct Coding<Point> {
  static Point decode(const Decoder& in);
  static Value encode(const Point& value);
};

template <>
struct Coding<Size> {
  static Size decode(const Decoder& in);
  static Value encode(const Size& value);
};

template <>
struct Coding<Rect> {
  static Rect decode(const Decoder& in);
  static Value encode(const Rect& value);
};

// Any JSON value as it stands, number kinds kept: a signed integer stays int64, one above the
// signed range uint64, any other number a double; objects keep their members in document order.
// Depth is bounded by the document's own nesting limit.
template <>
struct Coding<Value> {
  static Value decode(const Decoder& in);
  static Value encode(const Value& value) { return value; }
};

template <class T>
struct Coding<std::vector<T>> {
  static std::vector<T> decode(const Decoder& in) {
    std::vector<T> out;
    out.reserve(in.count());
    in.forEachElement([&](const Decoder& element) { out.push_back(Coding<T>::decode(element)); });
    return out;
  }
  static Value encode(const std::vector<T>& values) {
    Value::Array out;
    out.reserve(values.size());
    for (const auto& v : values) out.push_back(Coding<T>::encode(v));
    return Value(std::move(out));
  }
};

template <class T>
struct Coding<std::optional<T>> {
  static std::optional<T> decode(const Decoder& in) {
    if (in.isNull()) return std::nullopt;
    return Coding<T>::decode(in);
  }
  static Value encode(const std::optional<T>& value) { return value ? Coding<T>::encode(*value) : Value(); }
};

// Enumerations without payload: by case name. A text that names no case fails the read.
template <NamedCases E>
struct Coding<E> {
  static E decode(const Decoder& in) {
    const std::string_view text = in.stringView();
    if (auto value = fromName<E>(text)) return *value;
    in.dataCorrupted("cannot initialize " + std::string(CaseNames<E>::typeName) + " from invalid value \"" +
                     std::string(text) + "\"");
  }
  static std::string_view text(E value) { return caseName(value); }
  static Value encode(E value) { return Value(text(value)); }
};

template <class T>
Value encode(const T& value) {
  return Coding<std::remove_cvref_t<T>>::encode(value);
}

template <class T>
Value& Value::setIfPresent(std::string_view key, const std::optional<T>& value) {
  if (value) set(key, Coding<T>::encode(*value));
  return *this;
}

template <class T>
Value& Value::appendIfPresent(std::string_view key, const std::optional<T>& value) {
  if (!value) return *this;
  // Types whose form is a text give it without a Value to move.
  if constexpr (requires { Coding<T>::text(*value); })
    return appendText(key, Coding<T>::text(*value));
  else
    return append(key, Coding<T>::encode(*value));
}

// Parses `bytes` and decodes the top-level value as a T.
template <class T>
T decode(std::string_view bytes, const Context* context = nullptr) {
  const Document document = Document::parse(bytes);
  return document.root(context).template decode<T>();
}

// Encodes and writes a value in one of the named forms.
template <class T>
std::string encodeToString(const T& value, const WriterOptions& options = WriterOptions::protocol) {
  return write(encode(value), options);
}

// ---- enumerations with payloads: an object with exactly one key naming the case, whose value
// is an object of the labelled values ("_0" for an unlabelled one, {} for none).

struct CaseKey {
  std::size_t index;  // position of the case in the names given
  Decoder payload;    // the case's object; borrows the decoder it came from
};

inline constexpr std::string_view invalidCaseKeysMessage = "Invalid number of keys found, expected one.";

// Reads the case key of `in`: keys that name no case are ignored; no case key, or more than one,
// fails with typeMismatch and the text "Invalid number of keys found, expected one.". A payload that
// is not an object (null included) fails with typeMismatch at the payload's path.
CaseKey decodeCaseKey(const Decoder& in, std::span<const std::string_view> caseNames);
CaseKey decodeCaseKey(Decoder&&, std::span<const std::string_view>) = delete;

// {"<caseName>": payload}
Value encodeCase(std::string_view caseName, Value payload = Value::object());

}  // namespace vidoduro::json
