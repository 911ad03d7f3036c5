#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Keyboard/Keyboard.hpp"
#include "VidoDuro/Protocol/HelperKeyCommand.hpp"
#include "VidoDuro/Support/CaseNames.hpp"

// One editing command (copy, paste, undo, redo) delivered to another app: its own enabled menu
// item with the command's key equivalent is pressed, or else a key-down and a key-up event with
// the command's flags are posted to its process. No state; blocks the caller for the
// Accessibility calls and up to three waits of 50 ms.
namespace quaymatekit::KeyCommandCore {

enum class Outcome { sent, eventsUnavailable, targetRefused };

inline constexpr std::uint64_t commandFlag = 0x100000;
inline constexpr std::uint64_t shiftFlag = 0x20000;
inline constexpr int menuRetries = 3;
inline constexpr std::chrono::milliseconds menuRetryWait{50};
// The menu bar is depth 0; items of its menus sit at depth 2, and nothing deeper than 3 is read.
inline constexpr int maxSearchDepth = 3;

// The key code and flags of a protocol command (ANSI layout).
struct KeyStroke {
  std::uint16_t key = 0;
  std::uint64_t flags = 0;
  bool operator==(const KeyStroke&) const = default;
};
KeyStroke keyStroke(vidoduro::HelperKeyCommand command);

// The menu item's key character for a key code: 6 "Z", 8 "C", 9 "V"; nothing for others.
std::optional<std::string_view> keyCharacter(std::uint16_t key);

// Delivers the command. `recheck` is asked after the events are made and before anything is
// pressed or posted; false answers targetRefused.
Outcome send(platform::ax::Accessibility& ax, platform::Keyboard& keyboard, std::uint16_t key, std::uint64_t flags,
             platform::Pid pid, const std::function<bool()>& recheck,
             const std::function<void()>& wait = [] { std::this_thread::sleep_for(menuRetryWait); });

// Presses the app's enabled menu item for the key; true when one was found and pressed.
bool pressMenuItem(platform::ax::Accessibility& ax, platform::Pid pid, std::uint16_t key, std::uint64_t flags,
                   const std::function<void()>& wait = [] { std::this_thread::sleep_for(menuRetryWait); });

// Runs `lookup` up to `retries` + 1 times (a negative count counts as 0): absent ends with
// absent, an enabled item ends with it, a disabled one waits (except after the last attempt)
// and tries again.
template <class Item>
std::optional<Item> enabledMenuItem(int retries, const std::function<void()>& wait,
                                    const std::function<std::optional<std::pair<Item, bool>>()>& lookup) {
  const int last = retries < 0 ? 0 : retries;
  for (int attempt = 0; attempt <= last; ++attempt) {
    auto found = lookup();
    if (!found) return std::nullopt;
    if (found->second) return std::move(found->first);
    if (attempt < last && wait) wait();
  }
  return std::nullopt;
}

}  // namespace quaymatekit::KeyCommandCore

template <>
struct vidoduro::CaseNames<quaymatekit::KeyCommandCore::Outcome> {
  static constexpr std::string_view typeName = "Outcome";
  static constexpr std::array<std::string_view, 3> names{"sent", "eventsUnavailable", "targetRefused"};
};
