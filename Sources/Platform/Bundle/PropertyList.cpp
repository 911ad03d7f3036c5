/*
 * Adapts the core's property-list parser to files and optional results, with a size limit applied
 * before parsing.
 */
#include "Platform/Bundle/PropertyList.hpp"

#include "Platform/Bundle/BoundedFile.hpp"

namespace platform::PropertyList {
namespace json = vidoduro::json;

std::optional<json::Value> parse(std::string_view bytes) {
  try {
    return vidoduro::PropertyList::parse(bytes);
  } catch (const vidoduro::PropertyList::ParseError&) {
    return std::nullopt;
  }
}

std::optional<json::Value> read(const std::filesystem::path& file) {
  const auto bytes = readBoundedFile(file, maxFileBytes);
  if (!bytes) return std::nullopt;
  return parse(*bytes);
}

std::optional<json::Value> readDictionary(const std::filesystem::path& file) {
  std::optional<json::Value> root = read(file);
  // An array or a plain string can be a well-formed root, yet is refused here.
  if (!root || !root->isObject()) return std::nullopt;
  return root;
}

}  // namespace platform::PropertyList
