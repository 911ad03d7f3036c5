#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "VidoDuro/Support/JsonValue.hpp"

namespace platform {

// The macOS Dock's preference domain.
inline constexpr std::string_view dockPreferenceDomain = "com.apple.dock";

// One preference domain of the current user: keys with property-list-like values (Booleans,
// numbers, texts, lists, dictionaries). Changes are made in memory and stored by `synchronize`,
// which also takes up what others stored meanwhile. Thread-safe.
class PreferenceDomain {
 public:
  virtual ~PreferenceDomain() = default;
  virtual std::optional<vidoduro::json::Value> copy(std::string_view key) = 0;
  // Answers whether the change was taken. A value that cannot be stored (a non-finite number,
  // also inside a list or dictionary) is refused, and so is every change to a domain that
  // cannot be written; a refused change leaves the domain as it was.
  virtual bool set(std::string_view key, vidoduro::json::Value value) = 0;
  virtual bool remove(std::string_view key) = 0;
  // Stores pending changes and re-reads the domain; answers whether that succeeded. After a
  // failure the changes stay pending for the next call.
  virtual bool synchronize() = 0;
};

// Opens the domains of the current user.
class Preferences {
 public:
  virtual ~Preferences() = default;
  // The domain with this name; nothing for a name that cannot be a domain (empty, "." or "..",
  // or holding "/" or a NUL).
  virtual std::shared_ptr<PreferenceDomain> domain(std::string_view name) = 0;
};

}  // namespace platform
