/*
 * Holds the rules for names and values that the file and memory stores share, and turns parsed
 * JSON into values that own their contents. Conversion and the storability check both recurse
 * through lists and objects, so nesting of any kind is covered.
 */
#include "Platform/Preferences/PreferenceValues.hpp"

#include <cmath>

namespace platform {

namespace json = vidoduro::json;

json::Value jsonValue(const json::Decoder& in) {
  switch (in.kind()) {
    case json::Decoder::Kind::null:
      return json::Value();
    case json::Decoder::Kind::boolean:
      return json::Value(in.boolValue());
    // Whole numbers keep their signed or unsigned 64-bit type, since a double would round large
    // ones: 9007199254740993 would become 9007199254740992.
    case json::Decoder::Kind::signedInteger:
      return json::Value(in.int64Value());
    case json::Decoder::Kind::unsignedInteger:
      return json::Value(in.uint64Value());
    case json::Decoder::Kind::number:
      return json::Value(in.doubleValue());
    case json::Decoder::Kind::string:
      return json::Value(in.stringValue());
    case json::Decoder::Kind::array: {
      json::Value out = json::Value::array();
      in.forEachElement([&](const json::Decoder& element) { out.push(jsonValue(element)); });
      return out;
    }
    case json::Decoder::Kind::object: {
      json::Value out = json::Value::object();
      in.forEachMember([&](std::string_view key, const json::Decoder& member) {
        out.set(std::string(key), jsonValue(member));
      });
      return out;
    }
  }
  return json::Value();
}

// The file store builds a path from the name: a "/" would lead into another folder, and a NUL
// would end the path early in a system call.
bool isValidDomainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// JSON has no text for NaN or infinity. One such number refuses the whole value, so a list holding
// 1 and an infinity is not storable.
bool isStorableValue(const json::Value& value) {
  switch (value.kind()) {
    case json::Value::Kind::floatNumber:
    case json::Value::Kind::doubleNumber:
      return std::isfinite(value.asDouble());
    case json::Value::Kind::array:
      for (const json::Value& element : value.asArray()) {
        if (!isStorableValue(element)) return false;
      }
      return true;
    case json::Value::Kind::object:
      for (const auto& [key, member] : value.asObject()) {
        if (!isStorableValue(member)) return false;
      }
      return true;
    default:
      return true;
  }
}

}  // namespace platform
