#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vidoduro {

// One step of a coding path: an object key or a list index.
struct CodingKey {
  std::variant<std::string, std::int64_t> value;

  CodingKey(std::string key) : value(std::move(key)) {}
  CodingKey(std::string_view key) : value(std::string(key)) {}
  CodingKey(const char* key) : value(std::string(key)) {}
  CodingKey(std::int64_t index) : value(index) {}
  CodingKey(int index) : value(static_cast<std::int64_t>(index)) {}
  CodingKey(std::size_t index) : value(static_cast<std::int64_t>(index)) {}

  bool isIndex() const noexcept { return std::holds_alternative<std::int64_t>(value); }
  // The text of a key, or the empty text for an index.
  const std::string& text() const;
  std::int64_t index() const { return std::get<std::int64_t>(value); }
  bool operator==(const CodingKey&) const = default;
};

using CodingPath = std::vector<CodingKey>;

// The text form of a coding path: keys joined by ".", an index written "[n]" straight after what
// precedes it, every text key but the first preceded by ".", so the keys docks, 2, ownTabs, set give
// "docks[2].ownTabs.set"; empty for an empty path.
std::string pathText(const CodingPath& path);

}  // namespace vidoduro
