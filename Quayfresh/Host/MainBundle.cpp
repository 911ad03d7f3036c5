#include "Quayfresh/Host/MainBundle.hpp"

#include <plist/plist.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include "VidoDuro/Support/Base64.hpp"

namespace quayfresh::MainBundle {

namespace json = vidoduro::json;

namespace {

// Deeper property lists are refused rather than followed.
constexpr int maxDepth = 64;
constexpr std::uintmax_t maxFileBytes = 4 * 1024 * 1024;
// Seconds from 1970 to the property-list epoch of 2001.
constexpr double plistEpoch = 978307200;

std::optional<json::Value> convert(plist_t node, int depth) {
  if (depth > maxDepth) return std::nullopt;
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      std::uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return json::Value(value != 0);
    }
    case PLIST_UINT: {
      std::uint64_t value = 0;
      plist_get_uint_val(node, &value);
      if (value <= static_cast<std::uint64_t>(INT64_MAX)) return json::Value(static_cast<std::int64_t>(value));
      return json::Value(value);
    }
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      return json::Value(value);
    }
    case PLIST_STRING: {
      char* text = nullptr;
      plist_get_string_val(node, &text);
      json::Value value(std::string(text != nullptr ? text : ""));
      free(text);
      return value;
    }
    case PLIST_DATA: {
      char* bytes = nullptr;
      std::uint64_t length = 0;
      plist_get_data_val(node, &bytes, &length);
      std::string encoded = vidoduro::base64::encode(
          std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(length)));
      free(bytes);
      return json::Value(std::move(encoded));
    }
    case PLIST_DATE: {
      std::int32_t seconds = 0;
      std::int32_t microseconds = 0;
      plist_get_date_val(node, &seconds, &microseconds);
      return json::Value(plistEpoch + seconds + microseconds / 1e6);
    }
    case PLIST_ARRAY: {
      json::Value array = json::Value::array();
      const std::uint32_t count = plist_array_get_size(node);
      for (std::uint32_t i = 0; i < count; ++i) {
        std::optional<json::Value> element = convert(plist_array_get_item(node, i), depth + 1);
        if (!element) return std::nullopt;
        array.push(std::move(*element));
      }
      return array;
    }
    case PLIST_DICT: {
      json::Value object = json::Value::object();
      plist_dict_iter iterator = nullptr;
      plist_dict_new_iter(node, &iterator);
      while (iterator != nullptr) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iterator, &key, &value);
        if (key == nullptr) break;
        std::optional<json::Value> converted = convert(value, depth + 1);
        if (converted) object.set(key, std::move(*converted));
        free(key);
        if (!converted) {
          free(iterator);
          return std::nullopt;
        }
      }
      free(iterator);
      return object;
    }
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<std::filesystem::path> contentsFolder() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  const std::filesystem::path macos = executable.parent_path();
  const std::filesystem::path contents = macos.parent_path();
  if (macos.filename() != "MacOS" || contents.filename() != "Contents") return std::nullopt;
  return contents;
}

std::optional<json::Value> infoDictionary() {
  const std::optional<std::filesystem::path> contents = contentsFolder();
  if (!contents) return std::nullopt;
  return readPropertyList(*contents / "Info.plist");
}

std::optional<json::Value> readPropertyList(const std::filesystem::path& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error || size > maxFileBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
  if (root == nullptr) return std::nullopt;
  std::unique_ptr<void, decltype(&plist_free)> owner(root, &plist_free);
  if (plist_get_node_type(root) != PLIST_DICT) return std::nullopt;
  return convert(root, 0);
}

std::optional<std::string> identifier(const std::optional<json::Value>& info) {
  if (!info) return std::nullopt;
  const json::Value* value = info->find(identifierKey);
  if (value == nullptr || value->kind() != json::Value::Kind::string) return std::nullopt;
  return value->asString();
}

}  // namespace quayfresh::MainBundle
