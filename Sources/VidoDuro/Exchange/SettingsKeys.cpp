// The two import operations that work on the top-level keys of the settings' JSON form.

#include <algorithm>
#include <new>
#include <optional>
#include <stdexcept>

#include "VidoDuro/Exchange/SettingsImport.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/Support/JsonDecoder.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"

namespace vidoduro::SettingsImport {
namespace {

// The document's JSON form as parsed values, as a reader of its bytes sees it (numbers in the
// kinds the bytes give). Throws when it does not encode or parse, or is no object.
json::Value parsedForm(const DockSettings& settings) {
  // Writing and parsing back gives both compared documents the same number kinds, which values
  // straight from encode() need not have.
  const std::string bytes = json::write(settings.encode());
  const json::Document document = json::Document::parse(bytes);
  json::Value out = json::Coding<json::Value>::decode(document.root());
  if (!out.isObject()) throw std::runtime_error("settings do not encode to an object");
  return out;
}

// A missing key gives a reference to one shared null; a found one refers into `object`, which must
// outlive the result.
const json::Value& valueOf(const json::Value& object, std::string_view key) {
  static const json::Value null;
  const json::Value* found = object.find(key);
  return found ? *found : null;
}

bool isNumeric(const json::Value& v) {
  return v.isNumber() || v.kind() == json::Value::Kind::boolean;
}

// Booleans count as 0 and 1; integers compare exactly, a double against anything numerically.
bool sameNumber(const json::Value& a, const json::Value& b) {
  using Kind = json::Value::Kind;
  // Booleans count as integral here. Two integral values skip the double path, where neighbours
  // such as 9007199254740992 and 9007199254740993 would become equal.
  auto integral = [](const json::Value& v) {
    return v.kind() != Kind::doubleNumber && v.kind() != Kind::floatNumber;
  };
  if (integral(a) && integral(b)) {
    auto split =
        [](const json::Value& v) -> std::pair<bool, std::uint64_t> {  // negative, magnitude
      if (v.kind() == Kind::boolean) return {false, v.asBool() ? 1u : 0u};
      if (v.kind() == Kind::unsignedInteger) return {false, v.asUInt64()};
      const std::int64_t i = v.asInt64();
      // Casting before subtracting keeps the smallest int64 free of signed overflow: its magnitude
      // comes out as 2^63. The sign travels along, so -5 becomes {true, 5} and differs from 5.
      return {i < 0, i < 0 ? 0 - static_cast<std::uint64_t>(i) : static_cast<std::uint64_t>(i)};
    };
    return split(a) == split(b);
  }
  auto asDouble = [](const json::Value& v) {
    return v.kind() == Kind::boolean ? (v.asBool() ? 1.0 : 0.0) : v.asDouble();
  };
  return asDouble(a) == asDouble(b);
}

bool sameValue(const json::Value& a, const json::Value& b) {
  using Kind = json::Value::Kind;
  // Numbers are settled before the kinds are compared, because 1, 1.0 and true differ in kind yet
  // must be equal.
  if (isNumeric(a) || isNumeric(b)) return isNumeric(a) && isNumeric(b) && sameNumber(a, b);
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Kind::string:
      return a.asString() == b.asString();
    case Kind::array: {
      const auto& x = a.asArray();
      const auto& y = b.asArray();
      return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), sameValue);
    }
    case Kind::object: {
      const auto& x = a.asObject();
      // With equal sizes and no repeated keys, looking up x's members in b is enough: b has no
      // room for an extra one. Member order does not matter.
      if (x.size() != b.asObject().size()) return false;
      for (const auto& [key, value] : x) {
        const json::Value* other = b.find(key);
        if (!other || !sameValue(value, *other)) return false;
      }
      return true;
    }
    default:
      return true;  // null
  }
}

// The two keys named here are not in excludedKeys, because the export document does carry them.
bool isIgnored(std::string_view key) {
  if (key == "presets" || key == "appIconAssets") return true;
  return std::find(SettingsExport::excludedKeys.begin(), SettingsExport::excludedKeys.end(), key) !=
         SettingsExport::excludedKeys.end();
}

}  // namespace

std::optional<DockSettings> keepingIfPossible(const std::set<std::string>& keys,
                                              const DockSettings& source,
                                              const DockSettings& target) {
  // Without keys the target skips the JSON round trip, so this succeeds even for settings that
  // would not encode.
  if (keys.empty()) return target;
  try {
    const json::Value from = parsedForm(source);
    json::Value into = parsedForm(target);
    for (const std::string& key : keys) {
      if (const json::Value* value = from.find(key))
        into.set(key, *value);
      else
        std::erase_if(into.asObject(),
                      [&](const json::Value::Member& m) { return m.first == key; });
    }
    // The mixed document goes through the ordinary reader, so a combination that the reader
    // refuses ends as nullopt below.
    const std::string bytes = json::write(into);
    const json::Document document = json::Document::parse(bytes);
    return DockSettings::decode(document.root());
  } catch (const std::bad_alloc&) {
    // std::bad_alloc is itself a std::exception, so this handler must come first; otherwise
    // running out of memory would pass for settings that cannot be merged.
    throw;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

DockSettings keeping(const std::set<std::string>& keys, const DockSettings& source,
                     const DockSettings& target) {
  // A caller that must tell the fallback from a real merge needs keepingIfPossible.
  return keepingIfPossible(keys, source, target).value_or(target);
}

std::vector<std::string> changedSwitches(const DockSettings& from, const DockSettings& to) {
  std::vector<std::string> out;
  json::Value before, after;
  try {
    before = parsedForm(from);
    after = parsedForm(to);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    return out;
  }
  // Walking the fixed list instead of either document also catches a key that only one side
  // writes. Absent against false is reported, since null is not numeric, while 0 against false is
  // not.
  for (std::string_view key : DockSettings::globalKeys) {
    if (isIgnored(key)) continue;
    if (!sameValue(valueOf(before, key), valueOf(after, key))) out.emplace_back(key);
  }
  return out;
}

}  // namespace vidoduro::SettingsImport
