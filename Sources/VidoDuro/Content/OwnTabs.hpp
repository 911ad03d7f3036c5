#pragma once

#include <variant>

#include "VidoDuro/Content/DockTabSet.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {

// A dock's own content: its own tab set, or the marker that it has none yet. A default value is
// `uninitialized`.
struct OwnTabs {
  struct Initialized {
    DockTabSet set;
    bool operator==(const Initialized&) const = default;
  };
  struct Uninitialized {
    bool operator==(const Uninitialized&) const = default;
  };

  std::variant<Initialized, Uninitialized> value{Uninitialized{}};

  static OwnTabs initialized(DockTabSet set) { return OwnTabs{Initialized{std::move(set)}}; }
  static OwnTabs uninitialized() { return OwnTabs{Uninitialized{}}; }

  bool isInitialized() const { return std::holds_alternative<Initialized>(value); }
  // The own set, or nullptr when uninitialized.
  const DockTabSet* set() const;
  DockTabSet* set();

  bool operator==(const OwnTabs&) const = default;

  // Strict: "state" is "initialized" (then "set" is required and must read as a tab set) or
  // "uninitialized" (then a "set" key, even null, fails with "uninitialized has no set").
  static OwnTabs decode(const json::Decoder& in);
  // {"state": "uninitialized"} or {"state": "initialized", "set": {...}}.
  json::Value encode() const;
  template <class Members>
  void encodeMembers(Members& out) const;
};

namespace OwnTabsReasons {
inline constexpr std::string_view uninitializedHasSet = "uninitialized has no set";
}

}  // namespace vidoduro
