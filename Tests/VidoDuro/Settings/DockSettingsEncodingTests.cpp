/*
 * Checks how DockSettings is written and how the options in effect for a dock are worked out. The
 * writing tests compare the JSON tree from encode with known texts and the bytes from
 * SettingsStore with a stored document, and check that the store refuses values it cannot write.
 * The per-dock tests at the end look up appearance, autohide, full-screen behaviour and tab strip
 * for a dock and fall back to the document's options where the dock sets none. Both parts rest on
 * the same layering: a dock's own value first, then the global option of its arrangement.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include "VidoDuro/Content/TabTestSupport.hpp"
#include "VidoDuro/Settings/SettingsTestSupport.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"
#include "VidoDuro/Support/DecodingError.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"

namespace vidoduro {
namespace {

using namespace tabtest;

// Stored documents and their backups are compared and hashed by their bytes: the same settings must
// always be written as exactly these bytes.
TEST(DockSettingsEncoding, ARichDocumentIsWrittenAsItsStoredBytes) {
  DockSettings s = settingstest::richDocument();
  // Texts that are held in the value and beyond it, escapes, and text outside ASCII.
  DockItem odd = app(700);
  odd.name = "Caf\u00e9 \"\u2615\" and a name well past forty bytes long";
  odd.path = "/Applications/Utilities/A Rather Long Application Name.app";
  // This text is exactly 39 bytes long, so changing a letter here may move it to the other side of
  // a storage boundary and requires a new stored document.
  odd.bundleID = "com.example.exactly-thirty-nine-bytes.a";
  s.sharedTabs.tabs[0].layout.items.push_back(odd);
  // Binary mode keeps the bytes as they are on disk; a translation of line ends would spoil the
  // comparison.
  std::ifstream in(VD_FIXTURES_DIR "/settings/rich-document.json", std::ios::binary);
  ASSERT_TRUE(in) << "the stored document is missing";
  // The braces matter: with parentheses this line would declare a function instead of reading the
  // file.
  const std::string stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(SettingsStore::encode(s), stored);
  // The tree other callers get writes the same bytes as the document written without one.
  EXPECT_EQ(json::write(s.encode(), json::WriterOptions::settings), stored);
  // The direct writer and the tree writer must also agree on a default document, where the lists
  // are empty and the optional members unset. Both texts come from the same object, so its
  // document id cannot differ between them.
  const DockSettings fresh;
  EXPECT_EQ(fresh.encoded(), json::write(fresh.encode(), json::WriterOptions::settings));
}

// Every dock, current or kept in a preset, is written with its older size keys projected against
// the global size options of the arrangement it belongs to.
TEST(DockSettingsEncoding, PresetDocksProjectAgainstThePresetsOwnSizeOptions) {
  DockSettings s = document();
  s.iconSize = 52;
  s.magnification = true;
  DockConfig d = dock(30, "display-2");
  // The same dock goes into the document and into the preset, so any difference between the two
  // written forms comes from the global options around it: 52 and true outside, 64 and false
  // inside.
  d.appearanceOverrides = DockAppearanceOverrides{.iconSize = 64, .magnification = false};
  s.docks.push_back(d);
  DockPreset p = preset(1, 1000);
  p.content.iconSize = 64;
  p.content.magnification = false;
  p.content.docks.push_back(d);
  s.presets.push_back(p);

  const json::Value out = s.encode();
  // Index 1, because document() already brings one dock. The preset's content starts without
  // docks, so its copy is at index 0.
  const json::Value& current = out.find("docks")->asArray()[1];
  const json::Value& kept =
      out.find("presets")->asArray()[0].find("content")->find("docks")->asArray()[0];

  // Against the document's 52 / true the overrides differ from what the older keys say.
  EXPECT_EQ(current.find("usesOwnIconSize")->asBool(), true);
  EXPECT_EQ(current.find("iconSize")->asDouble(), 64.0);
  ASSERT_NE(current.find("magnification"), nullptr);
  EXPECT_EQ(current.find("magnification")->asBool(), false);
  EXPECT_NE(current.find("legacyAppearance"), nullptr);

  // Against the preset's own 64 / false the older keys already say the same: stored as they are.
  EXPECT_EQ(kept.find("usesOwnIconSize")->asBool(), false);
  // The 52 is the dock's older size field, written unchanged. It is not the size shown, which is
  // 64 through both the override and the preset's option.
  EXPECT_EQ(kept.find("iconSize")->asDouble(), 52.0);
  EXPECT_EQ(kept.find("magnification"), nullptr);
  EXPECT_EQ(kept.find("legacyAppearance"), nullptr);
  EXPECT_EQ(out.find("presets")->asArray()[0].find("content")->find("iconSize")->asDouble(), 64.0);
}

// Keys of the default document, each with the text it is written as (compact writer).
TEST(DockSettingsEncoding, DefaultDocumentWritesItsFiftyOneKeys) {
  DockSettings s;
  // The id and the shared set are fixed so that the expected texts can be written out.
  s.documentID = uuid(1);
  s.sharedTabs = set(10, {tab(11, {}, "Dock")});
  const json::Value out = s.encode();
  const std::vector<std::pair<std::string, std::string>> expected{
      {"schema", "\"pelmora-tabs\""},
      {"schemaVersion", "5"},
      {"documentID", "\"00000000-0000-4000-8000-000000000001\""},
      {"version", "5"},
      {"docks", "[]"},
      {"sharedTabs", json::write(s.sharedTabs.encode())},
      {"knownDisplays", "{}"},
      {"iconSize", "52"},
      {"magnification", "true"},
      {"magnifiedSize", "80"},
      {"spacing", "0.08"},
      {"edgeMargin", "4"},
      {"appearance", "\"glass\""},
      {"backgroundOpacity", "1"},
      {"fadeWhenOverlapped", "false"},
      {"roundness", "0.3"},
      {"showIndicators", "true"},
      {"showLabels", "true"},
      {"showBadges", "true"},
      {"disabledBadgeBundleIDs", "[]"},
      {"showRunningApps", "true"},
      {"bounceOnLaunch", "true"},
      {"autohide", "false"},
      {"autohideDelay", "0.2"},
      {"autohideHideDelay", "0.1"},
      {"fullScreenBehavior", "\"reveal\""},
      {"tabStripVisibility", "\"never\""},
      {"cameraHousingMode", "\"show\""},
      {"keepWindowsClear", "true"},
      {"magicSwitch", "true"},
      {"avoidSystemDock", "true"},
      {"showMenuBarIcon", "true"},
      {"addDockForNewDisplays", "true"},
      {"toggleShortcut", "true"},
      {"focusShortcut", "true"},
      {"assistantAccess", "true"},
      {"windowPlacement", "\"system\""},
      {"windowPreviews", "false"},
      {"windowPreviewDelay", "0.5"},
      {"windowPreviewSize", "220"},
      {"scrollOnIcon", "\"none\""},
      {"clickOnActiveApp", "\"activate\""},
      {"stackIconSize", "64"},
      {"stackThumbnails", "true"},
      {"dropIntoFolders", "true"},
      {"hideSystemDock", "true"},
      {"pinSystemDock", "false"},
      {"presetSwitching", "\"manual\""},
      {"presets", "[]"},
      {"didInitialImport", "false"},
      {"didOnboard", "false"},
  };
  // The equal count together with the lookup of each key below means that an additional key fails
  // the test, not just a missing one. A new option that is always written therefore needs a row
  // here and a new count. The lookup goes by name, so the order of the keys is not checked.
  ASSERT_EQ(out.asObject().size(), expected.size());
  EXPECT_EQ(expected.size(), 51u);
  for (const auto& [key, text] : expected) {
    SCOPED_TRACE(key);
    const json::Value* value = out.find(key);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(json::write(*value), text);
  }
}

TEST(DockSettingsEncoding, KeysWrittenOnlyWhenSet) {
  struct Case {
    const char* key;
    std::function<void(DockSettings&)> set;
    const char* written;
  };
  // Whether a value is set decides, not what it contains: the empty windowPlacementDisplayUUID is
  // still written, as an empty string. For maps such as appIconAssets, one entry is enough to
  // bring the key in.
  const std::vector<Case> cases{
      {"offerLoginAtFirstSetup", [](auto& s) { s.offerLoginAtFirstSetup = true; }, "true"},
      {"backgroundTint", [](auto& s) { s.backgroundTint = DockBackgroundTint::teal; }, "\"teal\""},
      {"systemDockEdgeChoice", [](auto& s) { s.systemDockEdgeChoice = DockEdge::left; },
       "\"left\""},
      {"windowPlacementDisplayUUID", [](auto& s) { s.windowPlacementDisplayUUID = ""; }, "\"\""},
      {"pinSystemDockDisplayUUID", [](auto& s) { s.pinSystemDockDisplayUUID = "d"; }, "\"d\""},
      {"appIconAssets", [](auto& s) { s.appIconAssets["a"] = "AAAA"; }, "{\"a\":\"AAAA\"}"},
      {"displayIdentities",
       [](auto& s) { s.displayIdentities["k"] = DisplayDeviceIdentity(1, 2, 3, "M", 4, 5); },
       "{\"k\":{\"vendor\":1,\"model\":2,\"serial\":3,\"name\":\"M\",\"pixelWidth\":4,"
       "\"pixelHeight\":5}}"},
      {"launcherShortcut",
       [](auto& s) { s.launcherShortcut = WindowSwitcherShortcut{.keyCode = 3}; },
       "{\"keyCode\":3,\"modifiers\":0}"},
      {"windowSwitcherShortcut",
       [](auto& s) { s.windowSwitcherShortcut = WindowSwitcherShortcut{.keyCode = 4}; },
       "{\"keyCode\":4,\"modifiers\":0}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    DockSettings s = document();
    // A fresh document must lack the key first; otherwise finding it after the change would prove
    // nothing.
    EXPECT_EQ(s.encode().find(c.key), nullptr);
    c.set(s);
    // The tree is kept in a variable because find returns a pointer into it. Calling find on a
    // temporary would leave that pointer dangling after the statement.
    const json::Value encoded = s.encode();
    const json::Value* value = encoded.find(c.key);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(json::write(*value), c.written);
  }
  // An active display set alone is not written; with one saved arrangement the whole value is.
  DockSettings s = document();
  s.displayArrangements.active = std::vector<std::string>{"display-1"};
  EXPECT_EQ(s.encode().find("displayArrangements"), nullptr);
  // Saves an arrangement for the active display set, which makes the value worth writing; the
  // active list then goes out with it.
  s.rememberDisplayArrangement();
  const json::Value encoded = s.encode();
  const json::Value* arrangements = encoded.find("displayArrangements");
  ASSERT_NE(arrangements, nullptr);
  EXPECT_NE(arrangements->find("active"), nullptr);
}

TEST(DockSettingsEncoding, StoreRefusesNonFiniteNumbersAndOversizedDocuments) {
  // The bad number is put in three places, an option of the document, a dock, and the content of a
  // preset, since the check has to reach all of these levels. JSON has no form for NaN or
  // infinity, so the write must fail as a whole.
  for (auto poison : std::vector<std::function<void(DockSettings&)>>{
           [](auto& s) { s.windowPreviewDelay = std::numeric_limits<double>::quiet_NaN(); },
           [](auto& s) { s.docks[0].setIconSize(std::numeric_limits<double>::infinity()); },
           [](auto& s) {
             s.presets.push_back(preset(1, 1000));
             s.presets[0].content.stackIconSize = std::numeric_limits<double>::quiet_NaN();
           }}) {
    DockSettings s = document();
    poison(s);
    EXPECT_THROW(SettingsStore::encode(s), EncodingError);
  }
  // The names alone come to 20000 times 200, or 4,000,000 bytes. The padded numbers make every key
  // distinct, so no entry replaces another.
  DockSettings big = document();
  for (int i = 0; i < 20000; ++i)
    big.knownDisplays[fmt::format("display-{:05}", i)] = std::string(200, 'n');
  try {
    SettingsStore::encode(big);
    // Without this line the test would pass when encode returns normally, as the checks are all in
    // the handler.
    ADD_FAILURE() << "no error";
  } catch (const SettingsStore::StoreError& e) {
    EXPECT_EQ(e.kind, SettingsStore::StoreError::Case::tooLarge);
    // The error carries the size that the complete document would have had, not the limit and not
    // the point where writing stopped.
    EXPECT_EQ(e.bytes, static_cast<std::int64_t>(
                           json::write(big.encode(), json::WriterOptions::settings).size()));
    EXPECT_GT(e.bytes, DockSettings::maxFileSize);
  }
}
}  // namespace
}  // namespace vidoduro

namespace vidoduro {
namespace {

using namespace tabtest;

TEST(DockSettingsPerDock, DefaultGlobalOptions) {
  const DockSettings s;
  // The whole structure is compared, so changing any one of these defaults shows up here.
  // Documents that leave an option out get the default, so such a change also alters how they
  // look.
  EXPECT_EQ(s.globalAppearance(),
            (EffectiveDockAppearance{.iconSize = 52,
                                     .magnification = true,
                                     .magnifiedSize = 80,
                                     .spacing = 0.08,
                                     .edgeMargin = 4,
                                     .appearance = DockAppearance::glass,
                                     .backgroundOpacity = 1,
                                     .backgroundTint = DockBackgroundTint::none,
                                     .fadeWhenOverlapped = false,
                                     .roundness = 0.3,
                                     .showIndicators = true,
                                     .showLabels = true,
                                     .showBadges = true}));
  EXPECT_FALSE(s.autohide);
  EXPECT_EQ(s.fullScreenBehavior, FullScreenBehavior::reveal);
  EXPECT_EQ(s.tabStripVisibility, TabStripVisibility::never);
  EXPECT_EQ(s.windowPlacement, WindowPlacementMode::system);
  EXPECT_EQ(DockSettings::iconSizeRange.lowerBound, 24);
  EXPECT_EQ(DockSettings::magnifiedSizeRange.upperBound, 256);
}

TEST(DockSettingsPerDock, EffectiveAppearanceOfADockOrOfNone) {
  DockSettings s = document();
  // The effective magnified size is never below the icon size: 40 is raised to 52 for the global
  // options and to 64 for dock 30, while the stored 40 is left alone.
  s.magnifiedSize = 40;  // below the global icon size
  DockConfig own = dock(30, "display-2");
  own.appearanceOverrides = DockAppearanceOverrides{.iconSize = 64, .magnifiedSize = 40};
  s.docks.push_back(own);
  DockConfig older = dock(31, "display-3", DockEdge::bottom, DockZone(Rect::make(0, 0, 0.5, 0.5)));
  // Removing the override set makes the dock answer from its older size fields, which are given 90
  // here.
  older.appearanceOverrides.reset();
  older.setUsesOwnIconSize(true);
  older.setIconSize(90);
  s.docks.push_back(older);
  s.docks.push_back(older);  // a second dock with the same id: the first one answers
  // The copy with the same id gets 30, so the 90 expected for dock 31 below shows that the lookup
  // stops at the first match.
  s.docks.back().setIconSize(30);

  // No dock: the global options, the magnified size raised to the icon size.
  for (const std::optional<Uuid>& none : {std::optional<Uuid>(), std::optional<Uuid>(uuid(99))}) {
    const EffectiveDockAppearance a = s.effectiveAppearance(none);
    EXPECT_EQ(a.iconSize, 52.0);
    EXPECT_EQ(a.magnifiedSize, 52.0);
    EXPECT_EQ(a.spacing, 0.08);
  }
  EXPECT_EQ(s.effectiveAppearance(uuid(30)).magnifiedSize, 64.0);
  EXPECT_EQ(s.iconSizeFor(uuid(30)), 64.0);
  EXPECT_TRUE(s.magnificationFor(uuid(30)));  // no override: the global option
  // Without an override set: the older own size, and no magnification for a dock in a zone.
  EXPECT_EQ(s.iconSizeFor(uuid(31)), 90.0);
  // The global option is on, as dock 30 shows, so the false comes from the zone of dock 31.
  EXPECT_FALSE(s.magnificationFor(uuid(31)));
}

TEST(DockSettingsPerDock, DockValuesOverTheGlobalOptions) {
  DockSettings s = document();
  s.autohide = true;
  s.fullScreenBehavior = FullScreenBehavior::hide;
  s.tabStripVisibility = TabStripVisibility::always;
  // Takes a copy of the id, because the push_back below may move the docks in memory and a
  // reference would then dangle.
  const Uuid plain = s.docks[0].id;
  DockConfig d = dock(30, "display-2");
  // A stored false must win over the global true. The fallback depends on whether the dock holds a
  // value, so testing the value itself for truth would lose this choice.
  d.autohide = false;
  d.fullScreenBehavior = FullScreenBehavior::makeRoom;
  d.tabStripVisibility = TabStripVisibility::onDemand;
  s.docks.push_back(d);
  // A dock that sets nothing and an id without a dock take the same path to the global options.
  for (const Uuid& id : {plain, uuid(99)}) {
    SCOPED_TRACE(id.text());
    EXPECT_TRUE(s.autohideFor(id));
    EXPECT_EQ(s.fullScreenBehaviorFor(id), FullScreenBehavior::hide);
    EXPECT_EQ(s.tabStripVisibilityFor(id), TabStripVisibility::always);
  }
  EXPECT_FALSE(s.autohideFor(uuid(30)));
  EXPECT_EQ(s.fullScreenBehaviorFor(uuid(30)), FullScreenBehavior::makeRoom);
  EXPECT_EQ(s.tabStripVisibilityFor(uuid(30)), TabStripVisibility::onDemand);
}

}  // namespace
}  // namespace vidoduro
