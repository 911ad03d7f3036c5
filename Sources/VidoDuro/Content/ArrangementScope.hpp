#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <variant>

#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {

// Which arrangement of the document a tab lives in: the document's own docks and shared tab set
// (`current`), or those stored in the preset that holds a slot (`preset`). The slot is not checked
// here; looking the preset up is.
struct ArrangementScope {
  struct Current {
    bool operator==(const Current&) const = default;
  };
  struct Preset {
    std::int64_t slot;
    bool operator==(const Preset&) const = default;
  };

  std::variant<Current, Preset> value{Current{}};

  static ArrangementScope current() { return ArrangementScope{Current{}}; }
  static ArrangementScope preset(std::int64_t slot) { return ArrangementScope{Preset{slot}}; }

  bool isCurrent() const { return std::holds_alternative<Current>(value); }
  // The preset's slot, or nothing for the current arrangement.
  std::optional<std::int64_t> slot() const;

  bool operator==(const ArrangementScope&) const = default;

  // {"current": {}} or {"preset": {"slot": n}}. Keys that name no case are ignored; none or both
  // case keys fail with typeMismatch "Invalid number of keys found, expected one.".
  static ArrangementScope decode(const json::Decoder& in);
  json::Value encode() const;
};

namespace detail {
// Folds a hash into a running seed (boost's mixing constant).
inline void hashCombine(std::size_t& seed, std::size_t value) {
  seed ^= value + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2);
}
}  // namespace detail

}  // namespace vidoduro

template <>
struct std::hash<vidoduro::ArrangementScope> {
  std::size_t operator()(const vidoduro::ArrangementScope& scope) const noexcept {
    const auto slot = scope.slot();
    std::size_t seed = slot ? 1 : 0;
    if (slot) vidoduro::detail::hashCombine(seed, std::hash<std::int64_t>{}(*slot));
    return seed;
  }
};
