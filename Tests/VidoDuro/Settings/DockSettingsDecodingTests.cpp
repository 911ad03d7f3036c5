/*
 * Feeds JSON text to the settings reader and checks either the resulting settings or the text of
 * the failure. The outcomes fall into three groups: a structural fault or a wrong strict option
 * fails the whole read, an unknown value of a lenient option falls back to a default, and
 * unreadable entries or selections are removed and reported while the rest is kept. Many tests
 * splice extra members into a small tabs document, so a case shows just the part that matters. The
 * last tests cover the round trip through SettingsStore and the limits on dropped entries and
 * nesting.
 */
#include <gtest/gtest.h>

#include "VidoDuro/Settings/SettingsTestSupport.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"

namespace vidoduro {
namespace {

using namespace settingstest;

// The expected text starts with the kind of failure. Decoding failures name the error and the
// path, structure failures give the path and a sentence, and an unsupported schema gives its
// number. Paths count from zero, so docks[1] is the second dock.
TEST(DockSettingsDecoding, StructuralFaultsFailTheWholeReadAtTheirPath) {
  const std::string set = sharedSetJSON();
  // Ends with a comma so that each case can append the members it wants and leave out the one it
  // tests.
  const std::string header = "{\"schema\":\"pelmora-tabs\",\"schemaVersion\":5,";
  const std::string id = "\"documentID\":\"00000000-0000-4000-8000-000000000001\"";
  struct Case {
    const char* name;
    std::string bytes;
    std::string failure;
  };
  // The cases with a schema header are held to the rules of a tabs document, where docks, shared
  // tabs and the document id are required. Those without one are read as older documents, which
  // have other members such as displays, mode and sharedLayout. A number above the supported
  // schemas is reported as unsupported, while 3 and -1 are reported as never written.
  const std::vector<Case> cases{
      {"not an object", "[1]", "decoding typeMismatch "},
      {"version without schema", "{\"schemaVersion\":5}", "decoding keyNotFound schema"},
      {"other schema", "{\"schema\":\"x\",\"schemaVersion\":5}",
       "structure schema: not the Pelmora tabs schema"},
      {"later schema", "{\"schema\":\"pelmora-tabs\",\"schemaVersion\":7}", "unsupported 7"},
      {"schema 3", "{\"schema\":\"pelmora-tabs\",\"schemaVersion\":3}",
       "structure schemaVersion: tabs schema 3 was never written"},
      {"schema -1", "{\"schema\":\"pelmora-tabs\",\"schemaVersion\":-1}",
       "structure schemaVersion: tabs schema -1 was never written"},
      {"tab sets without header", "{\"sharedTabs\":" + set + "}",
       "structure sharedTabs: tab sets without a schema header"},
      {"legacy list beside tabs", tabsDocument(",\"sharedLayout\":{\"items\":[]}"),
       "structure sharedLayout: a legacy list is stored next to the tab sets"},
      {"no shared tabs", header + id + ",\"docks\":[]}", "decoding keyNotFound sharedTabs"},
      {"strict option of the wrong type", tabsDocument(",\"iconSize\":\"big\""),
       "decoding typeMismatch iconSize"},
      {"strict enumeration unknown", tabsDocument(",\"appearance\":\"neon\""),
       "decoding dataCorrupted appearance"},
      {"docks missing", header + id + ",\"sharedTabs\":" + set + "}",
       "structure docks: the docks are missing"},
      {"dock without set state",
       header + id + ",\"sharedTabs\":" + set + ",\"docks\":[" + dockJSON(20) +
           ",{\"id\":\"00000000-0000-4000-8000-000000000021\",\"displayUUID\":\"d\"}]}",
       "structure docks[1].ownTabs: a dock of a tabs document needs its set state"},
      {"icon map of the wrong form", tabsDocument(",\"appIconAssets\":[]"),
       "decoding typeMismatch appIconAssets"},
      {"login offer of the wrong form", tabsDocument(",\"offerLoginAtFirstSetup\":1"),
       "decoding typeMismatch offerLoginAtFirstSetup"},
      {"no document id", header + "\"sharedTabs\":" + set + ",\"docks\":[]}",
       "decoding keyNotFound documentID"},
      {"preset content without shared tabs",
       tabsDocument(",\"presets\":[{\"slot\":1,\"content\":{\"docks\":[]}}]"),
       "structure presets[0].content.sharedTabs: a preset of a tabs document needs its shared "
       "tab set"},
      // A tabs-form content needs its docks like any tabs-form arrangement.
      {"preset content without docks",
       tabsDocument(",\"presets\":[{\"slot\":1,\"content\":{\"sharedTabs\":" + set + "}}]"),
       "structure presets[0].content.docks: the docks are missing"},
      {"preset option of the wrong type",
       tabsDocument(",\"presets\":[{\"slot\":1,\"content\":{\"sharedTabs\":" + set +
                    ",\"docks\":[],\"showMenuBarIcon\":3}}]"),
       "decoding typeMismatch presets[0].content.showMenuBarIcon"},
      {"older document with an unreadable display entry", "{\"displays\":{\"a\":{\"name\":\"x\"}}}",
       "decoding keyNotFound displays.a.uuid"},
      {"older document with a mode that is no text", "{\"displays\":{},\"mode\":1}",
       "decoding typeMismatch mode"},
      {"older shared list as a bare array", "{\"sharedLayout\":[]}",
       "decoding typeMismatch sharedLayout"},
      {"older display list as a bare array",
       "{\"displays\":{\"a\":{\"uuid\":\"d\"}},\"displayLayouts\":{\"d\":[]}}",
       "decoding typeMismatch displayLayouts.d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole text is compared, so a fault found at another path, or found after a different
    // check, fails the case.
    EXPECT_EQ(failureOf(c.bytes), c.failure);
  }
}

TEST(DockSettingsDecoding, ReadsATabsDocumentAndAlwaysHoldsTheCurrentVersion) {
  // Schema 4 is still read but is raised to 5 in memory. The stored version of 2 is ignored as
  // well, and both numbers are written as 5, so a read followed by a write upgrades the document.
  for (int version : {4, 5}) {
    SCOPED_TRACE(version);
    const DockSettings s = read(tabsDocument(",\"version\":2", version));
    EXPECT_EQ(s.version, 5);
    EXPECT_EQ(s.schemaVersion, 5);
    EXPECT_EQ(s.schema, "pelmora-tabs");
    EXPECT_EQ(s.documentID, uuid(1));
    EXPECT_EQ(s.sharedTabs, set(10, {tab(11, apps(2, 100), "Shared")}));
    const std::string written = SettingsStore::encode(s);
    EXPECT_NE(written.find("\"schemaVersion\" : 5"), std::string::npos);
    EXPECT_NE(written.find("\"version\" : 5"), std::string::npos);
  }
}

TEST(DockSettingsDecoding, StrictAndLenientOptions) {
  struct Case {
    const char* name;
    std::string members;
    int version;
    std::function<bool(const DockSettings&)> holds;
  };
  // Lenient options accept their exact case names: "Always" and "Ask" differ from known names at
  // most in the capital letter and still count as unknown. A wrong JSON type gives the same
  // fallback as an unknown name, as the number 3 and the empty object show. The edge for the
  // system dock has no fallback value and is left unset for "top". The older hideInFullScreen is
  // used when fullScreenBehavior is absent.
  const std::vector<Case> cases{
      {"scroll action no case name", ",\"scrollOnIcon\":\"spin\"", 5,
       [](auto& s) { return s.scrollOnIcon == IconScrollAction::none; }},
      {"scroll action a number", ",\"scrollOnIcon\":3", 5,
       [](auto& s) { return s.scrollOnIcon == IconScrollAction::none; }},
      {"scroll action read", ",\"scrollOnIcon\":\"showHide\"", 5,
       [](auto& s) { return s.scrollOnIcon == IconScrollAction::showHide; }},
      {"click action unknown", ",\"clickOnActiveApp\":{}", 5,
       [](auto& s) { return s.clickOnActiveApp == ActiveAppClickAction::activate; }},
      {"tab strip unknown", ",\"tabStripVisibility\":\"Always\"", 5,
       [](auto& s) { return s.tabStripVisibility == TabStripVisibility::never; }},
      {"system dock edge top", ",\"systemDockEdgeChoice\":\"top\"", 5,
       [](auto& s) { return !s.systemDockEdgeChoice; }},
      {"system dock edge left", ",\"systemDockEdgeChoice\":\"left\"", 5,
       [](auto& s) { return s.systemDockEdgeChoice == DockEdge::left; }},
      {"preset switching other text", ",\"presetSwitching\":\"Ask\"", 5,
       [](auto& s) { return s.presetSwitching == PresetSwitching::manual; }},
      {"preset switching read", ",\"presetSwitching\":\"automatic\"", 5,
       [](auto& s) { return s.presetSwitching == PresetSwitching::automatic; }},
      {"null counts as absent", ",\"iconSize\":null,\"autohide\":null", 5,
       [](auto& s) { return s.iconSize == 52 && !s.autohide; }},
      {"switcher shortcut kept in version 5",
       ",\"windowSwitcherShortcut\":{\"keyCode\":48,\"modifiers\":8}", 5,
       [](auto& s) { return s.windowSwitcherShortcut && s.windowSwitcherShortcut->keyCode == 48; }},
      {"switcher shortcut not read in version 4",
       ",\"windowSwitcherShortcut\":{\"keyCode\":48,\"modifiers\":8}", 4,
       [](auto& s) { return !s.windowSwitcherShortcut; }},
      {"launcher shortcut read in version 4",
       ",\"launcherShortcut\":{\"keyCode\":1,\"modifiers\":8}", 4,
       [](auto& s) { return s.launcherShortcut && s.launcherShortcut->keyCode == 1; }},
      {"options normalised", ",\"iconSize\":500,\"edgeMargin\":-0.0", 5,
       [](auto& s) {
         // Negative zero compares equal to zero, so the sign needs its own test; otherwise -0.0
         // could stay in the settings unnoticed and be written differently from 0.
         return s.iconSize == 128 && s.edgeMargin == 0 && !std::signbit(s.edgeMargin);
       }},
      {"hideInFullScreen true", ",\"hideInFullScreen\":true", 5,
       [](auto& s) { return s.fullScreenBehavior == FullScreenBehavior::hide; }},
      {"hideInFullScreen false", ",\"hideInFullScreen\":false", 5,
       [](auto& s) { return s.fullScreenBehavior == FullScreenBehavior::show; }},
      {"fullScreenBehavior wins", ",\"fullScreenBehavior\":\"makeRoom\",\"hideInFullScreen\":true",
       5, [](auto& s) { return s.fullScreenBehavior == FullScreenBehavior::makeRoom; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.holds(read(tabsDocument(c.members, c.version))));
  }
}

TEST(DockSettingsDecoding, CameraHousingOfDocumentsFromBeforeTheOption) {
  // Builds a tabs document with one dock by replacing the empty docks list, whose text is 10
  // characters long. Members passed in more land right behind that list. The own tabs are set to
  // the uninitialised state because a dock of a tabs document must state its set.
  const auto withDock = [](DockEdge edge, DockAlignment alignment, const std::string& more) {
    DockConfig d = dock(20, "display-1", edge);
    d.alignment = alignment;
    d.ownTabs = OwnTabs::uninitialized();
    return read(tabsDocument("").replace(tabsDocument("").find("\"docks\":[]"), 10,
                                         "\"docks\":[" + json::write(d.encode()) + "]" + more));
  };
  // Without a stored option the mode is derived from the docks. A top dock aligned to the start
  // gives hide, whereas a centred top dock or a bottom dock gives show.
  EXPECT_EQ(withDock(DockEdge::top, DockAlignment::start, "").cameraHousingMode,
            CameraHousingMode::hide);
  EXPECT_EQ(withDock(DockEdge::top, DockAlignment::center, "").cameraHousingMode,
            CameraHousingMode::show);
  EXPECT_EQ(withDock(DockEdge::bottom, DockAlignment::start, "").cameraHousingMode,
            CameraHousingMode::show);
  // The same dock that led to hide above now gives show, because a stored option wins over the
  // derived one.
  EXPECT_EQ(withDock(DockEdge::top, DockAlignment::start, ",\"cameraHousingMode\":\"show\"")
                .cameraHousingMode,
            CameraHousingMode::show);
}

TEST(DockSettingsDecoding, SelectionsNamingNoTabAreClearedAndNoted) {
  DockConfig d = dock(20);
  d.selectedSharedTabID = uuid(22);  // the id of no shared tab
  // Id 11 does belong to a tab, but to a shared one, so it cannot serve as a selection among the
  // dock's own tabs.
  d.selectedOwnTabID = uuid(11);     // the dock has no own set
  std::string bytes = tabsDocument("");
  bytes.replace(bytes.find("\"docks\":[]"), 10, "\"docks\":[" + json::write(d.encode()) + "]");
  // Calls the reader directly because the test needs the audit list, which stands next to the
  // settings in the result.
  const auto decoded =
      SettingsReader::decodeDocument(bytes, SettingsReader::unboundSource(), "General");
  EXPECT_FALSE(decoded.settings.docks[0].selectedSharedTabID);
  EXPECT_FALSE(decoded.settings.docks[0].selectedOwnTabID);
  // Stops the test before the entries are indexed. The order is fixed too: the shared selection is
  // noted before the own one.
  ASSERT_EQ(decoded.audit.size(), 2u);
  EXPECT_EQ(decoded.audit[0].path, "docks[0].selectedSharedTabID");
  EXPECT_EQ(decoded.audit[0].reason,
            "the selected shared tab does not exist; the primary tab is shown");
  EXPECT_EQ(decoded.audit[1].path, "docks[0].selectedOwnTabID");
}

// A current document with every kind of content comes back equal from its own bytes.
TEST(DockSettingsDecoding, EncodeThenDecodeIsTheIdentityOnARichDocument) {
  const DockSettings s = richDocument();

  const std::string bytes = SettingsStore::encode(s);
  const auto decoded = SettingsStore::decode(bytes);
  EXPECT_EQ(decoded.dropped, 0);
  EXPECT_EQ(decoded.settings, s);
  // Equal settings are not enough: a second write must give the same bytes, or a document would
  // change on disk without an edit.
  EXPECT_EQ(SettingsStore::encode(decoded.settings), bytes);
  EXPECT_FALSE(SettingsStore::needsWriteBack(bytes));
  // Text that is not JSON gives false as well, so unreadable bytes do not by themselves call for a
  // rewrite.
  EXPECT_FALSE(SettingsStore::needsWriteBack("not json"));
}

TEST(DockSettingsDecoding, TheThousandAndFirstDroppedEntryFailsTheRead) {
  // Makes a document whose only tab holds count entries with a number as their kind. The set is
  // written with an empty items list first, and the entries then replace that text.
  const auto withBadTiles = [](int count) {
    std::string items;
    for (int i = 0; i < count; ++i)
      items += std::string(i ? "," : "") +
               "{\"id\":\"00000000-0000-4000-8000-000000000099\",\"kind\":7}";
    DockTabSet shared = set(10, {tab(11, {}, "Shared")});
    std::string text = json::write(shared.encode());
    // Relies on the compact form without spaces. If the writer put a space after the colon, find
    // would miss and replace would throw std::out_of_range.
    text.replace(text.find("\"items\":[]"), 10, "\"items\":[" + items + "]");
    return "{\"schema\":\"pelmora-tabs\",\"schemaVersion\":5,\"documentID\":"
           "\"00000000-0000-4000-8000-000000000001\",\"docks\":[],\"sharedTabs\":" +
           text + "}";
  };
  // The limit is inclusive: 1000 dropped entries still give a document and an exact count, and one
  // more fails the whole read instead of returning a nearly empty list.
  const auto decoded = SettingsReader::decodeDocument(withBadTiles(1000),
                                                      SettingsReader::unboundSource(), "General");
  EXPECT_EQ(decoded.dropped, 1000);
  EXPECT_EQ(failureOf(withBadTiles(1001)),
            "error more than 1000 entries of this document cannot be read");
}

TEST(DockSettingsDecoding, DeepNestingFailsAsADecodingError) {
  // The brackets are balanced, so depth is the fault and not a cut-off text. Members of a group is
  // a place where the reader expects a list, and 5000 levels would cost a parser without a depth
  // limit a great deal of stack.
  std::string deep = "{\"sharedLayout\":{\"items\":[{\"kind\":\"group\",\"members\":";
  for (int i = 0; i < 5000; ++i) deep += "[";
  for (int i = 0; i < 5000; ++i) deep += "]";
  deep += "}]}}";
  // rfind with position 0 can match at the start only, so this is a prefix test; the rest of the
  // message is left open.
  EXPECT_EQ(failureOf(deep).rfind("decoding dataCorrupted", 0), 0u) << failureOf(deep);
}

}  // namespace
}  // namespace vidoduro
