/*
 * Exercises DockLayout, a list of tiles in which groups hold members of their own, through moving,
 * inserting, editing, grouping, comparing and JSON decoding. Small numbers stand for tiles:
 * helpers turn them into ids, paths and whole layouts, a test applies an operation, and the
 * outcome is mostly checked as a list of ids in order. Two notions of sameness run through the
 * cases: the id, which names one tile, and the target, which decides whether something is already
 * present. Each test builds its own layouts, so no state passes between tests and their order does
 * not matter.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "VidoDuro/Content/DecodeLedger.hpp"
#include "VidoDuro/Content/DockLayout.hpp"

namespace vidoduro {
namespace {

// The number is written as twelve hexadecimal digits, so uuid(10) ends in 00A. Parsing is
// dereferenced unchecked, so n must not be negative: a minus sign would make the text malformed.
Uuid uuid(int n) { return *Uuid::parse(fmt::format("00000000-0000-4000-8000-{:012X}", n)); }

// Path and bundle id both follow from n, so two calls with the same number give equal tiles, and
// different numbers give different targets.
DockItem app(int n) {
  return DockItem{.id = uuid(n), .kind = DockItemKind::app, .path = fmt::format("/Applications/App{}.app", n),
                  .bundleID = fmt::format("com.example.app{}", n)};
}
// The letter before the number keeps file(1) and folder(1) at different paths, although both carry
// uuid(1).
DockItem file(int n) { return DockItem{.id = uuid(n), .kind = DockItemKind::file, .path = fmt::format("/Users/me/f{}", n)}; }
DockItem folder(int n) { return DockItem{.id = uuid(n), .kind = DockItemKind::folder, .path = fmt::format("/Users/me/d{}", n)}; }
DockItem tile(int n, DockItemKind kind) { return DockItem{.id = uuid(n), .kind = kind}; }
// An absent member list and an empty one are different values, and tests below tell them apart.
// Passing {} here yields the absent one; an empty list needs std::vector<DockItem>{}.
DockItem group(int n, std::optional<std::vector<DockItem>> members) {
  return DockItem{.id = uuid(n), .kind = DockItemKind::group, .members = std::move(members)};
}
// The same target as `item` under another identity.
DockItem again(DockItem item, int n) {
  item.id = uuid(n);
  return item;
}

std::vector<Uuid> ids(const std::vector<DockItem>& list) {
  std::vector<Uuid> out;
  for (const auto& t : list) out.push_back(t.id);
  return out;
}
std::vector<Uuid> ids(std::initializer_list<int> numbers) {
  std::vector<Uuid> out;
  for (int n : numbers) out.push_back(uuid(n));
  return out;
}

// With the default start, tile n sits at index n - 1, which is how the positions in the tests
// below are to be read.
DockLayout apps(int count, int first = 1) {
  DockLayout layout;
  for (int i = first; i < first + count; ++i) layout.items.push_back(app(i));
  return layout;
}

// ---- finding and moving

TEST(DockLayoutMove, MovesCountingPositionsBeforeTheMove) {
  // A..E are uuid(1)..uuid(5).
  struct Case {
    int tile;
    std::int64_t to;
    std::vector<Uuid> expected;
  };
  // A target position names a gap in the list as it was. Tile 2 to position 3 means in front of
  // tile 4; once tile 2 has left index 1, that gap is index 2, giving 1 3 2 4 5. For the same
  // reason tile 3 to position 3, the gap right behind itself, changes nothing. Positions out of
  // range clamp to the ends, and the unknown tile 42 leaves the list alone.
  const Case cases[] = {
      {2, 3, ids({1, 3, 2, 4, 5})}, {2, 5, ids({1, 3, 4, 5, 2})},  {4, 0, ids({4, 1, 2, 3, 5})},
      {2, 99, ids({1, 3, 4, 5, 2})}, {2, -7, ids({2, 1, 3, 4, 5})}, {5, 4, ids({1, 2, 3, 4, 5})},
      {3, 3, ids({1, 2, 3, 4, 5})},  {42, 0, ids({1, 2, 3, 4, 5})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("tile {} to {}", c.tile, c.to));
    DockLayout layout = apps(5);
    layout.move(uuid(c.tile), c.to);
    EXPECT_EQ(ids(layout.items), c.expected);
  }
}

TEST(DockLayoutFind, IndexActsOnTheFirstTileWithAnId) {
  // Two tiles share uuid(2) here, with different targets, to show that lookup and removal stop at
  // the first match and leave the second in place.
  DockLayout layout{{app(1), app(2), again(file(3), 2)}};
  EXPECT_EQ(layout.index(uuid(2)), 1u);
  EXPECT_EQ(layout.index(uuid(9)), std::nullopt);
  EXPECT_EQ(layout.remove(uuid(2)), app(2));
  EXPECT_EQ(layout.index(uuid(2)), 1u);  // the file with the same id is next
  EXPECT_EQ(layout.remove(uuid(9)), std::nullopt);
  // Unlike index, contains goes by target: app(1) is found although the id asked with is 50.
  EXPECT_TRUE(layout.contains(again(app(1), 50)));
  EXPECT_FALSE(layout.contains(app(7)));
}

TEST(DockLayoutFind, AppsEnd) {
  using K = DockItemKind;
  struct Case {
    std::vector<DockItemKind> kinds;
    std::size_t end;
  };
  // The expected end lies one past the last app or group of the first run of them. A spacer inside
  // the run is bridged but a trailing one is not counted, so the first case ends at 4, before the
  // second spacer. A folder or separator closes the run, while a folder ahead of the first app is
  // passed over.
  const Case cases[] = {
      {{K::app, K::app, K::spacer, K::group, K::spacer, K::file}, 4},
      {{K::app, K::folder, K::group}, 1},
      {{K::spacer, K::group, K::file}, 2},
      {{}, 0},
      {{K::folder, K::app, K::group, K::group, K::spacer}, 4},
      {{K::group, K::app, K::separator, K::group}, 2},
  };
  for (const Case& c : cases) {
    DockLayout layout;
    for (std::size_t i = 0; i < c.kinds.size(); ++i) layout.items.push_back(tile(static_cast<int>(i), c.kinds[i]));
    SCOPED_TRACE(::testing::PrintToString(c.end));
    EXPECT_EQ(layout.appsEnd(), c.end);
  }
}

// ---- inserting

TEST(DockLayoutInsert, SingleTileRefusesKnownTargetsAndAFullList) {
  // 300 tiles is the limit for single inserts. A known target is answered with the id of the tile
  // already present, 17 rather than 900, even when the list is full; an unknown one gets no id.
  // Neither changes the list.
  DockLayout full = apps(300);
  const DockItem known = again(app(17), 900);
  EXPECT_EQ(full.insert(known, 0), uuid(17));
  EXPECT_EQ(full.insert(app(301), 0), std::nullopt);
  EXPECT_EQ(full, apps(300));

  struct Case {
    std::int64_t at;
    std::vector<Uuid> expected;
  };
  const Case cases[] = {{500, ids({1, 2, 3, 9})}, {-3, ids({9, 1, 2, 3})}, {1, ids({1, 9, 2, 3})}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    DockLayout layout = apps(3);
    DockItem item = app(9);
    item.tint = StackTint{};  // stored unchanged: not canonicalized
    EXPECT_EQ(layout.insert(item, c.at), uuid(9));
    EXPECT_EQ(ids(layout.items), c.expected);
    EXPECT_EQ(layout.items[*layout.index(uuid(9))], item);
  }
}

TEST(DockLayoutInsert, SeveralTilesUpToTheCallersLimit) {
  DockLayout layout = apps(298);
  const std::vector<DockItem> given{app(1000), app(1001), app(1002), app(1003), app(1004)};
  // The return value counts tiles turned away for lack of room: 298 tiles leave space for two of
  // the five, so three are refused. Those that fit are taken from the front and keep their order.
  EXPECT_EQ(layout.insert(given, 1, 300), 3);
  ASSERT_EQ(layout.items.size(), 300u);
  EXPECT_EQ(layout.items[1], app(1000));
  EXPECT_EQ(layout.items[2], app(1001));
  EXPECT_EQ(layout.items[3], app(2));

  DockLayout small = apps(2);
  // Repeats are skipped without counting as refused. Tile 8 repeats tile 7 within the batch and
  // tile 9 repeats app(1) in the list, so two tiles join and the result is 0.
  const std::vector<DockItem> withRepeats{app(7), again(app(7), 8), again(app(1), 9), file(10)};
  EXPECT_EQ(small.insert(withRepeats, 99, 300), 0);
  EXPECT_EQ(ids(small.items), ids({1, 2, 7, 10}));

  DockLayout none = apps(2);
  // A limit below the current size refuses the whole batch but never trims tiles already present;
  // a negative limit acts like zero.
  EXPECT_EQ(none.insert(std::vector<DockItem>{app(5), app(6)}, 0, 0), 2);
  EXPECT_EQ(none.insert(std::vector<DockItem>{app(5)}, 0, -4), 1);
  EXPECT_EQ(none, apps(2));
}

// ---- editing one tile

TEST(DockLayoutUpdate, KeepsTheIdAndStoresTheCanonicalForm) {
  DockLayout layout = apps(3);
  // The callback may overwrite anything, but the id is restored afterwards and the tint, which an
  // app tile does not keep, is dropped. Insert differs here: it stores the tint as given.
  layout.update(uuid(2), [](DockItem& t) {
    t.id = uuid(77);
    t.tint = StackTint{};
    t.name = "Renamed";
  });
  DockItem expected = app(2);
  expected.name = "Renamed";
  EXPECT_EQ(layout.items[1], expected);
  EXPECT_FALSE(layout.items[1].tint);

  // For an unknown id the callback must not run at all, since there is no tile to hand it.
  bool called = false;
  layout.update(uuid(99), [&](DockItem&) { called = true; });
  EXPECT_FALSE(called);
}

// ---- groups

TEST(DockLayoutMembers, AddMember) {
  DockItem styledFolder = folder(30);
  // Each of these three settings differs from a plain folder, so the comparison at the end of the
  // test fails if any one of them survives joining a group.
  styledFolder.stackStyle = StackStyle{};
  styledFolder.tint = StackTint{};
  styledFolder.sortAscending = false;
  DockItem plainFolder = folder(30);

  // Ids 500 to 563 are clear of the file(20) offered later, so that the refusal comes from the
  // full group and not from a repeated target.
  std::vector<DockItem> sixtyFour;
  for (int i = 0; i < 64; ++i) sixtyFour.push_back(file(500 + i));

  struct Case {
    const char* what;
    DockLayout layout;
    DockItem item;
    Uuid group;
    std::optional<std::int64_t> at;
    bool added;
    // Left empty where the tile addressed is no group or does not exist; the whole layout is then
    // compared with its original instead.
    std::optional<std::vector<Uuid>> members;  // of the group afterwards
  };
  // The result tells whether a member was added, not whether anything changed: offering a known
  // target with a position returns false yet moves the existing member, which keeps its id 1
  // rather than taking 40. Without a position the same offer has no effect. An absent member list
  // is created on the first addition.
  const Case cases[] = {
      {"a trash tile", DockLayout{{group(10, std::vector<DockItem>{})}}, tile(20, DockItemKind::trash), uuid(10), {}, false,
       std::vector<Uuid>{}},
      {"to an app tile", DockLayout{{app(10)}}, file(20), uuid(10), {}, false, std::nullopt},
      {"no such group", DockLayout{{group(10, {})}}, file(20), uuid(11), {}, false, std::nullopt},
      {"to an absent member list", DockLayout{{group(10, std::nullopt)}}, file(20), uuid(10), {}, true, ids({20})},
      {"at the end", DockLayout{{group(10, std::vector<DockItem>{file(1), file(2)})}}, app(20), uuid(10), {}, true,
       ids({1, 2, 20})},
      {"at a clamped position", DockLayout{{group(10, std::vector<DockItem>{file(1), file(2)})}}, app(20), uuid(10), -5,
       true, ids({20, 1, 2})},
      {"known target without position", DockLayout{{group(10, std::vector<DockItem>{file(1), file(2), file(3)})}},
       again(file(1), 40), uuid(10), {}, false, ids({1, 2, 3})},
      {"known target with position moves it", DockLayout{{group(10, std::vector<DockItem>{file(1), file(2), file(3)})}},
       again(file(1), 40), uuid(10), 99, false, ids({2, 3, 1})},
      {"group of 64", DockLayout{{group(10, sixtyFour)}}, file(20), uuid(10), {}, false, ids(sixtyFour)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DockLayout layout = c.layout;
    EXPECT_EQ(layout.addMember(c.item, c.group, c.at), c.added);
    if (c.members) {
      EXPECT_EQ(ids(layout.items.front().groupMembers()), *c.members);
    } else {
      EXPECT_EQ(layout, c.layout);
    }
  }

  SCOPED_TRACE("a member carries no folder options and no colour");
  DockLayout layout{{group(10, std::vector<DockItem>{})}};
  EXPECT_TRUE(layout.addMember(styledFolder, uuid(10)));
  EXPECT_EQ(layout.items[0].groupMembers(), std::vector<DockItem>{plainFolder});
}

TEST(DockLayoutMembers, AddMemberKeepsTheListWideLimit) {
  DockLayout layout;
  for (int g = 0; g < 10; ++g) {
    std::vector<DockItem> members;
    // Steps of 100 per group with 60 members each keep all paths distinct, so no member is taken
    // for a repeat.
    for (int i = 0; i < 60; ++i) members.push_back(file(1000 + g * 100 + i));
    layout.items.push_back(group(g, members));
  }
  ASSERT_EQ(layout.memberCount(), 600u);
  // Group 3 holds 60 members and has room under its own limit of 64, so this refusal comes from
  // the limit of 600 across all groups.
  EXPECT_FALSE(layout.addMember(file(5), uuid(3)));
  // Removing a group takes its 60 members out of the count: 600 - 60 + 1 gives the 541 below.
  EXPECT_TRUE(layout.remove(uuid(0)));
  EXPECT_TRUE(layout.addMember(file(5), uuid(3)));
  EXPECT_EQ(layout.memberCount(), 541u);
}

TEST(DockLayoutMembers, FindRemoveAndMoveMembers) {
  DockLayout layout{{app(1), group(10, std::vector<DockItem>{file(11), file(12), file(13)}), group(20, std::nullopt),
                     again(app(2), 12)}};
  // The pair is the index of the group in the list, then the index of the member inside it.
  EXPECT_EQ(layout.group(uuid(13)), (DockLayout::MemberPosition{1, 2}));
  EXPECT_EQ(layout.group(uuid(12)), (DockLayout::MemberPosition{1, 1}));  // the tile with that id is no member
  EXPECT_EQ(layout.group(uuid(1)), std::nullopt);
  EXPECT_EQ(layout.memberCount(), 3u);

  // Member positions follow the same rule as tile positions: 3 is the gap behind the last of three
  // members, counted before the move.
  layout.moveMember(uuid(11), uuid(10), 3);
  EXPECT_EQ(ids(layout.items[1].groupMembers()), ids({12, 13, 11}));
  layout.moveMember(uuid(11), uuid(20), 0);  // not in that group
  layout.moveMember(uuid(11), uuid(99), 0);
  EXPECT_EQ(ids(layout.items[1].groupMembers()), ids({12, 13, 11}));
  // A move that finds nothing must not turn the absent list into an empty one.
  EXPECT_FALSE(layout.items[2].members.has_value());

  EXPECT_EQ(layout.removeMember(uuid(13), uuid(10)), file(13));
  EXPECT_EQ(layout.removeMember(uuid(13), uuid(10)), std::nullopt);
  EXPECT_EQ(layout.removeMember(uuid(11), uuid(20)), std::nullopt);
  EXPECT_EQ(layout.removeMember(uuid(11), uuid(99)), std::nullopt);
  EXPECT_EQ(ids(layout.items[1].groupMembers()), ids({12, 11}));
}

TEST(DockLayoutGroups, MakeGroup) {
  DockLayout layout{{app(1), app(2), tile(3, DockItemKind::separator), file(4), app(5)}};
  // The separator cannot be a member and stays where it is, and the unknown id 99 is ignored.
  // Members follow as 2, 4, and position 5, the old end, becomes index 3 after two tiles have
  // left.
  const auto id = layout.makeGroup(std::string("Work"), ids({2, 3, 4, 99}), 5);
  ASSERT_TRUE(id);
  ASSERT_EQ(layout.items.size(), 4u);
  EXPECT_EQ(ids(layout.items), (std::vector<Uuid>{uuid(1), uuid(3), uuid(5), *id}));
  const DockItem& made = layout.items[3];
  EXPECT_EQ(made.kind, DockItemKind::group);
  EXPECT_EQ(made.name, "Work");
  EXPECT_EQ(made.groupMembers(), (std::vector<DockItem>{app(2), file(4)}));

  // Nothing in this selection can join: a separator, an existing group, as groups do not nest, and
  // an unknown id. Without members no group is made and the list stays equal.
  DockLayout unchanged{{app(1), tile(3, DockItemKind::separator), group(8, {})}};
  const DockLayout before = unchanged;
  EXPECT_EQ(unchanged.makeGroup(std::nullopt, ids({3, 8, 42}), 0), std::nullopt);
  EXPECT_EQ(unchanged, before);
}

TEST(DockLayoutGroups, MakeGroupPlacesTheGroupWhereThePositionStood) {
  struct Case {
    std::int64_t at;
    std::size_t groupIndex;
  };
  // A B C D E with B and D grouped: positions count in the list before the change.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {99, 3}, {-9, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    DockLayout layout = apps(5);
    const auto id = layout.makeGroup(std::nullopt, ids({2, 4}), c.at);
    ASSERT_TRUE(id);
    EXPECT_EQ(layout.index(*id), c.groupIndex);
  }
}

TEST(DockLayoutGroups, MakeGroupTakesAtMostSixtyFourMembers) {
  DockLayout layout = apps(70);
  std::vector<Uuid> all = ids(layout.items);
  // Position 70 less the 64 tiles that really moved is 6, behind the six left over. Subtracting
  // all 70 picked ids would put the group at the front.
  const auto id = layout.makeGroup(std::nullopt, all, 70);
  ASSERT_TRUE(id);
  ASSERT_EQ(layout.items.size(), 7u);  // six picked tiles stay beside the group
  const auto members = layout.items.back().groupMembers();
  ASSERT_EQ(members.size(), 64u);
  EXPECT_EQ(members.back().id, uuid(64));
  // The position counted the 64 tiles that left the list, not the six that stayed.
  EXPECT_EQ(ids(layout.items), (std::vector<Uuid>{uuid(65), uuid(66), uuid(67), uuid(68), uuid(69), uuid(70), *id}));
}

TEST(DockLayoutGroups, MakeBundle) {
  SCOPED_TRACE("around a folder");
  DockLayout folders{{folder(1), app(2)}};
  // A bundle can be built around an app tile alone; a folder or an unknown id gives no bundle and
  // leaves the list untouched.
  EXPECT_EQ(folders.makeBundle(uuid(1), {app(3)}), std::nullopt);
  EXPECT_EQ(folders.makeBundle(uuid(9), {app(3)}), std::nullopt);
  EXPECT_EQ(folders, (DockLayout{{folder(1), app(2)}}));

  SCOPED_TRACE("only new apps join");
  DockItem anchor = app(2);
  anchor.tint = StackTint{};
  DockLayout layout{{folder(1), anchor, app(3)}};
  // Of the five offered, 40 repeats the anchor's target, 41 is a file and 43 repeats 42, leaving
  // 42 and 44 beside the anchor. The bundle takes the anchor's place at index 1, so the list stays
  // at three tiles.
  const auto id = layout.makeBundle(uuid(2), {again(app(2), 40), file(41), app(42), again(app(42), 43), app(44)},
                                    std::string("Tools"));
  ASSERT_TRUE(id);
  ASSERT_EQ(layout.items.size(), 3u);
  const DockItem& bundle = layout.items[1];
  EXPECT_EQ(bundle.id, *id);
  EXPECT_TRUE(bundle.isBundle());
  EXPECT_EQ(bundle.name, "Tools");
  const auto members = bundle.groupMembers();
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0], app(2));  // canonical: no tint, own id
  EXPECT_TRUE(members[1].sameTarget(app(42)));
  EXPECT_TRUE(members[2].sameTarget(app(44)));
  EXPECT_NE(members[1].id, uuid(42));  // further apps get fresh ids
  EXPECT_NE(members[1].id, members[2].id);

  SCOPED_TRACE("at most 64 members");
  DockLayout big = apps(1);
  std::vector<DockItem> more;
  for (int i = 100; i < 200; ++i) more.push_back(app(i));
  const auto bigID = big.makeBundle(uuid(1), more);
  ASSERT_TRUE(bigID);
  EXPECT_EQ(big.items[0].groupMembers().size(), 64u);
  // The anchor takes one of the 64 places, leaving 63 for apps 100 to 162.
  EXPECT_TRUE(big.items[0].groupMembers().back().sameTarget(app(162)));
}

TEST(DockLayoutGroups, UngroupSkipsTargetsAlreadyInTheList) {
  // Member 12 repeats the target of the first tile and 14 repeats member 11, so both vanish. The
  // other two take the group's place in order and keep their ids.
  DockLayout layout{{app(1), group(10, std::vector<DockItem>{file(11), again(app(1), 12), file(13), again(file(11), 14)}),
                     app(2)}};
  layout.ungroup(uuid(10));
  EXPECT_EQ(ids(layout.items), ids({1, 11, 13, 2}));

  DockLayout notGroups{{app(1), group(10, std::nullopt)}};
  notGroups.ungroup(uuid(1));
  notGroups.ungroup(uuid(99));
  EXPECT_EQ(notGroups.items.size(), 2u);
  // A group without a member list is still a group: it dissolves into nothing, whereas the app and
  // the unknown id above were left alone.
  notGroups.ungroup(uuid(10));
  EXPECT_EQ(ids(notGroups.items), ids({1}));
}

// ---- comparing and copying

TEST(DockLayoutCompare, SameContentIgnoresOnlyIdentities) {
  const DockLayout base{{app(1), group(10, std::vector<DockItem>{file(11), file(12)}), group(20, std::nullopt)}};
  DockLayout renamed = base.withFreshIDs();
  EXPECT_NE(renamed, base);
  EXPECT_TRUE(renamed.sameContent(base));
  // Going through allItems on both sides covers members too, so a copy that renewed the ids of
  // top-level tiles alone would fail.
  for (const auto& t : renamed.allItems()) {
    for (const auto& u : base.allItems()) EXPECT_NE(t.id, u.id);
  }

  // An absent member list and an empty one count as different content.
  DockLayout emptied = base;
  emptied.items[2].members.emplace();
  EXPECT_FALSE(emptied.sameContent(base));

  DockLayout reordered = base;
  std::swap((*reordered.items[1].members)[0], (*reordered.items[1].members)[1]);
  EXPECT_FALSE(reordered.sameContent(base));

  DockLayout shorter = base;
  shorter.items.pop_back();
  EXPECT_FALSE(shorter.sameContent(base));
  // Compared in both directions, because a check that walked just one list would accept a shorter
  // one that matches as far as it goes.
  EXPECT_FALSE(base.sameContent(shorter));

  DockLayout renamedMember = base;
  (*renamedMember.items[1].members)[0].name = "x";
  EXPECT_FALSE(renamedMember.sameContent(base));
}

TEST(DockLayoutCompare, AllItemsListsMembersAfterTheirGroup) {
  const DockLayout layout{{app(1), group(10, std::vector<DockItem>{file(11), file(12)}), app(2), group(20, std::nullopt)}};
  // A group comes directly before its members and the next tile follows them; a group with no list
  // contributes itself alone.
  EXPECT_EQ(ids(layout.allItems()), ids({1, 10, 11, 12, 2, 20}));
}

// ---- coding

TEST(DockLayoutCoding, LeavesOutUnreadableTilesIntoTheLedger) {
  // The second tile lacks its kind and so cannot be read, while the unknown key "other" is no
  // error. Doubled braces are format escapes for single ones.
  const std::string text = fmt::format(R"({{"items": [{{"id": "{}", "kind": "app", "path": "/A.app"}},
      {{"id": "{}", "path": "/B.app"}}, {{"id": "{}", "kind": "file", "path": "/c"}}], "other": 1}})",
                                       uuid(1).text(), uuid(2).text(), uuid(3).text());
  auto ledger = std::make_shared<DecodeLedger>();
  const json::Context context = DecodeLedger::makeContext(ledger);
  const DockLayout layout = json::decode<DockLayout>(text, &context);
  EXPECT_EQ(ids(layout.items), ids({1, 3}));
  EXPECT_EQ(ledger->dropped(), 1);
  ASSERT_FALSE(ledger->issues().empty());
  const std::string path = ledger->issues().front().path;
  // Guards the subtraction below: for a shorter path the unsigned difference would wrap and substr
  // would throw.
  ASSERT_GE(path.size(), 8u);
  // The index is the tile's place in the JSON array, not in the decoded list, where index 1 holds
  // the third tile. Just the ending is compared, whatever prefix the path has.
  EXPECT_EQ(path.substr(path.size() - 8), "items[1]");

  EXPECT_THROW((void)json::decode<DockLayout>(text), DecodingError);  // no ledger: the tile fails the layout
}

TEST(DockLayoutCoding, TooManyUnreadableTilesFailTheRead) {
  for (const int unreadable : {1000, 1001}) {
    SCOPED_TRACE(unreadable);
    std::string text = R"({"items": [)";
    for (int i = 0; i < unreadable; ++i) text += i ? R"(,{"kind": 5})" : R"({"kind": 5})";
    text += "]}";
    auto ledger = std::make_shared<DecodeLedger>();
    const json::Context context = DecodeLedger::makeContext(ledger);
    // The expected outcome follows the ledger's own constant. The two counts stay on either side
    // of the boundary only while that cap is 1000; if it changes, adjust them too.
    if (unreadable <= DecodeLedger::cap) {
      EXPECT_TRUE(json::decode<DockLayout>(text, &context).items.empty());
      EXPECT_EQ(ledger->dropped(), unreadable);
    } else {
      EXPECT_THROW((void)json::decode<DockLayout>(text, &context), DecodeLedger::TooManyDropped);
    }
  }
}

TEST(DockLayoutCoding, ShapeOfTheDocument) {
  struct Case {
    const char* json;
    bool reads;
    std::size_t count;
  };
  // A missing or null "items" reads as an empty list, but any other non-array value there, or a
  // root that is not an object, is an error.
  const Case cases[] = {{"{}", true, 0},          {R"({"items": null})", true, 0}, {R"({"items": []})", true, 0},
                        {R"({"items": {}})", false, 0}, {R"({"items": 3})", false, 0}, {"[]", false, 0},
                        {"null", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    if (c.reads) {
      EXPECT_EQ(json::decode<DockLayout>(c.json).items.size(), c.count);
    } else {
      EXPECT_THROW((void)json::decode<DockLayout>(c.json), DecodingError);
    }
  }
  // The key is written even for an empty list, although reading does not require it.
  EXPECT_EQ(json::encodeToString(DockLayout{}), R"({"items":[]})");
}

TEST(DockLayoutCoding, RoundTripsAndChecksNoLimit) {
  // One tile more than a single insert allows: decoding must neither trim nor reject such a list.
  // The two groups check that a filled and an absent member list both survive, making 303 tiles in
  // all.
  DockLayout layout = apps(301);
  layout.items.push_back(group(1000, std::vector<DockItem>{file(1001), folder(1002)}));
  layout.items.push_back(group(2000, std::nullopt));
  const DockLayout back = json::decode<DockLayout>(json::encodeToString(layout, json::WriterOptions::settings));
  EXPECT_EQ(back, layout);
  EXPECT_EQ(back.items.size(), 303u);
}

}  // namespace
}  // namespace vidoduro
