#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "VidoDuro/Content/WindowSwitcherShortcut.hpp"
#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// Why a chosen key combination may not be used.
enum class WindowShortcutConflict {
  missingModifier,
  modifierKey,
  appSwitcher,
  voiceOver,
  existingDockShortcut,
  invalidKey
};

template <>
struct CaseNames<WindowShortcutConflict> {
  static constexpr std::string_view typeName = "WindowShortcutConflict";
  static constexpr std::array<std::string_view, 6> names{"missingModifier",      "modifierKey",
                                                         "appSwitcher",          "voiceOver",
                                                         "existingDockShortcut", "invalidKey"};
};

namespace WindowShortcutRules {

// The first rule the combination breaks, in this order: a key code above 127 or modifiers of 16
// or more (invalidKey); a key that is itself a modifier, codes 54 to 63 (modifierKey); none of
// command, control and option (missingModifier); Tab with exactly command or command + shift, the
// system's app switcher (appSwitcher); control together with option, the VoiceOver keys
// (voiceOver); the key and modifiers of a fixed dock shortcut (existingDockShortcut). Nothing when
// the combination is free.
std::optional<WindowShortcutConflict> conflict(const WindowSwitcherShortcut& shortcut);

}  // namespace WindowShortcutRules

}  // namespace vidoduro
