/*
 * Builds a libplist tree from a JSON value and serializes it as XML or binary property-list bytes
 * for tests to parse. node converts recursively, and write owns the finished tree and copies the
 * library's buffer into a string.
 */
#pragma once

#include <plist/plist.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "VidoDuro/Support/JsonValue.hpp"

// Property-list fixtures written by libplist's own writers from one JSON description: objects
// become dictionaries, arrays arrays, texts strings, booleans booleans, signed integers integers
// and doubles reals.
namespace vidoduro::plisttest {

enum class Format { xml, binary };

inline plist_t node(const json::Value& value) {
  switch (value.kind()) {
    case json::Value::Kind::boolean:
      return plist_new_bool(value.asBool() ? 1 : 0);
    case json::Value::Kind::signedInteger:
      // The cast keeps the bits, so -7 is passed as 2^64 - 7.
      return plist_new_uint(static_cast<std::uint64_t>(value.asInt64()));
    case json::Value::Kind::unsignedInteger:
      return plist_new_uint(value.asUInt64());
    case json::Value::Kind::floatNumber:
    case json::Value::Kind::doubleNumber:
      return plist_new_real(value.asDouble());
    case json::Value::Kind::string:
      // The library takes a C string, so a text with an embedded NUL ends there.
      return plist_new_string(value.asString().c_str());
    case json::Value::Kind::array: {
      plist_t array = plist_new_array();
      // The container takes ownership of each appended node, so freeing the root frees the whole
      // tree.
      for (const json::Value& element : value.asArray())
        plist_array_append_item(array, node(element));
      return array;
    }
    case json::Value::Kind::object: {
      plist_t dict = plist_new_dict();
      for (const auto& [key, member] : value.asObject())
        plist_dict_set_item(dict, key.c_str(), node(member));
      return dict;
    }
    // Null ends up here and becomes an empty string.
    default:
      return plist_new_string("");
  }
}

// The bytes of the description in the format.
inline std::string write(const json::Value& description, Format format) {
  std::unique_ptr<void, decltype(&plist_free)> root(node(description), &plist_free);
  char* raw = nullptr;
  std::uint32_t length = 0;
  if (format == Format::xml) {
    plist_to_xml(root.get(), &raw, &length);
  } else {
    plist_to_bin(root.get(), &raw, &length);
  }
  // Copies by length, because binary output may contain zero bytes.
  std::string bytes(raw, length);
  if (format == Format::xml) {
    plist_to_xml_free(raw);
  } else {
    plist_to_bin_free(raw);
  }
  return bytes;
}

inline std::string_view name(Format format) { return format == Format::xml ? "XML" : "binary"; }

}  // namespace vidoduro::plisttest
