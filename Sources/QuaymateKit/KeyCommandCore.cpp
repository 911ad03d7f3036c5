/*
 * Delivers a shortcut to one process by pressing the matching item in its menu bar, and posts raw
 * key events only when no press succeeded. `send` makes both events first, asks the recheck next
 * and only then acts, so a failure in either early step leaves the target untouched. The menu
 * search runs depth first and prefers an enabled match; a disabled one is remembered because it
 * makes the retry loop wait and search again.
 */
#include "QuaymateKit/KeyCommandCore.hpp"

#include "Platform/Accessibility/Names.hpp"
#include "QuaymateKit/AXAttribute.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace quaymatekit::KeyCommandCore {

namespace ax = platform::ax;
namespace nm = platform::ax::name;

KeyStroke keyStroke(vidoduro::HelperKeyCommand command) {
  switch (command) {
    case vidoduro::HelperKeyCommand::copy: return {8, commandFlag};
    case vidoduro::HelperKeyCommand::paste: return {9, commandFlag};
    case vidoduro::HelperKeyCommand::undo: return {6, commandFlag};
    case vidoduro::HelperKeyCommand::redo: return {6, commandFlag | shiftFlag};
  }
  // A value outside the cases above gives key 0 without flags, for which `keyCharacter` has no
  // character.
  return {};
}

std::optional<std::string_view> keyCharacter(std::uint16_t key) {
  switch (key) {
    case 6: return "Z";
    case 8: return "C";
    case 9: return "V";
    default: return std::nullopt;
  }
}

namespace {

using Found = std::optional<std::pair<ax::Element, bool>>;

struct Search {
  ax::Accessibility& ax;
  std::string_view character;
  std::int64_t mask;

  Found find(const ax::Element& element, int depth) const {
    if (depth > maxSearchDepth) return std::nullopt;
    const auto children = axAttribute<ax::ElementList>(ax, element, nm::children);
    if (!children || children->empty()) return std::nullopt;
    Found fallback;
    for (const auto& child : *children) {
      if (auto cmdChar = axAttribute<std::string>(ax, child, nm::menuItemCmdChar);
          cmdChar && vidoduro::unicode::upper(*cmdChar) == character) {
        const std::int64_t modifiers = axAttribute<std::int64_t>(ax, child, nm::menuItemCmdModifiers).value_or(0);
        // The modifiers must match exactly, so undo (mask 0) does not press the redo item (mask
        // 1), which shares its "Z". An item without the attribute counts as 0.
        if (modifiers == mask) {
          // A missing enabled attribute differs from true, so such an item counts as disabled.
          if (axAttribute<bool>(ax, child, nm::enabled) == true) return std::make_pair(child, true);
          if (!fallback) fallback = std::make_pair(child, false);
        }
      }
      if (auto deeper = find(child, depth + 1)) {
        // An enabled match below ends the whole search, while a disabled one only fills an empty
        // fallback.
        if (deeper->second) return deeper;
        if (!fallback) fallback = std::make_pair(deeper->first, false);
      }
    }
    return fallback;
  }
};

}  // namespace

bool pressMenuItem(ax::Accessibility& ax, platform::Pid pid, std::uint16_t key, std::uint64_t flags,
                   const std::function<void()>& wait) {
  const auto character = keyCharacter(key);
  if (!character) return false;
  if (!(flags & commandFlag)) return false;
  // Command is implied and has no bit here: flags 0x120000 give 1, and 0x100000 gives 0.
  const std::int64_t mask = (flags & shiftFlag) ? 1 : 0;
  const auto menuBar = axAttribute<ax::Element>(ax, ax.application(pid), nm::menuBar);
  if (!menuBar || !*menuBar) return false;
  const Search search{ax, *character, mask};
  const auto item = enabledMenuItem<ax::Element>(menuRetries, wait, [&] { return search.find(*menuBar, 0); });
  if (!item) return false;
  return ax.performAction(*item, nm::press) == ax::code::success;
}

Outcome send(ax::Accessibility& ax, platform::Keyboard& keyboard, std::uint16_t key, std::uint64_t flags,
             platform::Pid pid, const std::function<bool()>& recheck, const std::function<void()>& wait) {
  const auto source = keyboard.privateStateSource();
  if (!source) return Outcome::eventsUnavailable;
  auto down = source->keyboardEvent(key, true);
  auto up = source->keyboardEvent(key, false);
  if (!down || !up) return Outcome::eventsUnavailable;
  // An empty `recheck` counts as a refusal.
  if (!recheck || !recheck()) return Outcome::targetRefused;
  if (pressMenuItem(ax, pid, key, flags, wait)) return Outcome::sent;
  down->flags = flags;
  up->flags = flags;
  keyboard.post(pid, *down);
  keyboard.post(pid, *up);
  return Outcome::sent;
}

}  // namespace quaymatekit::KeyCommandCore
