#pragma once

#include <cstdint>

#include "VidoDuro/Content/ShortcutModifiers.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {

// A key combination the user chose (for the window switcher or the launcher): a macOS virtual
// key code (valid 0 to 127) and modifiers. Construction checks nothing; WindowShortcutRules says
// whether the combination may be used, and the coding refuses values out of range.
struct WindowSwitcherShortcut {
  static constexpr std::uint32_t maxKeyCode = 127;

  std::uint32_t keyCode = 0;
  ShortcutModifiers modifiers;

  bool operator==(const WindowSwitcherShortcut&) const = default;

  // {"keyCode", "modifiers"}: a missing, unreadable or too large key code fails with
  // dataCorrupted at "keyCode"; missing or invalid modifiers fail at "modifiers".
  static WindowSwitcherShortcut decode(const json::Decoder& in);
  // Throws ShortcutEncodingError for a key code above 127 or modifiers above 15.
  json::Value encode() const;
};

}  // namespace vidoduro
