#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>

#include "VidoDuro/Support/JsonCoding.hpp"

// The shared coding of the protocol's messages: an enumeration with payloads held as a
// std::variant of one small struct per case. Each case struct declares
//   static constexpr std::string_view name = "<case name>";
//   static constexpr auto fields() { return std::tuple{messagecases::field("pid", &Case::pid), ...}; }
// and the message is an object with the one key `name` whose value is an object holding each
// field under its key. A case whose payload needs its own form declares
//   static json::Value encodePayload(const Case&);  static Case decodePayload(const json::Decoder&);
// instead of `fields`.
namespace vidoduro::messagecases {

template <class C, class T>
struct Field {
  std::string_view key;
  T C::*member;
};

template <class C, class T>
constexpr Field<C, T> field(std::string_view key, T C::*member) {
  return Field<C, T>{key, member};
}

template <class C>
concept CustomPayload = requires(const C& c, const json::Decoder& in) {
  { C::encodePayload(c) } -> std::same_as<json::Value>;
  { C::decodePayload(in) } -> std::same_as<C>;
};

template <class C>
json::Value encodePayload(const C& value) {
  if constexpr (CustomPayload<C>) {
    return C::encodePayload(value);
  } else {
    json::Value payload = json::Value::object();
    std::apply([&](const auto&... f) { (payload.set(f.key, json::encode(value.*(f.member))), ...); }, C::fields());
    return payload;
  }
}

// Every field is required; keys the case does not know are ignored.
template <class C>
C decodePayload(const json::Decoder& payload) {
  if (payload.kind() != json::Decoder::Kind::object) payload.typeMismatch("an object");
  if constexpr (CustomPayload<C>) {
    return C::decodePayload(payload);
  } else {
    C value{};
    std::apply(
        [&](const auto&... f) {
          ((value.*(f.member) = payload.required<std::remove_cvref_t<decltype(value.*(f.member))>>(f.key)), ...);
        },
        C::fields());
    return value;
  }
}

template <class Variant>
struct Cases;

template <class... C>
struct Cases<std::variant<C...>> {
  using Variant = std::variant<C...>;
  static constexpr std::array<std::string_view, sizeof...(C)> names{C::name...};

  static json::Value encode(const Variant& value) {
    return std::visit(
        [](const auto& c) { return json::encodeCase(std::remove_cvref_t<decltype(c)>::name, encodePayload(c)); },
        value);
  }

  // Throws DecodingError: not exactly one case key, a payload that is not an object, a missing
  // or unreadable field.
  static Variant decode(const json::Decoder& in) {
    const json::CaseKey key = json::decodeCaseKey(in, names);
    using Decode = Variant (*)(const json::Decoder&);
    static constexpr Decode table[] = {&decodeAs<C>...};
    return table[key.index](key.payload);
  }

  static std::string_view name(const Variant& value) { return names[value.index()]; }

 private:
  template <class Case>
  static Variant decodeAs(const json::Decoder& payload) {
    return Variant(std::in_place_type<Case>, decodePayload<Case>(payload));
  }
};

}  // namespace vidoduro::messagecases
