/*
 * Feeds out-of-range, malformed and duplicate values to the clean-up steps of the settings and
 * checks the exact result. The DockSettings tests set fields on a document and then call
 * normalizeOptions, normalizeStoredValues or normalize, which change it in place. The DockLayout
 * tests do the same with sanitize, which drops, trims or re-identifies tiles within limits on list
 * length, group size and total members. Order matters throughout: which entry survives depends on
 * whether sorting, cutting or filtering comes first, and the inputs are built so that another
 * order gives another count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "VidoDuro/Content/TabTestSupport.hpp"
#include "VidoDuro/Settings/DockSettings.hpp"

namespace vidoduro {
namespace {

using namespace tabtest;

// Inside this namespace the name hides the nan function that <cmath> may declare globally, so the
// table below can use it as a plain value.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(DockSettingsNormalization, ClampsIntoRangesWithNonFiniteToTheLowerBound) {
  struct Case {
    const char* name;
    // A pointer to member lets one loop set and read back a different field for each row.
    double DockSettings::*option;
    double given;
    double expected;
  };
  // Infinity goes to the lower bound even when positive: iconSize +inf gives 24, while a finite
  // 200 stops at 128. A plain clamp would turn +inf into 128, so non-finite values have to be
  // caught before it.
  const std::vector<Case> cases{
      {"icon NaN", &DockSettings::iconSize, nan, 24},
      {"icon +inf", &DockSettings::iconSize, inf, 24},
      {"icon -inf", &DockSettings::iconSize, -inf, 24},
      {"icon above", &DockSettings::iconSize, 200, 128},
      {"icon below", &DockSettings::iconSize, 10, 24},
      {"margin below", &DockSettings::edgeMargin, -5, 0},
      {"margin NaN", &DockSettings::edgeMargin, nan, 0},
      {"opacity 0", &DockSettings::backgroundOpacity, 0, 0.2},
      {"hide delay above", &DockSettings::autohideHideDelay, 3, 2},
      {"preview size", &DockSettings::windowPreviewSize, 1000, 360},
      {"stack icon", &DockSettings::stackIconSize, 1, 32},
      {"preview delay", &DockSettings::windowPreviewDelay, inf, 0},
      {"roundness kept", &DockSettings::roundness, 0.25, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DockSettings s;
    s.*c.option = c.given;
    s.normalizeOptions();
    // Exact comparison is intended. A NaN that slipped through would fail here too, because NaN
    // equals nothing, itself included.
    EXPECT_EQ(s.*c.option, c.expected);
  }
  // Negative zero compares equal to zero, so the table above could not tell them apart; the sign
  // bit has to be read directly.
  DockSettings negativeZero;
  negativeZero.edgeMargin = -0.0;
  negativeZero.autohideDelay = -0.0;
  negativeZero.normalizeOptions();
  EXPECT_FALSE(std::signbit(negativeZero.edgeMargin));
  EXPECT_FALSE(std::signbit(negativeZero.autohideDelay));
}

TEST(DockSettingsNormalization, MagnifiedSizeCoversTheLargestIconSize) {
  DockSettings s;
  s.iconSize = 100;
  s.magnifiedSize = 40;
  s.normalizeOptions();
  EXPECT_EQ(s.magnifiedSize, 100);

  // Builds two docks of which the second uses its own icon size of 120. The flag decides whether
  // the first dock keeps its appearance overrides or loses them before normalizing.
  const auto withDocks = [](bool allHaveOverrides) {
    DockSettings d;
    DockConfig plain = dock(1);
    DockConfig own = dock(2, "display-2");
    own.setUsesOwnIconSize(true);
    own.setIconSize(120);
    if (!allHaveOverrides) plain.appearanceOverrides.reset();
    d.docks = {plain, own};
    d.normalizeOptions();
    return d.magnifiedSize;
  };
  // One dock without overrides is enough for the own size of 120 to raise the document's
  // magnifiedSize. When both docks carry overrides, the 120 has no effect on it and the value is
  // 80.
  EXPECT_EQ(withDocks(false), 120);
  EXPECT_EQ(withDocks(true), 80);
}

TEST(DockSettingsNormalization, DocksWithoutOverridesGetThemCaptured) {
  DockSettings s;
  DockConfig own = dock(1);
  own.setUsesOwnIconSize(true);
  own.setIconSize(70);
  own.appearanceOverrides.reset();
  DockConfig zoned = dock(2, "display-2", DockEdge::bottom, DockZone(Rect::make(0, 0, 0.5, 0.5)));
  zoned.appearanceOverrides.reset();
  DockConfig kept = dock(3, "display-3");
  // Overrides that exist already are not captured again, but their values are still clamped: 500
  // becomes 128.
  kept.appearanceOverrides = DockAppearanceOverrides{.iconSize = 500};
  s.docks = {own, zoned, kept};
  s.normalizeOptions();
  // The capture records just what sets the dock apart: the own size of 70 for the first,
  // magnification switched off for the one in a zone.
  EXPECT_EQ(s.docks[0].appearanceOverrides, (DockAppearanceOverrides{.iconSize = 70}));
  EXPECT_EQ(s.docks[1].appearanceOverrides, (DockAppearanceOverrides{.magnification = false}));
  EXPECT_EQ(s.docks[2].appearanceOverrides, (DockAppearanceOverrides{.iconSize = 128}));
  EXPECT_EQ(s.docks[0].iconSize(), 70);

  // Normalizing must be idempotent. A second pass that captured or clamped anything further would
  // make a document differ from its own normalized form.
  DockSettings twice = s;
  twice.normalizeOptions();
  EXPECT_EQ(twice, s);
}

TEST(DockSettingsNormalization, OptionTextsAndBadgeIDs) {
  DockSettings s;
  // Both texts consist of control characters and clean to nothing. The pinned display then becomes
  // unset, whereas the placement display stays set to an empty string.
  s.pinSystemDockDisplayUUID = "\x01\x02";
  s.windowPlacementDisplayUUID = "\x01\x02";
  // The top edge is not an accepted choice here and is cleared; the left edge further down is
  // kept.
  s.systemDockEdgeChoice = DockEdge::top;
  // The result is sorted and free of repeats. A space, an underscore or an empty text makes an ID
  // invalid, and such an ID is dropped rather than repaired.
  s.disabledBadgeBundleIDs = {"com.b", "com.a", "com.a", "com x", "com_x", ""};
  s.normalizeOptions();
  EXPECT_FALSE(s.pinSystemDockDisplayUUID);
  EXPECT_EQ(s.windowPlacementDisplayUUID, "");
  EXPECT_FALSE(s.systemDockEdgeChoice);
  EXPECT_EQ(s.disabledBadgeBundleIDs, (std::vector<std::string>{"com.a", "com.b"}));

  s.systemDockEdgeChoice = DockEdge::left;
  s.disabledBadgeBundleIDs.clear();
  // The 350 IDs are added in descending order to show that sorting precedes the cut to 300. Sorted
  // first, 000 to 299 remain and the last is com.app299; cut first, 349 down to 050 would remain
  // and the last would be com.app349.
  for (int i = 349; i >= 0; --i) s.disabledBadgeBundleIDs.push_back(fmt::format("com.app{:03}", i));
  s.normalizeOptions();
  EXPECT_EQ(s.systemDockEdgeChoice, DockEdge::left);
  ASSERT_EQ(s.disabledBadgeBundleIDs.size(), 300u);
  EXPECT_EQ(s.disabledBadgeBundleIDs.back(), "com.app299");
  EXPECT_FALSE(DockSettings::isValidBadgeBundleID(std::string(201, 'a')));
  EXPECT_TRUE(DockSettings::isValidBadgeBundleID("com.Example-1"));
}

TEST(DockSettingsNormalization, StoredValuesAreCleanedWithoutChangingStructure) {
  DockSettings s = document();
  s.docks[0].displayUUID = "display-1\u200B";
  // The literal is split because a hex escape takes every hex digit that follows: written as one
  // piece, the "a" of "ared" would become part of the escape.
  s.sharedTabs.tabs[0].name =
      "Sh\x07"
      "ared";
  // Both keys clean to "k", so two entries compete for one place. The plain "k" sorts before the
  // longer spelling, which is why "first" is expected although it is written second.
  s.knownDisplays = {{"k\u200B", "second"}, {"k", "first"}, {"m", "n\x01"}};
  s.displayIdentities["b\x07"] = DisplayDeviceIdentity(1, 2, 3, "B", 1, 1);
  s.displayIdentities["b"] = DisplayDeviceIdentity(1, 2, 3, "A", 1, 1);
  const auto tabIDs = s.sharedTabs;
  s.normalizeStoredValues();
  EXPECT_EQ(s.docks[0].displayUUID, "display-1");
  EXPECT_EQ(s.sharedTabs.tabs[0].name, "Shared");
  EXPECT_EQ(s.sharedTabs.id, tabIDs.id);
  EXPECT_EQ(s.sharedTabs.tabs[0].layout.items.size(), 2u);
  // The entry whose stored key sorts first wins.
  EXPECT_EQ(s.knownDisplays, (std::map<std::string, std::string>{{"k", "first"}, {"m", "n"}}));
  EXPECT_EQ(s.displayIdentities.size(), 1u);
  EXPECT_EQ(s.displayIdentities.at("b").name, "A");
}

TEST(DockSettingsNormalization, NormalizeDropsUnreferencedIconsAndNormalisesPresets) {
  DockSettings s = document();
  s.appIconAssets = {{"unused", "AAAA"}};
  DockPreset p = preset(1, 1000);
  p.content.iconSize = 1000;
  // The repeated app counts once and a separator is nothing that can be opened, so one target of
  // three is left.
  p.openOnLoad = {app(5), app(5), DockItem::separator()};
  s.presets.push_back(p);
  s.normalize();
  EXPECT_TRUE(s.appIconAssets.empty());
  EXPECT_EQ(s.presets[0].content.iconSize, 128);
  EXPECT_EQ(s.presets[0].openOnLoad.size(), 1u);
}

TEST(DockLayoutSanitizing, RepairsAListWithinItsLimits) {
  const auto appAt = [](int id, std::string path) {
    return DockItem{.id = uuid(id), .kind = DockItemKind::app, .path = std::move(path)};
  };
  // The limit of 300 is applied to the list as it stands, before bad entries are removed: 305 are
  // cut to 300, and the five with relative paths then leave 295. Filtering first would have left
  // 300.
  DockLayout cut = apps(305, 1);
  for (int i = 0; i < 5; ++i) cut.items[i].path = "Applications/X.app";
  cut.sanitize();
  EXPECT_EQ(cut.items.size(), 295u);

  DockLayout mixed;
  // Five of these six tiles go: a relative path, a control character in a path, a path of 4097
  // characters, and a widget and an action that carry nothing beyond their kind.
  mixed.items = {appAt(1, "relative.app"),
                 appAt(1, "/A.app"),
                 appAt(2, "/tab\t.app"),
                 appAt(3, "/" + std::string(4096, 'p')),
                 DockItem{.id = uuid(4), .kind = DockItemKind::widget},
                 DockItem{.id = uuid(5), .kind = DockItemKind::action}};
  // An oversized bundle ID or bookmark costs the tile just that field, not its place in the list.
  mixed.items[1].bundleID = std::string(201, 'b');
  mixed.items[1].bookmark = Bytes(16385, 1);
  mixed.sanitize();
  ASSERT_EQ(mixed.items.size(), 1u);
  EXPECT_NE(mixed.items[0].id, uuid(1));  // the dropped tile's id still counts as seen
  EXPECT_FALSE(mixed.items[0].bundleID);
  EXPECT_FALSE(mixed.items[0].bookmark);

  std::vector<DockItem> members;
  for (int i = 0; i < 70; ++i) members.push_back(appAt(100 + i, "/M" + std::to_string(i) + ".app"));
  members.push_back(DockItem::separator());
  // The repeated /M0.app sits at index 1, inside the first 64 members, so it uses up one of the
  // places looked at. The separator ends up at index 71 and is never reached.
  members.insert(members.begin() + 1, appAt(99, "/M0.app"));
  DockItem group = DockItem::group("G", members);
  group.id = uuid(50);
  group.symbol = "star.fill";
  DockItem badSymbol = group;
  badSymbol.id = uuid(51);
  badSymbol.symbol = "Star";
  DockLayout groups{{group, badSymbol, group}};
  groups.items[2].id = uuid(52);
  // The arguments are the limits for tiles, for members of one group and for members of all groups
  // together. A group that finds the budget used up stays in the list, but empty.
  groups.sanitize(300, 64, 100);
  ASSERT_EQ(groups.items.size(), 3u);
  // The first 64 members are looked at, one of them repeats a target: 63 stay, and the budget
  // of 100 leaves 37 for the next group.
  EXPECT_EQ(groups.items[0].members->size(), 63u);
  EXPECT_EQ(groups.items[1].members->size(), 37u);
  EXPECT_TRUE(groups.items[2].members->empty());
  EXPECT_EQ(groups.items[0].symbol, "star.fill");
  EXPECT_FALSE(groups.items[1].symbol);
  EXPECT_EQ((*groups.items[0].members)[1].path, "/M1.app");  // the repeated target is dropped
}

// A group keeps the first member of each target, by the rule of DockItem::sameTarget.
TEST(DockLayoutSanitizing, GroupMembersOfOneTargetKeepTheFirst) {
  // Random ids keep the two members from clashing by id, so the target alone decides whether one
  // is dropped.
  const auto member = [](DockItemKind kind, std::string path, std::optional<std::string> bundle) {
    return DockItem{
        .id = Uuid::random(), .kind = kind, .path = std::move(path), .bundleID = std::move(bundle)};
  };
  using K = DockItemKind;
  struct Case {
    const char* name;
    DockItem first, second;
  };
  const std::vector<Case> cases{
      {"apps, same bundle, other paths", member(K::app, "/A.app", "com.a"),
       member(K::app, "/B.app", "com.a")},
      {"apps, other bundles, same path", member(K::app, "/A.app", "com.a"),
       member(K::app, "/A.app", "com.b")},
      {"apps, one without bundle, same path", member(K::app, "/A.app", "com.a"),
       member(K::app, "/A.app", std::nullopt)},
      {"apps, without bundle first", member(K::app, "/A.app", std::nullopt),
       member(K::app, "/A.app", "com.a")},
      {"apps, canonically equal paths", member(K::app, "/Caf\u00E9.app", std::nullopt),
       member(K::app, "/Cafe\u0301.app", std::nullopt)},
      {"folders, same path", member(K::folder, "/F", std::nullopt),
       member(K::folder, "/F", std::nullopt)},
      {"app and folder, same path", member(K::app, "/F", std::nullopt),
       member(K::folder, "/F", std::nullopt)},
      {"files, other paths", member(K::file, "/F", std::nullopt),
       member(K::file, "/G", std::nullopt)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DockLayout layout{{DockItem::group("G", {c.first, c.second})}};
    layout.sanitize();
    // The expected count comes from sameTarget itself. The test therefore holds sanitize to that
    // rule in each case, and does not fix what the rule answers.
    EXPECT_EQ(layout.items[0].members->size(), c.first.sameTarget(c.second) ? 1u : 2u);
  }
}

TEST(DockLayoutSanitizing, CleanValuesKeepIdsAndCounts) {
  DockItem folder{.id = uuid(1), .kind = DockItemKind::folder, .path = "/F", .name = "\x07"};
  DockItem member{.id = uuid(2),
                  .kind = DockItemKind::app,
                  .path = "/A.app",
                  .name = "A\u200B",
                  .stackStyle = StackStyle::grid};
  // The members hang on a folder here, not on a group, and are still cleaned and kept. The app
  // member loses its stackStyle, and a name that cleans to nothing becomes unset.
  folder.members = std::vector<DockItem>{member};
  const DockItem cleaned = folder.withCleanValues(false);
  EXPECT_FALSE(cleaned.name);
  ASSERT_TRUE(cleaned.members);
  EXPECT_EQ((*cleaned.members)[0].name, "A");
  EXPECT_FALSE((*cleaned.members)[0].stackStyle);
  EXPECT_EQ((*cleaned.members)[0].id, uuid(2));
}

}  // namespace
}  // namespace vidoduro
