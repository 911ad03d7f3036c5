/*
 * Covers the part of the settings that a preset stores, and the remembering of dock places for
 * each set of displays. PresetContent is captured from a DockSettings, applied to another and sent
 * through JSON, with checks on what stays behind in the target. DockPreset wraps such a content
 * with a slot, a name and the targets to open. The last test calls rememberDisplayArrangement
 * repeatedly on one document, so each step there builds on the state left by the one before.
 */
#include <gtest/gtest.h>

#include "VidoDuro/Settings/SettingsTestSupport.hpp"

namespace vidoduro {
namespace {

using namespace settingstest;

TEST(PresetContent, CaptureAndApplyTouchOnlyThePresetSettings) {
  DockSettings a = document();
  a.iconSize = 70;
  a.cameraHousingMode = CameraHousingMode::hide;
  a.windowPlacementDisplayUUID = "display-9";
  const PresetContent content(a);
  DockSettings b;
  b.showMenuBarIcon = false;
  b.knownDisplays["k"] = "K";
  b.presets.push_back(preset(1, 1000));
  // Taken after the global values are set and before apply, so the comparisons below show what
  // applying a content leaves alone.
  const DockSettings before = b;
  content.apply(b);
  EXPECT_EQ(PresetContent(b), content);
  EXPECT_FALSE(b.showMenuBarIcon);
  EXPECT_EQ(b.knownDisplays, before.knownDisplays);
  EXPECT_EQ(b.presets, before.presets);
  EXPECT_EQ(b.documentID, before.documentID);
  // The sum changes as soon as a key is added to or removed from either list, so such a change
  // cannot pass unnoticed.
  EXPECT_EQ(PresetContent::keys.size() + DockSettings::globalKeys.size(), 61u);

  PresetContent revised = content;
  // The revision counts in the comparison, although the tab's items are the same.
  revised.sharedTabs.tabs[0].contentRevision += 1;
  EXPECT_NE(revised, content);
}

TEST(PresetContent, DerivedViews) {
  PresetContent c;
  c.sharedTabs = set(10, {tab(11, apps(1, 100)), tab(12, apps(2, 110))});
  c.docks = {dock(1, "A"), dock(2, "A"), dock(3, ""),
             ownDock(4, set(20, {tab(21, apps(1, 200))}), "B")};
  c.windowPlacementDisplayUUID = "C";
  // Two docks on "A" give one entry, a dock without a display gives the empty string, and "C"
  // comes from window placement alone.
  EXPECT_EQ(c.displayUUIDs(), (std::set<std::string>{"", "A", "B", "C"}));
  // The shared tabs come first, in tab order, followed by the tabs of the dock that has its own.
  // The three other docks add nothing.
  EXPECT_EQ(c.layouts(), (std::vector<DockLayout>{apps(1, 100), apps(2, 110), apps(1, 200)}));
  EXPECT_EQ(c.sharedLayout(), apps(1, 100));
  // Two tabs now carry the primary ID. With no single primary tab, reading gives an empty layout
  // and writing leaves the first tab as it was, rather than picking one of the two.
  c.sharedTabs.tabs[1].id = c.sharedTabs.primaryTabID;
  EXPECT_TRUE(c.sharedLayout().items.empty());
  c.setSharedLayout(apps(5, 300));
  EXPECT_EQ(c.sharedTabs.tabs[0].layout, apps(1, 100));
}

TEST(PresetContent, JsonForm) {
  PresetContent c;
  c.sharedTabs = set(10, {tab(11)});
  const json::Value out = c.encode();
  // Unset optional values are left out of the object instead of being written as null, whereas an
  // empty dock list is written.
  EXPECT_EQ(out.asObject().size(), 34u);  // no tint, no placement display
  EXPECT_EQ(json::write(*out.find("docks")), "[]");
  EXPECT_EQ(out.find("backgroundTint"), nullptr);

  // Read as a settings arrangement: unknown and global keys are read and dropped, options
  // normalised, and a tabs-form content carries its docks.
  const std::string set = sharedSetJSON();
  const PresetContent read =
      json::decode<PresetContent>("{\"sharedTabs\":" + set +
                                  ",\"docks\":[],\"iconSize\":1000,\"showMenuBarIcon\":false,"
                                  "\"presets\":7}");
  EXPECT_EQ(read.iconSize, 128);
  EXPECT_EQ(read.sharedTabs.id, uuid(10));
  // A global key is discarded but still has to be of the right type: a number for showMenuBarIcon
  // fails the read, while the malformed "presets" above did not.
  EXPECT_THROW(json::decode<PresetContent>("{\"sharedTabs\":" + set +
                                           ",\"docks\":[],"
                                           "\"showMenuBarIcon\":1}"),
               DecodingError);
  const PresetContent older = json::decode<PresetContent>("{\"sharedLayout\":{\"items\":[" +
                                                          json::write(app(5).encode()) + "]}}");
  EXPECT_EQ(older.sharedLayout(), apps(1, 5));
  EXPECT_EQ(json::decode<PresetContent>(json::write(c.encode())), c);
}

TEST(DockPreset, JsonFormAndTargets) {
  const std::string content = "{\"sharedTabs\":" + sharedSetJSON() + ",\"docks\":[]}";
  // An unreadable openOnLoad is treated as empty and a missing name as an empty text. Content has
  // no such fallback, and neither has a name of the wrong type.
  const DockPreset p =
      json::decode<DockPreset>("{\"slot\":2,\"content\":" + content + ",\"openOnLoad\":5}");
  EXPECT_EQ(p.slot, 2);
  EXPECT_EQ(p.name, "");
  EXPECT_TRUE(p.openOnLoad.empty());
  EXPECT_THROW(json::decode<DockPreset>("{\"slot\":2}"), DecodingError);
  EXPECT_THROW(json::decode<DockPreset>("{\"slot\":2,\"name\":3,\"content\":" + content + "}"),
               DecodingError);
  EXPECT_EQ(p.encode().find("openOnLoad"), nullptr);

  std::vector<DockItem> targets;
  for (int i = 0; i < 20; ++i) targets.push_back(app(i));
  // Twenty different apps are cut to the limit of 12.
  EXPECT_EQ(DockPreset::cleanedTargets(targets).size(), 12u);
  // Neither the new ID nor the bundle ID makes this a second target, because the path is the same.
  // The folder below has that path too, but its kind sets it apart.
  DockItem sameApp = app(1);
  sameApp.id = uuid(77);
  sameApp.bundleID = "other";
  DockItem folder{.id = uuid(78),
                  .kind = DockItemKind::folder,
                  .path = app(1).path,
                  .bookmark = Bytes(20000, 1)};
  const auto cleaned = DockPreset::cleanedTargets({app(1), sameApp, folder, DockItem::separator()});
  ASSERT_EQ(cleaned.size(), 2u);
  EXPECT_EQ(cleaned[1].kind, DockItemKind::folder);
  EXPECT_FALSE(cleaned[1].bookmark);
}

TEST(DisplayArrangementsRemember, StoresPlacesUnderTheActiveSet) {
  DockSettings s = document();
  // No set of displays is active yet, so there is nothing to store the places under.
  s.rememberDisplayArrangement();
  EXPECT_TRUE(s.displayArrangements.saved.empty());
  s.displayArrangements.active = std::vector<std::string>{"display-1"};
  s.rememberDisplayArrangement();
  ASSERT_EQ(s.displayArrangements.saved.size(), 1u);
  EXPECT_EQ(s.displayArrangements.saved[0].positions[0].dockID, uuid(20));
  s.docks[0].edge = DockEdge::left;
  // An entry for other displays is put in front, so the update must find its entry by the display
  // set. Writing to the first one would leave the left edge missing at index 1.
  s.displayArrangements.saved.insert(s.displayArrangements.saved.begin(),
                                     DisplayArrangements::Arrangement{{"other"}, {}});
  s.rememberDisplayArrangement();
  ASSERT_EQ(s.displayArrangements.saved.size(), 2u);
  EXPECT_EQ(s.displayArrangements.saved[1].positions[0].edge, DockEdge::left);
  // A document without docks is remembered too, as an arrangement with no positions, appended
  // behind the existing ones.
  s.docks.clear();
  s.displayArrangements.active = std::vector<std::string>{"new"};
  s.rememberDisplayArrangement();
  ASSERT_EQ(s.displayArrangements.saved.size(), 3u);
  EXPECT_TRUE(s.displayArrangements.saved[2].positions.empty());
}

}  // namespace
}  // namespace vidoduro
