#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "VidoDuro/Content/FileDropPlanner.hpp"
#include "VidoDuro/Content/StackRules.hpp"
#include "VidoDuro/Content/StackSorter.hpp"

namespace vidoduro {
namespace {

StackEntry entry(std::string path, std::string name, std::optional<std::string> kind = std::nullopt,
                 std::optional<double> added = std::nullopt,
                 std::optional<double> modified = std::nullopt,
                 std::optional<double> created = std::nullopt) {
  return StackEntry{std::move(path), std::move(name), false,    false,  false,
                    std::move(kind), added,           modified, created};
}

std::vector<std::string> paths(const std::vector<StackEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.path);
  return out;
}

TEST(StackSorting, OrdersAsTheFinderDoes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<StackEntry> named = {
      entry("/f/File 10", "File 10"), entry("/f/b", "file 2"),    entry("/f/a", "File 2"),
      entry("/f/apple", "Apple"),     entry("/f/Zebra", "zebra"),
  };
  const std::vector<StackEntry> kinded = {
      entry("/k/3", "b", "Folder"),
      entry("/k/2", "a", "Folder"),
      entry("/k/1", "c", "Document"),
      entry("/k/4", "A", std::nullopt),
  };
  const std::vector<StackEntry> dated = {
      entry("/d/none-b", "b"),
      entry("/d/old", "old", std::nullopt, std::nullopt, 100.0),
      entry("/d/new", "new", std::nullopt, std::nullopt, 300.0),
      entry("/d/none-a", "a", std::nullopt, std::nullopt, nan),
      entry("/d/mid-z", "z", std::nullopt, std::nullopt, 200.0),
      entry("/d/mid-m", "m", std::nullopt, std::nullopt, 200.0),
  };
  const std::vector<StackEntry> added = {
      entry("/a/created", "c", std::nullopt, std::nullopt, std::nullopt, 150.0),
      entry("/a/late", "l", std::nullopt, 400.0, std::nullopt, 10.0),
      entry("/a/early", "e", std::nullopt, 100.0),
      entry("/a/none", "n"),
  };
  struct Case {
    const char* name;
    const std::vector<StackEntry>& entries;
    StackSortKey key;
    bool ascending;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"name ascending: digits by value, case ignored, same names by path",
       named,
       StackSortKey::name,
       true,
       {"/f/apple", "/f/a", "/f/b", "/f/File 10", "/f/Zebra"}},
      {"name descending: same names by descending path",
       named,
       StackSortKey::name,
       false,
       {"/f/Zebra", "/f/File 10", "/f/b", "/f/a", "/f/apple"}},
      {"kind descending: same kind by ascending name",
       kinded,
       StackSortKey::kind,
       false,
       {"/k/2", "/k/3", "/k/1", "/k/4"}},
      {"kind ascending: absent kind first",
       kinded,
       StackSortKey::kind,
       true,
       {"/k/4", "/k/1", "/k/2", "/k/3"}},
      {"modified descending: newest first, undated last by name",
       dated,
       StackSortKey::dateModified,
       false,
       {"/d/new", "/d/mid-m", "/d/mid-z", "/d/old", "/d/none-a", "/d/none-b"}},
      {"modified ascending: undated still last",
       dated,
       StackSortKey::dateModified,
       true,
       {"/d/old", "/d/mid-m", "/d/mid-z", "/d/new", "/d/none-a", "/d/none-b"}},
      {"added falls back to created",
       added,
       StackSortKey::dateAdded,
       true,
       {"/a/early", "/a/created", "/a/late", "/a/none"}},
      {"created ignores added",
       added,
       StackSortKey::dateCreated,
       true,
       {"/a/late", "/a/created", "/a/early", "/a/none"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(paths(StackSorter::sorted(c.entries, c.key, c.ascending, "en_US")), c.expected);
  }
}

TEST(StackSorting, StableForSameNameAndPathAndTrivialLists) {
  StackEntry first = entry("/x/same", "Same");
  first.isFolder = true;
  const StackEntry second = entry("/x/same", "same");
  const auto out = StackSorter::sorted({first, second}, StackSortKey::name, false, "de_DE");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], first);
  EXPECT_EQ(out[1], second);
  EXPECT_TRUE(StackSorter::sorted({}, StackSortKey::kind, true).empty());
  EXPECT_EQ(StackSorter::sorted({first}, StackSortKey::dateAdded, true),
            std::vector<StackEntry>{first});
}

TEST(StackSorting, CollatesByTheLocaleAndComparesPathsCanonically) {
  // German collation puts "ä" with "a"; the composed and decomposed forms of one path are one path,
  // so the tie between them keeps the input order.
  const std::vector<StackEntry> entries = {entry("/g/z", "Zug"), entry("/g/ae", "\xC3\xA4rger"),
                                           entry("/g/b", "Bach")};
  EXPECT_EQ(paths(StackSorter::sorted(entries, StackSortKey::name, true, "de_DE")),
            (std::vector<std::string>{"/g/ae", "/g/b", "/g/z"}));
  const std::vector<StackEntry> same = {entry("/g/\xC3\xA9", "e"), entry("/g/e\xCC\x81", "E")};
  EXPECT_EQ(paths(StackSorter::sorted(same, StackSortKey::name, true, "en_US")), paths(same));
  EXPECT_EQ(paths(StackSorter::sorted(same, StackSortKey::name, false, "en_US")), paths(same));
}

TEST(StackStyleResolution, AsConfiguredOrByCountAndCapacity) {
  using S = StackStyle;
  struct Case {
    S configured;
    bool group;
    std::int64_t count, capacity;
    S expected;
  };
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  const std::int64_t small = std::numeric_limits<std::int64_t>::min();
  const Case cases[] = {
      {S::automatic, false, 8, 9, S::fan},
      {S::automatic, false, 9, 9, S::grid},
      {S::automatic, false, 8, 12, S::fan},
      {S::automatic, false, 9, 12, S::grid},
      {S::automatic, false, 1, 12, S::fan},
      {S::automatic, false, 0, 12, S::grid},
      {S::automatic, false, 3, 3, S::grid},
      {S::automatic, false, 2, 3, S::fan},
      {S::automatic, false, 4, 5, S::fan},
      {S::automatic, false, 5, 5, S::grid},
      {S::automatic, true, 3, 12, S::grid},
      {S::automatic, false, -1, 12, S::grid},
      {S::automatic, false, 1, small, S::grid},
      {S::automatic, false, big, big, S::grid},
      {S::fan, false, 20, 2, S::grid},
      {S::fan, false, 20, 3, S::fan},
      {S::fan, true, 0, 3, S::fan},
      {S::list, false, 0, 0, S::list},
      {S::list, true, 500, 12, S::list},
      {S::grid, false, 1, 12, S::grid},
      {S::menu, false, 1, 12, S::menu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(caseName(c.configured)) + " group " + std::to_string(c.group) +
                 " count " + std::to_string(c.count) + " capacity " + std::to_string(c.capacity));
    EXPECT_EQ(StackRules::resolved(c.configured, c.group, c.count, c.capacity), c.expected);
  }
}

TEST(FileDropPlanning, RulesInOrder) {
  using A = FileDropPlanner::Action;
  using Al = FileDropPlanner::Allowed;
  using M = FileDropPlanner::Modifiers;
  const Al all = Al::copy | Al::link | Al::generic | Al::move;
  struct Case {
    const char* name;
    const char* source;
    const char* destination;
    bool alreadyThere = false, sameVolume = true, application = false;
    Al allowed;
    M modifiers;
    bool sourceReadOnly = false, destinationReadOnly = false;
    A expected;
  };
  const Case cases[] = {
      {"application", "/a/App.app", "/b", false, true, true, all, M{}, false, false, A::none},
      {"read-only destination", "/a/x", "/b", false, true, false, all, M::option, false, true,
       A::none},
      {"already there", "/a/x", "/b", true, true, false, all, M{}, false, false, A::none},
      {"into its own folder", "/a/b", "/a", false, true, false, all, M{}, false, false, A::none},
      {"its own folder, trailing slash", "/a/b", "/a/", false, true, false, all, M{}, false, false,
       A::none},
      {"its own folder, unstandardised", "/a/./c/../b", "//a", false, true, false, all, M{}, false,
       false, A::none},
      {"onto itself", "/a/b", "/a/b", false, true, false, all, M{}, false, false, A::none},
      {"onto itself, trailing slash", "/a/b/", "/a/b", false, true, false, all, M{}, false, false,
       A::none},
      {"onto itself, composed and decomposed", "/a/\xC3\xA9", "/a/e\xCC\x81", false, true, false,
       all, M{}, false, false, A::none},
      {"inside itself", "/a/b", "/a/b/c", false, true, false, all, M{}, false, false, A::none},
      {"inside itself, trailing slash", "/a/b/", "/a/b/c", false, true, false, all, M{}, false,
       false, A::none},
      {"inside itself, dot segments", "/a/b", "/a/x/../b/c/.", false, true, false, all, M{}, false,
       false, A::none},
      {"a sibling sharing a prefix", "/a/b", "/a/bc", false, true, false, all, M{}, false, false,
       A::move},
      {"option and command", "/a/x", "/b", false, true, false, all, M::option | M::command, false,
       false, A::none},
      {"control", "/a/x", "/b", false, true, false, all, M::control, false, false, A::none},
      {"option copies", "/a/x", "/b", false, true, false, Al::generic, M::option, false, false,
       A::copy},
      {"option without copy", "/a/x", "/b", false, true, false, Al::move, M::option, false, false,
       A::none},
      {"command moves across volumes", "/a/x", "/b", false, false, false, Al::move, M::command,
       false, false, A::move},
      {"command, read-only source", "/a/x", "/b", false, true, false, all, M::command, true, false,
       A::none},
      {"plain drop moves", "/a/x", "/b", false, true, false, Al::generic, M{}, false, false,
       A::move},
      {"plain drop across volumes copies", "/a/x", "/b", false, false, false, Al::copy | Al::move,
       M{}, false, false, A::copy},
      {"across volumes, move only", "/a/x", "/b", false, false, false, Al::move, M{}, false, false,
       A::none},
      {"read-only source copies", "/a/x", "/b", false, true, false, all, M{}, true, false, A::copy},
      {"same volume, copy only", "/a/x", "/b", false, true, false, Al::copy, M{}, false, false,
       A::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileDropPlanner::action(c.source, c.destination, c.alreadyThere, c.sameVolume,
                                      c.application, c.allowed, c.modifiers, c.sourceReadOnly,
                                      c.destinationReadOnly),
              c.expected);
  }
}

TEST(FileDropPlanning, LinkAloneAllowsNothing) {
  using M = FileDropPlanner::Modifiers;
  for (std::uint32_t raw = 0; raw < 8; ++raw) {
    for (const bool sameVolume : {true, false}) {
      SCOPED_TRACE(std::to_string(raw) + (sameVolume ? " same volume" : " across volumes"));
      EXPECT_EQ(FileDropPlanner::action("/a/x", "/b", false, sameVolume, false,
                                        FileDropPlanner::Allowed::link, M(raw), false, false),
                FileDropPlanner::Action::none);
    }
  }
}

TEST(FileDropPlanning, OptionSetOperations) {
  using Al = FileDropPlanner::Allowed;
  const Al copyMove{Al::copy, Al::move};
  EXPECT_EQ(copyMove.rawValue, 17u);
  EXPECT_EQ(Al(20u), Al::generic | Al::move);
  EXPECT_TRUE(copyMove.contains(Al::copy));
  EXPECT_FALSE(copyMove.contains(Al::copy | Al::link));
  EXPECT_TRUE(Al{Al::copy}.isSubset(copyMove));
  EXPECT_TRUE(copyMove.isSuperset(Al::move));
  EXPECT_EQ(copyMove.intersection(Al::move | Al::link), Al::move);
  EXPECT_EQ(copyMove.symmetricDifference(Al::move | Al::link), Al::copy | Al::link);
  Al edited = copyMove;
  edited.remove(Al::copy);
  edited.insert(Al::generic);
  EXPECT_EQ(edited, Al::generic | Al::move);
  EXPECT_TRUE(Al{}.isEmpty());
  EXPECT_TRUE(Al(8u).isDisjoint(Al::copy | Al::link | Al::generic | Al::move));
}

}  // namespace
}  // namespace vidoduro
