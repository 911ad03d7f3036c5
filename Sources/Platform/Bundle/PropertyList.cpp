#include "Platform/Bundle/PropertyList.hpp"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>

#include "Platform/Bundle/BoundedFile.hpp"
#include "VidoDuro/Support/Base64.hpp"

namespace platform::PropertyList {
namespace json = vidoduro::json;

namespace {

// Seconds from 1970 to the property-list epoch, 1 January 2001.
constexpr double referenceDate = 978307200;

struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
struct CharFree {
  void operator()(char* text) const { std::free(text); }
};

std::optional<json::Value> convert(plist_t node, int depth) {
  if (node == nullptr || depth > maxDepth) return std::nullopt;
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      std::uint8_t on = 0;
      plist_get_bool_val(node, &on);
      return json::Value(on != 0);
    }
    case PLIST_UINT: {
      std::uint64_t number = 0;
      plist_get_uint_val(node, &number);
      if (number <= static_cast<std::uint64_t>(INT64_MAX))
        return json::Value(static_cast<std::int64_t>(number));
      return json::Value(number);
    }
    case PLIST_REAL: {
      double number = 0;
      plist_get_real_val(node, &number);
      return json::Value(number);
    }
    case PLIST_STRING: {
      // By pointer and length first: libplist's copying getter aborts the process on a string
      // that holds a zero byte, and does not keep what follows it. Such a list is refused.
      std::uint64_t length = 0;
      const char* raw = plist_get_string_ptr(node, &length);
      if (raw == nullptr) return json::Value(std::string());
      const std::string_view text(raw, static_cast<std::size_t>(length));
      if (text.find('\0') != std::string_view::npos) return std::nullopt;
      return json::Value(std::string(text));
    }
    case PLIST_KEY: {
      char* raw = nullptr;
      plist_get_key_val(node, &raw);
      std::unique_ptr<char, CharFree> text(raw);
      return json::Value(std::string(raw != nullptr ? raw : ""));
    }
    case PLIST_DATA: {
      char* raw = nullptr;
      std::uint64_t length = 0;
      plist_get_data_val(node, &raw, &length);
      std::unique_ptr<char, CharFree> bytes(raw);
      return json::Value(vidoduro::base64::encode(
          std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(raw),
                                        raw != nullptr ? static_cast<std::size_t>(length) : 0)));
    }
    case PLIST_DATE: {
      std::int32_t seconds = 0;
      std::int32_t microseconds = 0;
      plist_get_date_val(node, &seconds, &microseconds);
      return json::Value(referenceDate + seconds + microseconds / 1e6);
    }
    case PLIST_ARRAY: {
      json::Value array = json::Value::array();
      const std::uint32_t count = plist_array_get_size(node);
      for (std::uint32_t index = 0; index < count; ++index) {
        std::optional<json::Value> element = convert(plist_array_get_item(node, index), depth + 1);
        if (!element) return std::nullopt;
        array.push(std::move(*element));
      }
      return array;
    }
    case PLIST_DICT: {
      json::Value object = json::Value::object();
      plist_dict_iter rawIterator = nullptr;
      plist_dict_new_iter(node, &rawIterator);
      std::unique_ptr<void, decltype(&std::free)> iterator(rawIterator, &std::free);
      while (true) {
        char* rawKey = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, rawIterator, &rawKey, &value);
        if (rawKey == nullptr) break;
        std::unique_ptr<char, CharFree> key(rawKey);
        std::optional<json::Value> converted = convert(value, depth + 1);
        if (!converted) return std::nullopt;
        object.set(rawKey, std::move(*converted));
      }
      return object;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<json::Value> parse(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > maxFileBytes) return std::nullopt;
  plist_t raw = nullptr;
  plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &raw);
  std::unique_ptr<void, PlistFree> root(raw);
  if (raw == nullptr) return std::nullopt;
  return convert(raw, 0);
}

std::optional<json::Value> read(const std::filesystem::path& file) {
  const auto bytes = readBoundedFile(file, maxFileBytes);
  if (!bytes) return std::nullopt;
  return parse(*bytes);
}

std::optional<json::Value> readDictionary(const std::filesystem::path& file) {
  std::optional<json::Value> root = read(file);
  if (!root || !root->isObject()) return std::nullopt;
  return root;
}

}  // namespace platform::PropertyList
