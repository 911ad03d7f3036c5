/*
 * Walks an app's menu bar to find the item that stands for a window, and declares the checked
 * raise that can use such an item as its fallback. Both searches are templates over the element
 * type and the read function, and draw the timeout of each read from one WindowReadBudget.
 * findWindowMenuItem compares one title with the items of every menu it scans, whereas
 * findWindowListMenuItem first recognises the Window menu by its shortcut and then tries several
 * titles in order of preference. Neither presses anything: the caller gets the element and acts on
 * it.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Logging/LogSink.hpp"
#include "QuaymateKit/KitText.hpp"
#include "QuaymateKit/WindowAccess.hpp"
#include "VidoDuro/Support/Unicode.hpp"

// A raise that checks its effect and falls back to the app's Window menu, with the searches of
// that menu and the matching of its titles against window titles.
namespace quaymatekit::WindowAccess {

// The codes stay empty on the title-only path. `effective` holds the check made before the
// fallback, so it remains false even when the menu press worked.
struct RaiseOutcome {
  std::string path;  // "ax" or "title-only"
  std::optional<platform::ax::Code> mainCode;
  std::optional<platform::ax::Code> raiseCode;
  bool effective = false;
  std::string fallback;  // "none", "window-menu" or "activate-only"
  // Empty when no fallback ran, that is, with `fallback` at "none"; false with "activate-only".
  std::optional<bool> fallbackSucceeded;
  bool operator==(const RaiseOutcome&) const = default;
};

// `exact` is equality after cleaning and NFC; `normalized` needs an index prefix, an extension or
// a part after a dash set aside first, and so can fit several items at once.
enum class WindowMenuTitleMatch { exact, normalized };

inline constexpr float raiseCheckTimeout = 0.25f;
// Menus scanned from the right end of the menu bar; the next constant limits the items looked at
// in each. Together they bound the reads made in an app with very large menus.
inline constexpr std::size_t windowMenuScan = 12;
inline constexpr std::size_t windowMenuItems = 80;
// Largest difference allowed, inclusive, for each of x, y, width and height.
inline constexpr double activeSpaceTolerance = 4;

// Runs the raise, the activation, the check and the fallback in a fixed order on the calling
// thread, logs one line through the raise logger and answers what happened.
RaiseOutcome performRaiseWithFallback(bool hasAXWindow, const std::function<RaiseCodes()>& performAXRaise,
                                      const std::function<void()>& activateApp, const std::function<void()>& waitBeforeVerify,
                                      const std::function<bool()>& verifyEffect,
                                      const std::function<std::optional<bool>()>& pressWindowMenuFallback);
std::string raiseLogLine(const RaiseOutcome& outcome);

// The sink of raise log lines. The default writes each line at the standard level to the system
// log with the main bundle's identifier (or "Pelmora") as subsystem and category "previews".
using RaiseLogger = std::function<void(const std::string&)>;
void setRaiseLogger(RaiseLogger logger);  // an empty function restores the default
RaiseLogger raiseLogger();
// The default's way of writing, over any log sink: one public line at the standard level, with
// the main bundle's identifier (or "Pelmora") as subsystem and category "previews".
RaiseLogger raiseLoggerWritingTo(std::shared_ptr<platform::LogSink> sink);

// A `windowNumber` of 0 means that the number is not known. The frame is then compared, and a
// frame without a positive size leaves only the owner, layer and alpha to go by.
bool isWindowOnActiveSpace(const std::vector<platform::WindowListEntry>& entries, platform::Pid pid, std::uint32_t windowNumber,
                           const vidoduro::Rect& expectedFrame);
// Fetches a new on-screen list for each call; without a list the answer is false.
bool isWindowOnActiveSpace(const platform::Services& sys, platform::Pid pid, std::uint32_t windowNumber,
                           const vidoduro::Rect& expectedFrame);
// `isAppFrontmost` is the caller's own finding and has to be taken after the activation. The call
// leaves raiseCheckTimeout set on `window` and, if it gets that far, on `app`.
bool isRaisedWindowEffective(const platform::Services& sys, const Element& window, const Element& app, platform::Pid pid,
                             std::uint32_t windowNumber, const vidoduro::Rect& expectedFrame, bool isAppFrontmost);

// The order of the arguments matters, since the menu item's title and the window's title are not
// treated alike. Empty when they do not match or when either is blank after cleaning.
std::optional<WindowMenuTitleMatch> matchWindowMenuTitle(std::string_view candidate, std::string_view target);

namespace detail {
std::string menuTarget(std::string_view title);  // cleaned for display and trimmed
}

// The Window-menu item for a window title: an exact match at once, else the single normalized
// match of the single menu that has one.
template <class E, class Read>
std::optional<E> findWindowMenuItem(std::string_view title, const E& app, const WindowReadBudget& budget, Read&& read) {
  namespace nm = platform::ax::name;
  using V = platform::ax::BasicValue<E>;
  const std::string target = detail::menuTarget(title);
  if (target.empty()) return std::nullopt;
  // Once the budget has no time left, an attribute counts as absent and `read` is not called.
  auto get = [&](const E& element, std::string_view attribute) -> std::optional<V> {
    const auto timeout = budget.timeout();
    if (!timeout) return std::nullopt;
    return read(element, attribute, *timeout);
  };
  auto list = [&](const E& element) {
    const auto value = get(element, nm::children);
    return value ? value->template as<std::vector<E>>() : std::nullopt;
  };
  const auto barValue = get(app, nm::menuBar);
  const auto bar = barValue ? barValue->template as<E>() : std::nullopt;
  if (!bar) return std::nullopt;
  const auto barItems = list(*bar);
  // The two left-most items of a macOS menu bar are the Apple menu and the app's own menu, so with
  // fewer than three there is nothing to scan.
  if (!barItems || barItems->size() < 3) return std::nullopt;
  std::vector<E> contributed;
  std::size_t scanned = 0;
  // Goes from right to left, since the Window menu usually sits near the right end. With 8 bar
  // items `index` runs from 8 to 3 and reads positions 7 to 2.
  for (std::size_t index = barItems->size(); index > 2 && scanned < windowMenuScan; --index, ++scanned) {
    if (!budget.timeout()) break;
    const auto menus = list((*barItems)[index - 1]);
    if (!menus || menus->empty()) continue;
    // A bar item's first child is its menu, and that menu's children are the items.
    const auto items = list(menus->front());
    if (!items) continue;
    std::vector<E> normalized;
    for (std::size_t i = 0; i < items->size() && i < windowMenuItems; ++i) {
      if (!budget.timeout()) break;
      const E& item = (*items)[i];
      const auto titleValue = get(item, nm::title);
      const auto itemTitle = titleValue ? titleValue->template as<std::string>() : std::nullopt;
      const auto match = itemTitle ? matchWindowMenuTitle(*itemTitle, target) : std::nullopt;
      if (!match) continue;
      const auto enabled = get(item, nm::enabled);
      // The enabled state must be readable and true, whereas an unreadable shortcut or child list
      // does not rule an item out.
      if (!enabled || enabled->template as<bool>() != true) continue;
      const auto key = get(item, nm::menuItemCmdChar);
      // Passing over items with a shortcut keeps a command whose title happens to fit from being
      // taken for a window.
      if (key && !key->template as<std::string>().value_or("").empty()) continue;
      const auto children = list(item);
      if (children && !children->empty()) continue;
      if (*match == WindowMenuTitleMatch::exact) return item;
      normalized.push_back(item);
    }
    // Two normalized matches in one menu contribute nothing. Two menus with one match each bring
    // `contributed` to size 2, and then the search answers nothing either.
    if (normalized.size() == 1) contributed.push_back(normalized.front());
    if (!budget.timeout()) break;
  }
  if (contributed.size() == 1) return contributed.front();
  return std::nullopt;
}

// The window-list entry of the app's Window menu for the first of `preferredTitles` that
// matches; with `allowActiveFallback`, else the entry marked as the active window.
template <class E, class Read>
std::optional<E> findWindowListMenuItem(const E& app, const std::vector<std::string>& preferredTitles, bool includeMinimized,
                                        bool allowActiveFallback, const WindowReadBudget& budget, Read&& read) {
  namespace nm = platform::ax::name;
  using V = platform::ax::BasicValue<E>;
  // Tells a spent budget from an attribute the app did not supply. The search gives up once it is
  // set, because a menu read only in part could make an ambiguous title look unique.
  bool spent = false;
  auto get = [&](const E& element, std::string_view attribute) -> std::optional<V> {
    const auto timeout = budget.timeout();
    if (!timeout) {
      spent = true;
      return std::nullopt;
    }
    return read(element, attribute, *timeout);
  };
  auto list = [&](const E& element) {
    const auto value = get(element, nm::children);
    return value ? value->template as<std::vector<E>>() : std::nullopt;
  };
  auto textOf = [&](const E& element, std::string_view attribute) {
    const auto value = get(element, attribute);
    return value ? value->template as<std::string>() : std::nullopt;
  };
  const auto barValue = get(app, nm::menuBar);
  const auto bar = barValue ? barValue->template as<E>() : std::nullopt;
  if (!bar) return std::nullopt;
  const auto barItems = list(*bar);
  if (!barItems || barItems->size() < 3) return std::nullopt;
  // Keeps the caller's order of preference. When no title is left after cleaning, only the
  // active-window fallback can still find an item.
  std::vector<std::string> targets;
  for (const auto& title : preferredTitles) {
    auto target = detail::menuTarget(title);
    if (!target.empty()) targets.push_back(std::move(target));
  }
  std::size_t scanned = 0;
  for (std::size_t index = barItems->size(); index > 2 && scanned < windowMenuScan; --index, ++scanned) {
    const auto menus = list((*barItems)[index - 1]);
    if (spent) return std::nullopt;
    if (!menus || menus->empty()) continue;
    const auto items = list(menus->front());
    if (spent) return std::nullopt;
    if (!items) continue;
    struct Row {
      E element;
      std::string title;
      std::optional<std::string> key;
    };
    std::vector<Row> rows;
    bool isWindowMenu = false;
    for (std::size_t i = 0; i < items->size() && i < windowMenuItems; ++i) {
      const E& item = (*items)[i];
      // Separators come without a title and are kept as rows, because their position bounds the
      // window list below.
      Row row{item, std::string(text::trimmed(textOf(item, nm::title).value_or(""))), std::nullopt};
      if (!row.title.empty()) row.key = textOf(item, nm::menuItemCmdChar);
      // A title cut off by the budget would look like a separator, so this is tested before the
      // row is stored.
      if (spent) return std::nullopt;
      if (row.key && vidoduro::unicode::upper(*row.key) == "M") {
        const auto modifiers = get(item, nm::menuItemCmdModifiers);
        if (spent) return std::nullopt;
        const auto mask = modifiers ? modifiers->template as<std::int64_t>() : std::nullopt;
        // A modifier mask of 0 stands for Command alone, so plain Command-M, the usual Minimize
        // shortcut, gives the Window menu away. An unreadable mask is accepted too.
        if (!mask || *mask == 0) isWindowMenu = true;
      }
      rows.push_back(std::move(row));
    }
    if (!isWindowMenu) continue;
    // The window list is the last titled block. For the rows "Minimize", "Zoom", "", "Plan",
    // "Notes" the last titled row is 4 and the separator 2, which leaves rows 3 and 4 as
    // candidates. A menu without a separator above that block is passed over.
    std::optional<std::size_t> lastTitled;
    for (std::size_t i = rows.size(); i > 0; --i) {
      if (!rows[i - 1].title.empty()) {
        lastTitled = i - 1;
        break;
      }
    }
    if (!lastTitled) continue;
    std::optional<std::size_t> separator;
    for (std::size_t i = *lastTitled; i > 0; --i) {
      if (rows[i - 1].title.empty()) {
        separator = i - 1;
        break;
      }
    }
    if (!separator) continue;
    struct Candidate {
      E element;
      std::string title;
      std::optional<std::string> mark;
    };
    std::vector<Candidate> candidates;
    for (std::size_t i = *separator + 1; i <= *lastTitled; ++i) {
      const Row& row = rows[i];
      if (row.title.empty() || !row.key.value_or("").empty()) continue;
      const auto enabled = get(row.element, nm::enabled);
      if (spent) return std::nullopt;
      if (!enabled || enabled->template as<bool>() != true) continue;
      const auto children = list(row.element);
      if (spent) return std::nullopt;
      if (children && !children->empty()) continue;
      auto mark = textOf(row.element, nm::menuItemMarkChar);
      if (spent) return std::nullopt;
      // The diamond is the Window menu's mark for a minimised window. An item whose mark is absent
      // is kept.
      if (!includeMinimized && mark == "\u25C6") continue;
      candidates.push_back(Candidate{row.element, row.title, std::move(mark)});
    }
    // A single normalized match for an earlier title wins over an exact match for a later one.
    // Several normalized matches for one title settle nothing, and the next title gets its turn.
    for (const auto& target : targets) {
      std::vector<const Candidate*> normalized;
      for (const auto& candidate : candidates) {
        const auto match = matchWindowMenuTitle(candidate.title, target);
        if (match == WindowMenuTitleMatch::exact) return candidate.element;
        if (match == WindowMenuTitleMatch::normalized) normalized.push_back(&candidate);
      }
      if (normalized.size() == 1) return normalized.front()->element;
    }
    if (allowActiveFallback) {
      // A check mark or a bullet counts as the sign of the active window, and the first item
      // bearing one wins.
      for (const auto& candidate : candidates) {
        if (candidate.mark == "\u2713" || candidate.mark == "\u2022") return candidate.element;
      }
    }
  }
  return std::nullopt;
}

}  // namespace quaymatekit::WindowAccess
