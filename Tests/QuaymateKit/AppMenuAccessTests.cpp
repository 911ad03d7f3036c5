/*
 * Exercises the path from an app's menu bar to a pressed menu item. readMenus reads a limited part
 * of the bar into nodes, plan picks the single Command-N entry with its neighbours and submenu
 * choices, and perform brings the app forward, checks the entry again and presses it. The plan
 * tests build their nodes by hand, and the text tests check the title and entry comparisons behind
 * the plan. The read and press tests run on a simulated desk, whose clock shows what each read
 * costs.
 */
#include <gtest/gtest.h>

#include "Platform/PlatformTestSupport.hpp"
#include "QuaymateKit/AppMenuAccess.hpp"

using namespace quaymatekit;
using namespace quaymatekit::AppMenuAccess;
using platformtest::Desk;

namespace {

using Node = MenuNode<int>;
using Menu = std::vector<Node>;
// Gives each built node its own handle, so a test can tell which node a plan chose even where
// titles are alike. Copies of a node keep its handle.
int nextHandle = 1;

Node item(std::string title, std::optional<std::string> key = std::nullopt, std::optional<std::int64_t> modifiers = std::nullopt,
          bool enabled = true, std::vector<Node> children = {}) {
  // A key given without modifiers means Command alone, which is 0; 1 adds Shift. An item without a
  // key keeps both fields empty.
  if (key && !modifiers) modifiers = 0;
  return Node{MenuEntry{std::move(title), enabled, std::move(key), modifiers}, nextHandle++, std::move(children)};
}
// A separator has no mark of its own: it is an entry with an empty title, disabled and without a
// key.
Node separator() { return Node{MenuEntry{"", false, std::nullopt, std::nullopt}, nextHandle++, {}}; }

std::vector<std::string> titles(const std::vector<DockPlan<int>::Item>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.title);
  return out;
}

}  // namespace

// The neighbours come from the group around "New Note", between the two separators. There "Newish"
// is left out as disabled, "New From" because it opens a submenu, and "Nope" because it differs
// from "New" at the third letter. "Newsletter" would match but stands behind the second separator.
TEST(AppMenuPlan, CommandNInTheFirstMenuWithLookAlikeNeighbours) {
  const Menu file{item("Open", "O"),         separator(),
                  item("New Note", "N"),     item("New Folder", "N", 1),
                  item("new smart folder"),  item("Newish", std::nullopt, std::nullopt, false),
                  item("New From", std::nullopt, std::nullopt, true, {item("Template")}),
                  item("Nope"),              separator(),
                  item("Newsletter")};
  const Menu go{item("Connect", "K", 0), item("Go to Folder", "G", 1)};
  // The empty menus push the Go menu to fourth place, where its items are looked for when the app
  // is the Finder.
  const std::vector<Menu> menus{file, Menu{}, Menu{}, go};
  const auto plan = AppMenuAccess::plan(menus, false);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->newWindow.title, "New Note");
  EXPECT_TRUE(plan->newWindow.isCommandN);
  EXPECT_EQ(plan->newWindow.handle, file[2].handle);
  EXPECT_FALSE(plan->choices);
  EXPECT_EQ(titles(plan->others), (std::vector<std::string>{"New Folder", "new smart folder"}));
  // The Finder's Go items follow, Shift-Command-G first whatever the menu order.
  const auto finder = AppMenuAccess::plan(menus, true);
  ASSERT_TRUE(finder);
  EXPECT_EQ(titles(finder->others), (std::vector<std::string>{"New Folder", "new smart folder", "Go to Folder", "Connect"}));
  // With one menu less, Go stands third and adds nothing, so just the two neighbours from the
  // first menu remain.
  EXPECT_TRUE(AppMenuAccess::plan(std::vector<Menu>{file, Menu{}, go}, true)->others.size() == 2);  // fewer than 4 menus
}

TEST(AppMenuPlan, NeighboursMatchOnUpToThreeCharactersOfTheFirstWord) {
  const Menu menu{item("No Way", "N"), item("Now"), item("Nap"), item("  NOWHERE  "), item("N"), item("Open")};
  const auto plan = AppMenuAccess::plan(std::vector<Menu>{menu}, false);
  ASSERT_TRUE(plan);
  // The entry's first word is "No", so two characters are compared: "Now" and "NOWHERE" agree,
  // "Nap" does not. "N" has one character, and that one agrees. Blanks and case are ignored in the
  // comparison, but the title is passed on as it is.
  EXPECT_EQ(titles(plan->others), (std::vector<std::string>{"Now", "  NOWHERE  ", "N"}));
  Menu many{item("New", "N")};
  for (int i = 0; i < 8; ++i) many.push_back(item("New " + std::to_string(i)));
  // Eight titles match, but a plan lists at most six neighbours.
  EXPECT_EQ(AppMenuAccess::plan(std::vector<Menu>{many}, false)->others.size(), 6u);
}

TEST(AppMenuText, FirstWordsMatchOnTheirFirstUpToThreeCharacters) {
  struct Case {
    const char* a;
    const char* b;
    bool matches;
  };
  // The shorter word sets how much is compared, up to three characters: "No" and "Now" agree on
  // two. An empty or blank title must never match, though comparing zero characters would succeed
  // for any word.
  const Case cases[] = {
      {"New Tab", "New Window", true},     {"Newsletter", "New Window", true}, {"Open", "New Window", false},
      {"No", "Now", true},                 {"Nap", "Now", false},              {"NEW", "new", true},
      {"\u00C9dition", "\u00E9dit", true}, {"", "New", false},               {"   ", "New", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(detail::firstWordsMatch(c.a, c.b), c.matches);
  }
}

TEST(AppMenuPlan, SubmenuSearchAndChoiceLimits) {
  // The submenu's new-window entry counts only among its first 20 children.
  auto submenuWithEntryAt = [](std::size_t at) {
    std::vector<Node> children;
    for (std::size_t k = 0; k < at; ++k) children.push_back(item("Plain " + std::to_string(k)));
    children.push_back(item("Document", "N"));
    return std::vector<Menu>{Menu{item("Create", std::nullopt, std::nullopt, true, children)}};
  };
  EXPECT_TRUE(AppMenuAccess::plan(submenuWithEntryAt(19), false));
  EXPECT_FALSE(AppMenuAccess::plan(submenuWithEntryAt(20), false));

  // At most 40 choices, taken from everything after the last separator.
  std::vector<Node> children{item("Document", "N"), separator()};
  // Choices 0 to 44 are offered and the first 40 kept, so the last one is "Choice 39".
  for (int k = 0; k < 45; ++k) children.push_back(item("Choice " + std::to_string(k)));
  const auto plan = AppMenuAccess::plan(std::vector<Menu>{Menu{item("Create", std::nullopt, std::nullopt, true, children)}}, false);
  ASSERT_TRUE(plan && plan->choices);
  ASSERT_EQ(plan->choices->items.size(), 40u);
  EXPECT_EQ(plan->choices->items.back().title, "Choice 39");
  EXPECT_FALSE(plan->choices->items.front().isCommandN);
}

TEST(AppMenuPlan, WhenThereIsNoSingleNewWindowEntry) {
  struct Case {
    const char* label;
    std::vector<Menu> menus;
    std::optional<std::string> shown;
  };
  // Where shown is nullopt there must be no plan at all. Two Command-N entries in different menus
  // give none rather than the first, because it would be unclear which one opens a window.
  // Disabled and blank entries do not count, nor do entries with further modifiers or those past
  // the third menu.
  const std::vector<Case> cases{
      {"in the second menu: no neighbours", {Menu{item("New Tab", "T")}, Menu{item("New Window", "N"), item("New Tab")}}, "New Window"},
      {"lower-case key", {Menu{item("New Window", "n")}}, "New Window"},
      {"in two menus", {Menu{item("New", "N")}, Menu{}, Menu{item("New Other", "N")}}, std::nullopt},
      {"only Shift-Command-N", {Menu{item("New", "N", 1)}}, std::nullopt},
      {"disabled", {Menu{item("New", "N", 0, false)}}, std::nullopt},
      {"blank title", {Menu{item(" \n ", "N")}}, std::nullopt},
      {"beyond the first three menus", {Menu{}, Menu{}, Menu{}, Menu{item("New", "N")}}, std::nullopt},
      {"no menus", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto plan = AppMenuAccess::plan(c.menus, false);
    ASSERT_EQ(plan.has_value(), c.shown.has_value());
    if (plan) {
      EXPECT_EQ(plan->newWindow.title, *c.shown);
      // Of the cases with a plan, this holds for the one whose entry is in the second menu. Its
      // "New Tab" items would match by name, but neighbours are taken from the first menu alone.
      if (c.menus.size() > 1) {
        EXPECT_TRUE(plan->others.empty());
      }
    }
  }
}

TEST(AppMenuPlan, SubmenuEntryShowsTheParentsTitleWithChoices) {
  Menu first{item("Open")};
  const Node document = item("Open Layout: Compact", "N");
  // Choices are the plain items after the separator. "Keyed" is left out for its key, "Off"
  // because it is disabled and "Nested" for its submenu, which leaves "Wide" and "Compact".
  first.push_back(item("Layouts", std::nullopt, std::nullopt, true,
                       {document, separator(), item("Wide"), item("Compact"), item("Keyed", "K"), item("Off", std::nullopt, std::nullopt, false),
                        item("Nested", std::nullopt, std::nullopt, true, {item("x")})}));
  first.push_back(item("Layout Help"));
  const auto plan = AppMenuAccess::plan(std::vector<Menu>{first}, false);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->newWindow.title, "Layouts");
  // Only the shown title is the parent's. Entry and handle stay those of the child, since that is
  // the item to check and press.
  EXPECT_EQ(plan->newWindow.entry, document.entry);
  EXPECT_EQ(plan->newWindow.handle, document.handle);
  ASSERT_TRUE(plan->choices);
  EXPECT_EQ(plan->choices->title, "Open Layout");
  EXPECT_EQ(titles(plan->choices->items), (std::vector<std::string>{"Wide", "Compact"}));
  // Neighbours are compared with the parent's title, "Layouts". Compared with the child's, "Open
  // Layout: Compact", the list would hold "Open" instead.
  EXPECT_EQ(titles(plan->others), (std::vector<std::string>{"Layout Help"}));

  // Without a separator in the submenu there is no group; the group's title falls back to the
  // parent's when no choice is a suffix.
  Menu plain{item("Make", std::nullopt, std::nullopt, true, {item("Thing", "N"), item("Other")})};
  const auto noGroup = AppMenuAccess::plan(std::vector<Menu>{plain}, false);
  ASSERT_TRUE(noGroup);
  EXPECT_FALSE(noGroup->choices);
  Menu suffixless{item("Make", std::nullopt, std::nullopt, true, {item("Thing", "N"), separator(), item("Other")})};
  // "Thing" does not end in "Other", so no group title can be cut from it.
  EXPECT_EQ(AppMenuAccess::plan(std::vector<Menu>{suffixless}, false)->choices->title, "Make");

  // The same submenu under the 13th item is not searched.
  Menu deep;
  // Twelve plain items make the submenu, copied from the plan that succeeded above, the 13th.
  for (int i = 0; i < 12; ++i) deep.push_back(item("Item " + std::to_string(i)));
  deep.push_back(plain.front());
  EXPECT_FALSE(AppMenuAccess::plan(std::vector<Menu>{deep}, false));
}

TEST(AppMenuText, ChoicesTitlesAndFirstWords) {
  struct Case {
    std::string title;
    std::vector<std::string> choices;
    std::optional<std::string> expected;
  };
  // The title of a group is the entry's title without the choice it ends in and without the
  // punctuation before that. Nothing comes back if nothing is left, as for "Compact" and " -
  // Wide", or if the choice is merely the end of a longer word, as in "OpenCompact".
  const Case cases[] = {
      {"Open Layout: Compact", {"Wide", "Compact"}, "Open Layout"},
      {"Compact", {"Compact"}, std::nullopt},
      {"OpenCompact", {"Compact"}, std::nullopt},
      {"Board \u2014 Wide", {"Wide"}, "Board"},
      {" - Wide", {"Wide"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(choicesTitle(c.title, c.choices), c.expected);
  }
  // The first word is lower-cased, and a tab ends it just as a blank does.
  EXPECT_EQ(firstWord("  New\tWindow "), "new");
  EXPECT_EQ(firstWord("\u00C9DIT me"), "\u00E9dit");
}

TEST(AppMenuText, PickAndTheChecksBeforePressing) {
  const MenuEntry n{"New", true, "N", 0};
  const MenuEntry other{"Copy", true, "C", 0};
  // The result is the position of the entry, counted from 0, not that of its menu, which would be
  // 0 here.
  EXPECT_EQ(pick({{other, n}, {other}}), 1u);
  // Two candidates are as good as none.
  EXPECT_FALSE(pick({{n}, {n}}));
  EXPECT_FALSE(pick({{other}}));

  struct Case {
    const char* label;
    MenuEntry expected;
    std::optional<MenuEntry> current;
    bool stillAvailable, unchanged;
  };
  // isStillAvailable asks for an enabled Command-N entry with the same title; isUnchanged compares
  // with whatever the entry was before. They part in the last case: "Zoom" has no key, so it can
  // be unchanged but never a Command-N entry. An absent key and an empty one count as equal there,
  // and without a key the modifiers do not matter. Titles are compared by canonical equivalence,
  // so one accented letter equals a letter followed by its combining accent.
  const Case cases[] = {
      {"same", n, n, true, true},
      {"gone", n, std::nullopt, false, false},
      {"retitled", n, MenuEntry{"New Tab", true, "N", 0}, false, false},
      {"disabled", n, MenuEntry{"New", false, "N", 0}, false, false},
      {"other modifiers", n, MenuEntry{"New", true, "N", 1}, false, false},
      {"key case differs", n, MenuEntry{"New", true, "n", 0}, true, true},
      {"canonically equal title", MenuEntry{"Caf\u00E9", true, "N", 0}, MenuEntry{"Cafe\u0301", true, "N", 0}, true, true},
      {"no key, modifiers ignored", MenuEntry{"Zoom", true, std::nullopt, std::nullopt}, MenuEntry{"Zoom", true, "", 4}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(isStillAvailable(c.expected, c.current), c.stillAvailable);
    EXPECT_EQ(isUnchanged(c.expected, c.current), c.unchanged);
  }
}

TEST(AppMenuRead, ReadsThePlannedPartsOfARealMenuBar) {
  auto desk = Desk::standard();
  const auto menus = readMenus(desk.sys, 501, false);
  ASSERT_TRUE(menus);
  ASSERT_EQ(menus->size(), 3u);  // File, Edit, Window
  // The first menu is kept whole because neighbours and submenus are taken from it. The later ones
  // are there just to find a Command-N entry.
  EXPECT_EQ((*menus)[0].size(), 7u);
  EXPECT_TRUE((*menus)[1].empty());  // nothing with the key N
  const auto plan = AppMenuAccess::plan(*menus, false);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->newWindow.title, "New Note");
  std::vector<std::string> others;
  for (const auto& i : plan->others) others.push_back(i.title);
  EXPECT_EQ(others, (std::vector<std::string>{"New Folder", "New Smart Folder"}));

  const auto finderMenus = readMenus(desk.sys, 502, true);
  ASSERT_TRUE(finderMenus);
  // For the Finder two more menus are read, as the Go items come from the fourth or fifth.
  EXPECT_EQ(finderMenus->size(), 5u);
  const auto finder = AppMenuAccess::plan(*finderMenus, true);
  ASSERT_TRUE(finder);
  EXPECT_EQ(finder->newWindow.title, "New Finder Window");
  others.clear();
  for (const auto& i : finder->others) others.push_back(i.title);
  EXPECT_EQ(others, (std::vector<std::string>{"New Folder", "New Tab", "Go to Folder\u2026", "Connect to Server\u2026"}));
}

TEST(AppMenuRead, UnreadableItemsBecomeBlankEntriesOrAreLeftOut) {
  // The first two menus, "Apple" and "App", are skipped, so "File" becomes the first menu read.
  // Each name under "unreadable" is an attribute whose read fails for that item.
  auto desk = Desk::fromJson(R"({"apps": [{"pid": 9, "menus": [{"title": "Apple", "items": []}, {"title": "App", "items": []},
      {"title": "File", "items": [{"title": "Open", "key": "O"}, {"title": "Gone", "unreadable": ["AXEnabled"]},
                                  {"title": "Untitled", "key": "N", "unreadable": ["AXTitle"]}]},
      {"title": "Edit", "items": [{"title": "Copy", "key": "C"}, {"title": "Nameless", "key": "N", "unreadable": ["AXTitle"]},
                                  {"title": "Keyless", "unreadable": ["AXMenuItemCmdChar"]}, {"title": "New Window", "key": "n"}]},
      {"title": "View", "items": [{"title": "Go", "key": "G", "modifiers": 1}]}]}]})");
  const auto menus = readMenus(desk.sys, 9, false);
  ASSERT_TRUE(menus);
  ASSERT_EQ(menus->size(), 3u);
  const MenuEntry blank{};
  const auto& file = (*menus)[0];
  ASSERT_EQ(file.size(), 3u);
  EXPECT_EQ(file[0].entry, (MenuEntry{"Open", true, "O", 0}));
  // "Gone" keeps its place as a blank entry, which counts as a separator, instead of being dropped
  // from the first menu.
  EXPECT_EQ(file[1].entry, blank);
  EXPECT_TRUE(file[1].isSeparator());
  EXPECT_EQ(file[2].entry, blank);
  // Only items with the key N are kept from the second and third menus; an unreadable title
  // keeps the item as a blank entry.
  const auto& edit = (*menus)[1];
  // "Copy" has another key and the key of "Keyless" cannot be read, so both are dropped.
  // "Nameless" is kept because its N was readable.
  ASSERT_EQ(edit.size(), 2u);
  EXPECT_EQ(edit[0].entry, blank);
  EXPECT_EQ(edit[1].entry, (MenuEntry{"New Window", true, "n", 0}));
  EXPECT_TRUE((*menus)[2].empty());  // "G" counts only in the Finder's fourth and fifth menus
  const auto plan = AppMenuAccess::plan(*menus, false);
  ASSERT_TRUE(plan);
  // "Untitled" and "Nameless" also had the key N, but as blank entries they are no candidates,
  // which leaves a single one.
  EXPECT_EQ(plan->newWindow.title, "New Window");
}

TEST(AppMenuRead, ReadsAtMostFortyItemsAndSubmenusOfTheFirstTwelveOnly) {
  // Builds count JSON items joined by commas, titled with the prefix and a number from 0. The
  // extra text goes inside each item's braces, which is how an item gets its own "items".
  auto list = [](const std::string& prefix, int count, const std::string& extra = "") {
    std::string out;
    for (int i = 0; i < count; ++i) out += std::string(i ? "," : "") + R"({"title": ")" + prefix + std::to_string(i) + "\"" + extra + "}";
    return out;
  };
  const std::string sub = R"(, "items": [)" + list("Sub ", 45) + "]";
  // Items 0 and 12 (the 13th) have submenus; the menu itself has 45 items.
  std::string items = list("Top ", 1, sub) + "," + list("Mid ", 11) + "," + list("Late ", 1, sub) + "," + list("Rest ", 32);
  auto desk = Desk::fromJson(R"({"apps": [{"pid": 9, "menus": [{"title": "Apple", "items": []}, {"title": "App", "items": []},
      {"title": "File", "items": [)" + items + "]}]}]}");
  const auto menus = readMenus(desk.sys, 9, false);
  ASSERT_TRUE(menus);
  ASSERT_EQ(menus->size(), 1u);
  const auto& file = (*menus)[0];
  // The menu has 1 + 11 + 1 + 32 = 45 items, and the read stops after 40. The same limit holds for
  // a submenu, which thus ends at "Sub 39".
  ASSERT_EQ(file.size(), 40u);
  EXPECT_EQ(file[0].children.size(), 40u);
  EXPECT_EQ(file[0].children.back().entry.title, "Sub 39");
  EXPECT_EQ(file[12].entry.title, "Late 0");
  // The 13th item itself is read, but its submenu is not, in line with a plan that searches
  // submenus of the first twelve items.
  EXPECT_TRUE(file[12].children.empty());
}

TEST(AppMenuRead, AbsentRatherThanPartial) {
  auto desk = Desk::standard();
  // A hung app costs one call of 0.02 s: the menu bar's.
  const double hungStart = desk.clock->now();
  EXPECT_FALSE(readMenus(desk.sys, 503, false));
  EXPECT_NEAR(desk.clock->now() - hungStart, 0.02, 1e-6);
  EXPECT_FALSE(readMenus(desk.sys, 504, false));  // no menu bar
  // 40 items of 5 reads at 0.01 s each pass the half second in the middle of the first menu.
  std::string items;
  // Read in full, these items would take 40 x 5 x 0.01 = 2 s, four times the limit.
  for (int i = 0; i < 40; ++i) items += std::string(i ? "," : "") + R"({"title": "Item )" + std::to_string(i) + R"(", "key": "X"})";
  auto slow = Desk::fromJson(R"({"apps": [{"pid": 9, "latency": 0.01, "menus": [{"title": "A", "items": []},
      {"title": "B", "items": []}, {"title": "C", "items": [)" + items + "]}]}]}");
  const double start = slow.clock->now();
  // The items read up to then are thrown away, since a plan made from part of a menu could miss a
  // second Command-N entry.
  EXPECT_FALSE(readMenus(slow.sys, 9, false));
  EXPECT_LT(slow.clock->now() - start, 0.5 + 0.1);
  // A long submenu of a slow app must not carry the read far past the half second either.
  std::string children;
  for (int i = 0; i < 40; ++i) children += std::string(i ? "," : "") + R"({"title": "Sub )" + std::to_string(i) + R"("})";
  auto slowSubmenu = Desk::fromJson(R"({"apps": [{"pid": 9, "latency": 0.01, "menus": [{"title": "A", "items": []},
      {"title": "B", "items": []}, {"title": "C", "items": [{"title": "Open Recent", "items": [)" + children + "]}]}]}]}");
  const double submenuStart = slowSubmenu.clock->now();
  // One parent with 40 children checks that the time limit also holds inside a submenu and not
  // just between the items of a menu.
  EXPECT_FALSE(readMenus(slowSubmenu.sys, 9, false));
  // No call waits past the time left, so the read ends at its deadline.
  EXPECT_LE(slowSubmenu.clock->now() - submenuStart, 0.5 + 1e-6);
  auto empty = Desk::fromJson(R"({"apps": [{"pid": 9, "menus": [{"title": "A", "items": []}]}]})");
  ASSERT_TRUE(readMenus(empty.sys, 9, false));
  // A menu bar with nothing to read after the skipped menus is a valid, empty result, unlike the
  // nullopt for an app without a menu bar.
  EXPECT_TRUE(readMenus(empty.sys, 9, false)->empty());
}

TEST(AppMenuPress, PressesOnlyWhatStillMatches) {
  auto desk = Desk::standard();
  // Puts the other app in front, so that the check for 501 below shows that perform brought it
  // forward.
  desk.sys.workspace->application(502)->activate();
  const auto menus = readMenus(desk.sys, 501, false);
  ASSERT_TRUE(menus);
  const auto plan = AppMenuAccess::plan(*menus, false);
  ASSERT_TRUE(plan);
  const auto& folder = plan->others.front();
  // The fourth argument says that the entry was chosen for its Command-N key and must still have
  // it when pressed.
  EXPECT_TRUE(perform(desk.sys, plan->newWindow.handle, plan->newWindow.entry, true, 501));
  EXPECT_EQ(desk.model->frontmost(), 501);
  EXPECT_EQ(desk.model->actions().back(), (platform::simulation::ActionRecord{501, "AXPress", "New Note"}));

  // Retitled since the plan: activated, but not pressed.
  desk.model->setWindowTitle(*desk.model->menuItem(501, "New Folder"), "New Album");
  // Marks the end of the earlier actions, which already hold a press of "New Note"; the loop below
  // looks at later ones alone.
  const auto before = desk.model->actions().size();
  desk.sys.workspace->application(502)->activate();
  // The stored entry still says "New Folder", so it no longer equals what is read from the item
  // before the press.
  EXPECT_FALSE(perform(desk.sys, folder.handle, folder.entry, false, 501));
  const auto after = desk.model->actions();
  EXPECT_EQ(desk.model->frontmost(), 501);
  for (std::size_t i = before; i < after.size(); ++i) EXPECT_NE(after[i].action, "AXPress");

  // An app that stopped answering cannot be checked within the tenth of a second.
  desk.model->setAppHung(501, true);
  const double start = desk.clock->now();
  EXPECT_FALSE(perform(desk.sys, plan->newWindow.handle, plan->newWindow.entry, true, 501));
  // 0.25 s for "AXFrontmost" on the app element, then the title read gives up after 0.02 s.
  EXPECT_NEAR(desk.clock->now() - start, 0.25 + 0.02, 1e-6);
}

TEST(AppMenuPress, UnhidesAndActivatesTheAppBeforePressing) {
  auto desk = Desk::standard();
  const auto menus = readMenus(desk.sys, 501, false);
  ASSERT_TRUE(menus);
  const auto plan = AppMenuAccess::plan(*menus, false);
  ASSERT_TRUE(plan);
  auto notes = desk.sys.workspace->application(501);
  // Hidden and behind another app, 501 needs both steps, unhiding and activating.
  ASSERT_TRUE(notes->hide());
  desk.sys.workspace->application(502)->activate();
  EXPECT_TRUE(perform(desk.sys, plan->newWindow.handle, plan->newWindow.entry, true, 501));
  EXPECT_FALSE(notes->isHidden());
  EXPECT_TRUE(notes->isActive());
  // Unhidden and activated through the workspace before the press.
  std::vector<std::string> steps;
  for (const auto& a : desk.model->actions()) {
    // Activating 502 must not mix into the steps of 501.
    if (a.pid == 501) steps.push_back(a.action);
  }
  // "hide" comes from the test itself and the other three from perform. The press has to be last,
  // so that it reaches an app that is visible and active.
  EXPECT_EQ(steps, (std::vector<std::string>{"hide", "unhide", "activate", "AXPress"}));
  // Pressed as a command-N entry, a Shift-Command-N entry fails the check before pressing.
  const auto& folder = plan->others.front();
  ASSERT_EQ(folder.entry.modifiers, 1);
  // Reads the titles of all presses anew at each call, so two results can be compared before and
  // after an attempt.
  auto presses = [&] {
    std::vector<std::string> out;
    for (const auto& a : desk.model->actions()) {
      if (a.action == "AXPress") out.push_back(a.title);
    }
    return out;
  };
  const auto before = presses();
  // The item has not changed, but its modifiers are 1 and a Command-N entry needs 0, so this fails
  // without a press. The same handle and entry go through below with false, which shows that the
  // flag alone made the difference.
  EXPECT_FALSE(perform(desk.sys, folder.handle, folder.entry, true, 501));
  EXPECT_EQ(presses(), before);
  EXPECT_TRUE(perform(desk.sys, folder.handle, folder.entry, false, 501));
  EXPECT_EQ(presses().size(), before.size() + 1);
  EXPECT_EQ(presses().back(), "New Folder");
}
