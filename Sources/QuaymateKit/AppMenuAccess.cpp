/*
 * Reads a bounded part of another app's menu bar through accessibility calls, and later presses
 * one of its entries. The reading side spends one time budget across all its calls, and the result
 * feeds the header's planning templates, which lean on the title and shortcut tests defined here.
 * The pressing side takes the element and entry kept in such a plan, reads the entry afresh and
 * compares the two first. Nothing is stored between the two steps, so the element handle and the
 * saved entry carry all that the press needs.
 */
#include "QuaymateKit/AppMenuAccess.hpp"

#include "Platform/Accessibility/Names.hpp"
#include "QuaymateKit/KitText.hpp"
#include "QuaymateKit/WindowAccess.hpp"

namespace quaymatekit::AppMenuAccess {

namespace ax = platform::ax;
namespace nm = platform::ax::name;
namespace unicode = vidoduro::unicode;

namespace detail {

bool isBlank(std::string_view text) { return text::trimmed(text).empty(); }

std::string upper(std::string_view text) { return unicode::upper(text); }

bool equalText(std::string_view a, std::string_view b) { return unicode::canonicallyEqual(a, b); }

// Compares at most three leading characters (grapheme clusters) of the two first words, fewer when
// a word is shorter: "New Tab" and "Newer" match on "new", "Go" and "Google" on "go". Case does
// not matter because firstWord lower-cases. A blank text gives no clusters and matches nothing.
bool firstWordsMatch(std::string_view a, std::string_view b) {
  const std::string w1 = firstWord(a);
  const std::string w2 = firstWord(b);
  const auto g1 = unicode::graphemes(w1);
  const auto g2 = unicode::graphemes(w2);
  const std::size_t k = std::min<std::size_t>({3, g1.size(), g2.size()});
  if (k < 1) return false;
  for (std::size_t i = 0; i < k; ++i) {
    if (!unicode::canonicallyEqual(g1[i], g2[i])) return false;
  }
  return true;
}

}  // namespace detail

bool isCommandN(const MenuEntry& entry) {
  return entry.enabled && !detail::isBlank(entry.title) && entry.commandChar && detail::upper(*entry.commandChar) == "N" &&
         entry.modifiers == 0;
}

// The position runs on across the lists without restarting: with lists of 3 and 2 entries, a match
// at index 1 of the second gives 4. A second match ends the search at once, because the choice
// would be ambiguous.
std::optional<std::size_t> pick(const std::vector<std::vector<MenuEntry>>& lists) {
  std::optional<std::size_t> found;
  std::size_t position = 0;
  for (const auto& list : lists) {
    for (const auto& entry : list) {
      if (isCommandN(entry)) {
        if (found) return std::nullopt;
        found = position;
      }
      ++position;
    }
  }
  return found;
}

bool isStillAvailable(const MenuEntry& expected, const std::optional<MenuEntry>& current) {
  return current && isCommandN(expected) && isCommandN(*current) && detail::equalText(expected.title, current->title);
}

bool isUnchanged(const MenuEntry& expected, const std::optional<MenuEntry>& current) {
  if (!current || !current->enabled || !detail::equalText(expected.title, current->title)) return false;
  const std::string expectedKey = detail::upper(expected.commandChar.value_or(""));
  const std::string currentKey = detail::upper(current->commandChar.value_or(""));
  if (!detail::equalText(expectedKey, currentKey)) return false;
  // The keys are equal by now, so testing one is enough. Without a key there is no shortcut for
  // the modifiers to belong to, and a difference in them is ignored.
  if (!currentKey.empty() && expected.modifiers != current->modifiers) return false;
  return true;
}

namespace {

bool isChoiceSeparator(char32_t s) { return text::isWhitespace(s) || s == U'-' || s == U'\u2013' || s == U'\u2014' || s == U':'; }

// Scans forward only, since UTF-8 is decoded from the front. The end moves just past each scalar
// that is no separator, so inner separators stay: " New - Tab: " becomes "New - Tab". A text of
// separators alone gives an empty view.
std::string_view trimSeparators(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto d = unicode::decodeScalar(text, begin);
    if (!isChoiceSeparator(d.scalar)) break;
    begin += d.length;
  }
  std::size_t end = begin;
  for (std::size_t at = begin; at < text.size();) {
    const auto d = unicode::decodeScalar(text, at);
    at += d.length;
    if (!isChoiceSeparator(d.scalar)) end = at;
  }
  return text.substr(begin, end - begin);
}

// Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte of the last scalar and
// decodes from there. An empty text gives 0.
char32_t lastScalar(std::string_view text) {
  std::size_t at = text.size();
  while (at > 0 && (static_cast<unsigned char>(text[at - 1]) & 0xC0) == 0x80) --at;
  return at > 0 ? unicode::decodeScalar(text, at - 1).scalar : 0;
}

}  // namespace

// Tries the choices in order and takes the first that leaves a usable group. For "New Window -
// Basic" and the choice "Basic" there are 18 and 5 clusters, so the comparison starts at cluster
// 13; the rest "New Window - " ends in a separator and is trimmed to "New Window".
std::optional<std::string> choicesTitle(std::string_view title, const std::vector<std::string>& choices) {
  const auto titleClusters = unicode::graphemes(title);
  for (const auto& choice : choices) {
    const auto choiceClusters = unicode::graphemes(choice);
    // A choice as long as the title would leave no group, and an empty one would match the end of
    // every title.
    if (choiceClusters.size() >= titleClusters.size() || choiceClusters.empty()) continue;
    const std::size_t offset = titleClusters.size() - choiceClusters.size();
    bool endsWith = true;
    for (std::size_t i = 0; i < choiceClusters.size() && endsWith; ++i) {
      endsWith = unicode::canonicallyEqual(titleClusters[offset + i], choiceClusters[i]);
    }
    if (!endsWith) continue;
    // The clusters are views into the title, so the pointer difference is the byte offset at which
    // to cut; the cluster index would be wrong for non-ASCII text.
    const std::size_t cut = static_cast<std::size_t>(titleClusters[offset].data() - title.data());
    const std::string_view rest = title.substr(0, cut);
    // The separator keeps a choice from being cut out of a word: "new" is the end of "Renew", but
    // "Re" is no group.
    if (rest.empty() || !isChoiceSeparator(lastScalar(rest))) continue;
    const std::string_view group = trimSeparators(rest);
    if (!group.empty()) return std::string(group);
  }
  return std::nullopt;
}

// Line breaks end a word but are not trimmed, so a text that begins with one gives the empty word.
std::string firstWord(std::string_view textIn) {
  const std::string_view trimmedText = text::trimmedOfWhitespace(textIn);
  std::size_t end = 0;
  while (end < trimmedText.size()) {
    const auto d = unicode::decodeScalar(trimmedText, end);
    if (text::isWhitespaceOrNewline(d.scalar)) break;
    end += d.length;
  }
  return unicode::lower(trimmedText.substr(0, end));
}

namespace {

// One attribute within the budget.
std::optional<ax::Value> budgetRead(const platform::Services& sys, const ax::Element& element, std::string_view attribute,
                                    const WindowReadBudget& budget) {
  // Once the budget grants no more time, no message is sent and the attribute counts as
  // unreadable.
  const auto timeout = budget.timeout();
  if (!timeout) return std::nullopt;
  return WindowAccess::read(sys, element, attribute, *timeout);
}

template <class T, class Read>
std::optional<T> as(Read&& read, std::string_view attribute) {
  const auto value = read(attribute);
  return value ? value->template as<T>() : std::nullopt;
}

// Title and enabled state are required, and a failure of either ends the read before further
// messages are sent. A missing key is normal and leaves the entry valid.
template <class Read>
std::optional<MenuEntry> entryWith(Read&& read) {
  auto title = as<std::string>(read, nm::title);
  if (!title) return std::nullopt;
  auto enabled = as<bool>(read, nm::enabled);
  if (!enabled) return std::nullopt;
  MenuEntry entry{std::move(*title), *enabled, as<std::string>(read, nm::menuItemCmdChar), std::nullopt};
  // A failed read leaves the modifiers absent rather than 0, and isCommandN then rejects the entry
  // instead of taking it for plain Command.
  if (entry.commandChar && !entry.commandChar->empty()) entry.modifiers = as<std::int64_t>(read, nm::menuItemCmdModifiers);
  return entry;
}

// Takes two reads, because an item's child is the menu element and the entries are that element's
// children. A failure at either step looks the same as an empty menu.
std::vector<ax::Element> submenuItems(const platform::Services& sys, const ax::Element& element, const WindowReadBudget& budget) {
  const auto children = budgetRead(sys, element, nm::children, budget);
  const auto list = children ? children->as<ax::ElementList>() : std::nullopt;
  if (!list || list->empty()) return {};
  const auto items = budgetRead(sys, list->front(), nm::children, budget);
  return items ? items->as<ax::ElementList>().value_or(ax::ElementList{}) : ax::ElementList{};
}

}  // namespace

std::optional<MenuEntry> readEntry(const platform::Services& sys, const ax::Element& element, const WindowReadBudget& budget) {
  return entryWith([&](std::string_view attribute) { return budgetRead(sys, element, attribute, budget); });
}

std::optional<Menus> readMenus(const platform::Services& sys, platform::Pid pid, bool isFinder) {
  auto clock = sys.clock;
  const WindowReadBudget budget(menuReadLimit, menuReadPerCall, [clock] { return clock->now(); });
  const ax::Element app = sys.accessibility->application(pid);
  auto timeLeft = [&] { return budget.deadline - clock->now(); };

  const auto bar = budgetRead(sys, app, nm::menuBar, budget);
  const auto barElement = bar ? bar->as<ax::Element>() : std::nullopt;
  if (!barElement) return std::nullopt;
  const auto barChildren = budgetRead(sys, *barElement, nm::children, budget);
  const auto barItems = barChildren ? barChildren->as<ax::ElementList>() : std::nullopt;
  if (!barItems) return std::nullopt;

  // Each call waits at most 0.02 s, or the time left when less, so that no single slow call
  // carries the read past its deadline; the deadline is also checked before every item.
  auto budgeted = [&](const ax::Element& element) {
    return [&sys, &budget, element](std::string_view attribute) { return budgetRead(sys, element, attribute, budget); };
  };
  // An unreadable item becomes a blank entry, which counts as a separator. It keeps its place in
  // the list, so the positions of the items after it do not shift.
  auto entryOrBlank = [&](const ax::Element& element) { return entryWith(budgeted(element)).value_or(MenuEntry{}); };

  Menus menus;
  const std::size_t kept = static_cast<std::size_t>(isFinder ? menusReadFinder : menusRead);
  // The index counts menu bar items and starts behind the first two, while the position counts the
  // menus kept: position 0 is bar item 2.
  for (std::size_t index = 2, position = 0; index < barItems->size() && position < kept; ++index, ++position) {
    auto items = submenuItems(sys, (*barItems)[index], budget);
    if (items.size() > static_cast<std::size_t>(itemsPerMenu)) items.resize(itemsPerMenu);
    std::vector<MenuNode<ax::Element>> nodes;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!(timeLeft() > 0)) return std::nullopt;
      const ax::Element& item = items[i];
      // The first menu is kept whole, separators included, because the plan looks for neighbours
      // between separators. Later menus keep only entries with a wanted key.
      if (position == 0) {
        MenuNode<ax::Element> node{entryOrBlank(item), item, {}};
        if (i < static_cast<std::size_t>(firstMenuSubmenuItems) && !node.isSeparator()) {
          const auto read = budgeted(item);
          const auto submenu = as<ax::ElementList>(read, nm::children);
          if (submenu && !submenu->empty()) {
            auto children = as<ax::ElementList>(budgeted(submenu->front()), nm::children).value_or(ax::ElementList{});
            if (children.size() > static_cast<std::size_t>(submenuItemsRead)) children.resize(submenuItemsRead);
            // A long, slow submenu must not carry the read far past its half second: once the
            // deadline has passed the read is absent anyway.
            for (const auto& child : children) {
              if (!(timeLeft() > 0)) return std::nullopt;
              node.children.push_back(MenuNode<ax::Element>{entryOrBlank(child), child, {}});
            }
          }
        }
        nodes.push_back(std::move(node));
        continue;
      }
      if (position >= 3 && !isFinder) continue;
      // The key is read alone first, so an item without a wanted shortcut costs one message
      // instead of up to four. Modifiers are not judged here; the plan checks them.
      const auto key = as<std::string>(budgeted(item), nm::menuItemCmdChar);
      if (!key) continue;
      const std::string wanted = detail::upper(*key);
      const bool candidate = position < 3 ? wanted == "N" : (wanted == "G" || wanted == "K");
      if (!candidate) continue;
      nodes.push_back(MenuNode<ax::Element>{entryOrBlank(item), item, {}});
    }
    // A menu without candidates is still added, since the plan finds the Finder's extra entries by
    // menu position, from 3 on.
    menus.push_back(std::move(nodes));
  }
  // The last reads may have run out of time and left blanks, so the deadline is tested once more
  // before the result counts as complete.
  if (!(timeLeft() > 0)) return std::nullopt;
  return menus;
}

bool perform(const platform::Services& sys, const ax::Element& element, const MenuEntry& expected, bool isCommandNEntry,
             platform::Pid pid) {
  if (auto app = sys.workspace->application(pid); app && !app->isTerminated()) {
    if (app->isHidden()) app->unhide();
    app->activate();
  }
  auto& api = *sys.accessibility;
  const ax::Element appElement = api.application(pid);
  // Bounds the request below to a quarter of a second. Its result is ignored: whether to press is
  // decided by the fresh read, not by the activation.
  api.setMessagingTimeout(appElement, activationTimeout);
  api.setAttribute(appElement, nm::frontmost, ax::Value(true));

  auto clock = sys.clock;
  // Created after the activation, so that time spent there does not use up the tenth of a second
  // for check and press.
  const WindowReadBudget budget(pressLimit, pressPerCall, [clock] { return clock->now(); });
  const auto current = readEntry(sys, element, budget);
  // The expected entry holds the item's own title, which can differ from the one the dock shows
  // when a submenu entry goes by its parent's title.
  const bool same = isCommandNEntry ? isStillAvailable(expected, current) : isUnchanged(expected, current);
  if (!same) return false;
  const auto timeout = budget.timeout();
  if (!timeout) return false;
  // The press gets its own limit from what the budget still allows, and is not sent when that
  // limit cannot be set.
  if (api.setMessagingTimeout(element, *timeout) != ax::code::success) return false;
  return api.performAction(element, nm::press) == ax::code::success;
}

}  // namespace quaymatekit::AppMenuAccess
