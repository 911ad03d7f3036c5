#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "VidoDuro/Support/CodingPath.hpp"

namespace vidoduro {

// A coding key made from any text, for paths whose keys are data (a display key, an asset id).
// It never has an integer value and cannot be made from one.
struct PathKey {
  std::string stringValue;

  explicit PathKey(std::string text) : stringValue(std::move(text)) {}
  static std::optional<PathKey> fromInt(std::int64_t) { return std::nullopt; }
  std::optional<std::int64_t> intValue() const { return std::nullopt; }

  bool operator==(const PathKey&) const = default;

  CodingKey key() const { return CodingKey(stringValue); }
  operator CodingKey() const { return key(); }
};

}  // namespace vidoduro
