#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// The dock's two fixed global shortcuts, with the key combination each is registered with and the
// texts it is shown by. It has no JSON form; the settings document stores only whether each is on.
enum class DockShortcut { toggleDocks, focusDocks };

template <>
struct CaseNames<DockShortcut> {
  static constexpr std::string_view typeName = "DockShortcut";
  static constexpr std::array<std::string_view, 2> names{"toggleDocks", "focusDocks"};
};

namespace DockShortcuts {

// Carbon hot-key modifier bits.
inline constexpr std::uint32_t carbonCommand = 0x100;
inline constexpr std::uint32_t carbonShift = 0x200;
inline constexpr std::uint32_t carbonControl = 0x1000;

// The macOS virtual key code: 2 is the D key, 3 the F key.
constexpr std::uint32_t keyCode(DockShortcut s) { return s == DockShortcut::toggleDocks ? 2 : 3; }
// Control + shift + command for both.
constexpr std::uint32_t carbonModifiers(DockShortcut) {
  return carbonControl | carbonShift | carbonCommand;
}
// The identifier the app gives the hot-key registration.
constexpr std::uint32_t hotKeyID(DockShortcut s) { return s == DockShortcut::toggleDocks ? 1 : 2; }
// The short display text: control, shift, command symbols, then the letter.
constexpr std::string_view symbols(DockShortcut s) {
  return s == DockShortcut::toggleDocks ? "\u2303\u21E7\u2318D" : "\u2303\u21E7\u2318F";
}
// The same combination in words.
constexpr std::string_view spelledOut(DockShortcut s) {
  return s == DockShortcut::toggleDocks ? "Control-Shift-Command-D" : "Control-Shift-Command-F";
}
constexpr std::string_view rawValue(DockShortcut s) { return caseName(s); }

}  // namespace DockShortcuts

}  // namespace vidoduro
