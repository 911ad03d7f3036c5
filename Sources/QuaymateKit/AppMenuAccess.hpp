#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Services.hpp"
#include "QuaymateKit/WindowReadBudget.hpp"
#include "VidoDuro/Support/Unicode.hpp"

// A few entries of another app's menu bar for its dock menu: a bounded read, a plan of the
// new-window entry with its choices and look-alike neighbours, and a checked press.
namespace quaymatekit::AppMenuAccess {

// An item as read. `modifiers` is the platform's mask (0 Command alone, 1 adds Shift, 2 Option,
// 4 Control, 8 no Command) and is read only when `commandChar` is present and not empty.
struct MenuEntry {
  std::string title;  // the empty text when the read failed
  bool enabled = false;
  std::optional<std::string> commandChar;
  std::optional<std::int64_t> modifiers;
  bool operator==(const MenuEntry&) const = default;
};

template <class H>
struct MenuNode {
  MenuEntry entry;
  H handle;
  std::vector<MenuNode> children;  // the item's submenu as far as read (one level at most)

  bool isSeparator() const;
  bool isAction() const { return entry.enabled && !isSeparator() && children.empty(); }
};

template <class H>
struct DockPlan {
  struct Item {
    std::string title;  // what the dock shows
    H handle;           // what is pressed
    MenuEntry entry;    // kept for the check before pressing
    bool isCommandN = false;
    bool operator==(const Item&) const = default;
  };
  struct Choices {
    std::string title;
    std::vector<Item> items;
    bool operator==(const Choices&) const = default;
  };
  Item newWindow;
  std::optional<Choices> choices;
  std::vector<Item> others;
  bool operator==(const DockPlan&) const = default;
};

inline constexpr double menuReadLimit = 0.5;
inline constexpr double menuReadPerCall = 0.02;
inline constexpr int menusRead = 3;
inline constexpr int menusReadFinder = 5;
inline constexpr int itemsPerMenu = 40;
inline constexpr int firstMenuSubmenuItems = 12;
inline constexpr int submenuItemsRead = 40;
inline constexpr int menusSearched = 3;
inline constexpr int submenuItemsSearched = 20;
inline constexpr int maxChoices = 40;
inline constexpr int maxNeighbours = 6;
inline constexpr double pressLimit = 0.1;
inline constexpr double pressPerCall = 0.02;
inline constexpr float activationTimeout = 0.25f;

// Enabled, titled (after trimming), key "N" in any case, modifiers present and 0.
bool isCommandN(const MenuEntry& entry);
// The position of the only command-N entry of all lists taken in order; nothing for none or several.
std::optional<std::size_t> pick(const std::vector<std::vector<MenuEntry>>& lists);
// For the new-window entry: still present, both command-N entries, titles equal.
bool isStillAvailable(const MenuEntry& expected, const std::optional<MenuEntry>& current);
// For other entries: present, enabled, same title, same key (upper-cased, absent as empty) and,
// when the key is not empty, the same modifiers.
bool isUnchanged(const MenuEntry& expected, const std::optional<MenuEntry>& current);
// The group title left when a choice's title is cut off the end of `title` at a separator.
std::optional<std::string> choicesTitle(std::string_view title, const std::vector<std::string>& choices);
// The first word, lower-cased, after trimming white space other than line breaks.
std::string firstWord(std::string_view text);

// Reads one entry within the budget; nothing when its title or enabled state cannot be read.
std::optional<MenuEntry> readEntry(const platform::Services& sys, const platform::ax::Element& element,
                                   const WindowReadBudget& budget);

using Menus = std::vector<std::vector<MenuNode<platform::ax::Element>>>;
// The menus after the Apple and app menus that the plan needs, within half a second; nothing when
// the menu bar cannot be read or the time runs out (a partial read is never returned).
std::optional<Menus> readMenus(const platform::Services& sys, platform::Pid pid, bool isFinder);

// Presses the item after bringing the app forward and checking that it still is what was planned.
bool perform(const platform::Services& sys, const platform::ax::Element& element, const MenuEntry& expected,
             bool isCommandN, platform::Pid pid);

namespace detail {
bool isBlank(std::string_view text);
std::string upper(std::string_view text);
bool equalText(std::string_view a, std::string_view b);
bool firstWordsMatch(std::string_view a, std::string_view b);
}  // namespace detail

template <class H>
bool MenuNode<H>::isSeparator() const {
  return detail::isBlank(entry.title);
}

namespace detail {

template <class H>
typename DockPlan<H>::Item item(const MenuNode<H>& node, std::optional<std::string> title, bool isCommandN) {
  return typename DockPlan<H>::Item{title ? *title : node.entry.title, node.handle, node.entry, isCommandN};
}

template <class H>
std::vector<typename DockPlan<H>::Item> neighbours(std::size_t index, const std::vector<MenuNode<H>>& menu, std::string_view like) {
  std::size_t begin = index;
  while (begin > 0 && !menu[begin - 1].isSeparator()) --begin;
  std::size_t end = index + 1;
  while (end < menu.size() && !menu[end].isSeparator()) ++end;
  std::vector<typename DockPlan<H>::Item> out;
  for (std::size_t i = begin; i < end && out.size() < static_cast<std::size_t>(maxNeighbours); ++i) {
    if (i == index) continue;
    const auto& node = menu[i];
    if (node.isAction() && firstWordsMatch(node.entry.title, like)) out.push_back(item(node, std::nullopt, false));
  }
  return out;
}

template <class H>
std::vector<typename DockPlan<H>::Item> finderGoMenuItems(const std::vector<std::vector<MenuNode<H>>>& menus) {
  std::vector<typename DockPlan<H>::Item> out;
  if (menus.size() < 4) return out;
  const MenuNode<H>* goTo = nullptr;
  const MenuNode<H>* connect = nullptr;
  for (std::size_t m = 3; m < menus.size(); ++m) {
    for (const auto& node : menus[m]) {
      if (!node.isAction()) continue;
      const std::string key = upper(node.entry.commandChar.value_or(""));
      if (!goTo && key == "G" && node.entry.modifiers == 1) goTo = &node;
      if (!connect && key == "K" && node.entry.modifiers == 0) connect = &node;
    }
  }
  if (goTo) out.push_back(item(*goTo, std::nullopt, false));
  if (connect) out.push_back(item(*connect, std::nullopt, false));
  return out;
}

}  // namespace detail

// Picks the new-window entry, its choices and neighbours, and the Finder's Go-menu entries.
// Nothing when the first three menus hold several command-N entries, or none and the first
// menu's submenus do not hold exactly one.
template <class H>
std::optional<DockPlan<H>> plan(const std::vector<std::vector<MenuNode<H>>>& menus, bool isFinder) {
  using Item = typename DockPlan<H>::Item;
  const std::size_t top = std::min<std::size_t>(menus.size(), menusSearched);
  std::vector<Item> goItems;
  if (isFinder) goItems = detail::finderGoMenuItems(menus);

  std::vector<std::pair<std::size_t, std::size_t>> candidates;
  for (std::size_t m = 0; m < top; ++m) {
    for (std::size_t i = 0; i < menus[m].size(); ++i) {
      if (isCommandN(menus[m][i].entry)) candidates.emplace_back(m, i);
    }
  }
  if (candidates.size() == 1) {
    const auto [m, i] = candidates.front();
    const auto& node = menus[m][i];
    DockPlan<H> out{detail::item(node, std::nullopt, true), std::nullopt, {}};
    if (m == 0) out.others = detail::neighbours(i, menus[0], node.entry.title);
    out.others.insert(out.others.end(), goItems.begin(), goItems.end());
    return out;
  }
  if (candidates.size() > 1 || menus.empty()) return std::nullopt;

  const auto& first = menus[0];
  std::vector<std::pair<std::size_t, std::size_t>> found;
  for (std::size_t t = 0; t < first.size() && t < static_cast<std::size_t>(firstMenuSubmenuItems); ++t) {
    const auto& children = first[t].children;
    for (std::size_t c = 0; c < children.size() && c < static_cast<std::size_t>(submenuItemsSearched); ++c) {
      if (isCommandN(children[c].entry)) found.emplace_back(t, c);
    }
  }
  if (found.size() != 1) return std::nullopt;
  const auto [t, c] = found.front();
  const auto& parent = first[t];
  const auto& child = parent.children[c];

  std::optional<typename DockPlan<H>::Choices> choices;
  std::optional<std::size_t> lastSeparator;
  for (std::size_t k = 0; k < parent.children.size(); ++k) {
    if (parent.children[k].isSeparator()) lastSeparator = k;
  }
  if (lastSeparator) {
    std::vector<Item> items;
    std::vector<std::string> titles;
    for (std::size_t k = *lastSeparator + 1; k < parent.children.size() && items.size() < static_cast<std::size_t>(maxChoices); ++k) {
      const auto& node = parent.children[k];
      if (!node.isAction() || !node.entry.commandChar.value_or("").empty()) continue;
      items.push_back(detail::item(node, std::nullopt, false));
      titles.push_back(node.entry.title);
    }
    if (!items.empty()) {
      auto title = choicesTitle(child.entry.title, titles);
      choices = typename DockPlan<H>::Choices{title ? *title : parent.entry.title, std::move(items)};
    }
  }
  DockPlan<H> out{detail::item(child, parent.entry.title, true), std::move(choices), {}};
  out.others = detail::neighbours(t, first, parent.entry.title);
  out.others.insert(out.others.end(), goItems.begin(), goItems.end());
  return out;
}

}  // namespace quaymatekit::AppMenuAccess
