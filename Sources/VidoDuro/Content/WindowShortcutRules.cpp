/*
 * Tests a key combination against a chain of rules and returns at the first one broken, so the
 * order of the tests decides which reason the user is given.
 */
#include "VidoDuro/Content/WindowShortcutRules.hpp"

#include "VidoDuro/Content/DockShortcut.hpp"

namespace vidoduro::WindowShortcutRules {

namespace {

constexpr std::uint32_t tabKey = 48;
constexpr std::uint32_t firstModifierKey = 54;
constexpr std::uint32_t lastModifierKey = 63;

}  // namespace

std::optional<WindowShortcutConflict> conflict(const WindowSwitcherShortcut& shortcut) {
  using M = ShortcutModifiers;
  const std::uint32_t key = shortcut.keyCode;
  const M mods = shortcut.modifiers;
  if (key > WindowSwitcherShortcut::maxKeyCode || mods.rawValue > M::validMask)
    return WindowShortcutConflict::invalidKey;
  // Tested before the missing modifier, so a modifier key pressed alone is reported as
  // modifierKey.
  if (key >= firstModifierKey && key <= lastModifierKey) return WindowShortcutConflict::modifierKey;
  if ((mods & (M::command | M::control | M::option)).isEmpty())
    return WindowShortcutConflict::missingModifier;
  // Exact comparison: Tab with command and option passes this rule.
  if (key == tabKey && (mods == M::command || mods == (M::command | M::shift)))
    return WindowShortcutConflict::appSwitcher;
  if (mods.contains(M::control | M::option)) return WindowShortcutConflict::voiceOver;
  // Every fixed dock shortcut is compared with these same three modifiers; only the key differs.
  const M fixed = M::control | M::shift | M::command;
  for (DockShortcut s : allCases<DockShortcut>()) {
    if (key == DockShortcuts::keyCode(s) && mods == fixed)
      return WindowShortcutConflict::existingDockShortcut;
  }
  return std::nullopt;
}

}  // namespace vidoduro::WindowShortcutRules
