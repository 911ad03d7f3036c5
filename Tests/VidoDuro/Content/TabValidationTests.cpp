/*
 * Checks DockSettings::validateTabs against documents that break one rule, or two where the order
 * of the checks matters. The cases are tables of edits run by runCases: each edit changes a new
 * valid document, and the validator must then pass it or throw exactly the expected TabError,
 * including its path and numbers. Limits are tried just past their end, with the rest of the
 * document kept sound so that no other check answers first. Paths give the index at which an
 * element is stored, even where elements are visited in another order. Icon faults arrive as
 * AppIconAssetError, and so have a test of their own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "VidoDuro/Content/TabTestSupport.hpp"
#include "VidoDuro/Exchange/AppIconAssets.hpp"
#include "VidoDuro/Support/Base64.hpp"

namespace vidoduro {

// Inline because TabOperationsTests.cpp defines the same function and both may be linked into one
// program. Keep the two definitions identical, as C++ requires for inline functions.
inline void PrintTo(const TabError& e, std::ostream* os) { *os << e.what(); }

namespace {

using namespace tabtest;

// Needs at least one tab, since front() of an empty vector is undefined. The reference ends its
// life when the vector of tabs grows, so fetch it again after adding a tab.
DockTab& firstSharedTab(DockSettings& s) { return s.sharedTabs.tabs.front(); }
DockItem& firstTile(DockSettings& s) { return firstSharedTab(s).layout.items.front(); }

// Members are taken as given, so a test can pass a link, a repeated id or too many of them.
DockItem groupOf(int id, std::vector<DockItem> members) {
  return DockItem{.id = uuid(id), .kind = DockItemKind::group, .members = std::move(members)};
}

// Wraps the steps in an action tile. The action is built with an empty list first, and the list is
// filled in afterwards.
DockItem sequenceTile(int id, std::vector<DockActionStep> steps) {
  DockAction action(DockActionKind::sequence, std::nullopt, std::vector<DockActionStep>{});
  action.steps = std::move(steps);  // stored as given, past the constructor's repairs
  return DockItem{.id = uuid(id), .kind = DockItemKind::action, .action = action};
}

// The pause is written to the field after construction, so values outside the range, and NaN, are
// there when the validator looks.
DockActionStep pausedStep(double pause) {
  DockActionStep step{DockAction(DockActionKind::volumeUp)};
  step.pause = pause;
  return step;
}

// One row of a table. The edit receives a new document from document(), and the name appears in
// the trace of a failure.
struct Case {
  const char* name;
  std::function<void(DockSettings&)> edit;
  std::optional<TabError> expected;  // nothing: the document passes
};

// Runs each case on its own document, so edits never add up. Only TabError is caught: an exception
// of an unrelated type leaves the loop, and the remaining cases are not run.
void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DockSettings s = document();
    c.edit(s);
    // Copied after the edit and compared after validation, on success and on failure, because
    // validating must not repair or reorder anything.
    const DockSettings before = s;
    try {
      s.validateTabs();
      // A missing error is recorded without ending the loop, so the other rows still report.
      if (c.expected) ADD_FAILURE() << "passed, expected " << c.expected->what();
    } catch (const TabError& e) {
      if (!c.expected)
        ADD_FAILURE() << "failed with " << e.what();
      else
        EXPECT_EQ(e, *c.expected) << e.what();
    }
    EXPECT_EQ(s, before);
  }
}

TEST(TabValidationDocument, DefaultAndExampleDocumentsPass) {
  EXPECT_NO_THROW(DockSettings().validateTabs());
  EXPECT_NO_THROW(document().validateTabs());
}

TEST(TabValidationDocument, HeaderKnownDisplaysAndPresets) {
  runCases({
      {"schema", [](auto& s) { s.schema = "pelmora"; }, TabError::invalidStructure("schema")},
      {"schema version 4", [](auto& s) { s.schemaVersion = 4; },
       TabError::invalidStructure("schemaVersion")},
      {"schema before version",
       [](auto& s) {
         // With both fields wrong, the schema is the one named.
         s.schema = "x";
         s.schemaVersion = 4;
       },
       TabError::invalidStructure("schema")},
      {"display key with a control",
       [](auto& s) {
         // A sound entry besides the bad one, so the path has to pick out the right key; it quotes
         // the key with its control character.
         s.knownDisplays["b"] = "ok";
         s.knownDisplays["a\x07"] = "Main";
       },
       TabError::invalidStructure("knownDisplays[a\x07].key")},
      {"display names walk in key order",
       [](auto& s) {
         // Added first and too long, but "a" sorts before "b", so the hidden character in the name
         // of "a" is reported instead.
         s.knownDisplays["b"] = std::string(201, 'n');
         s.knownDisplays["a"] = "bad\u200B";
       },
       TabError::invalidStructure("knownDisplays[a]")},
      {"display name too long", [](auto& s) { s.knownDisplays["k"] = std::string(201, 'n'); },
       TabError::capacityExceeded("knownDisplays[k]", 200, 201)},
      {"four presets",
       [](auto& s) {
         // The slots come out as 2, 3, 1, 2. The repeated slot is a fault as well, so the count
         // must be checked first.
         for (int i = 1; i <= 4; ++i) s.presets.push_back(preset(1 + i % 3, 1000 * i));
       },
       TabError::capacityExceeded("presets", 3, 4)},
      {"repeated slot",
       [](auto& s) {
         s.presets = {preset(1, 1000), preset(1, 2000)};
       },
       TabError::invalidStructure("presets[1].slot")},
      {"slot 0", [](auto& s) { s.presets = {preset(0, 1000)}; },
       TabError::invalidStructure("presets[0].slot")},
      {"slot 4",
       [](auto& s) {
         // Together with the slot 0 case this bounds the slots at 1 to 3.
         s.presets = {preset(2, 1000), preset(4, 2000)};
       },
       TabError::invalidStructure("presets[1].slot")},
      {"presets are checked in slot order",
       [](auto& s) {
         // Both presets are broken below. Slot 1 is checked first although it is stored second, so
         // the path says presets[1].
         s.presets = {preset(2, 1000), preset(1, 2000)};
         s.presets[0].content.sharedTabs.tabs.clear();
         s.presets[1].content.sharedTabs.tabs.clear();
       },
       TabError::invalidStructure("presets[1].content.sharedTabs.tabs")},
      {"current arrangement before presets",
       [](auto& s) {
         s.presets = {preset(1, 1000)};
         s.presets[0].content.sharedTabs.tabs.clear();
         // The faulty preset above must wait: the name in the current arrangement is reported
         // first.
         firstSharedTab(s).name = "";
         firstSharedTab(s).name.push_back('\x01');
       },
       TabError::invalidStructure("sharedTabs.tabs[0].name")},
      {"preset name",
       [](auto& s) {
         s.presets = {preset(1, 1000)};
         s.presets[0].name = std::string(250, 'x');
       },
       TabError::capacityExceeded("presets[0].name", 200, 250)},
      {"nine display sets",
       [](auto& s) {
         s.presets = {preset(1, 1000)};
         // Nine sets of one key each, all different, so nothing but the number of sets is wrong.
         for (int i = 0; i < 9; ++i) s.presets[0].displaySets.push_back({fmt::format("d{}", i)});
       },
       TabError::capacityExceeded("presets[0].displaySets", 8, 9)},
      {"empty display set",
       [](auto& s) {
         s.presets = {preset(1, 1000)};
         s.presets[0].displaySets = {{"a"}, {}};
       },
       TabError::invalidStructure("presets[0].displaySets[1]")},
      {"seventeen keys",
       [](auto& s) {
         s.presets = {preset(1, 1000)};
         std::vector<std::string> keys;
         // Two digits keep the keys in ascending order, d09 before d10. Without the padding d10
         // would sort before d2, and the order would be a second fault.
         for (int i = 0; i < 17; ++i) keys.push_back(fmt::format("d{:02}", i));
         s.presets[0].displaySets = {keys};
       },
       TabError::capacityExceeded("presets[0].displaySets[0]", 16, 17)},
      {"keys out of order",
       [](auto& s) {
         s.presets = {preset(1, 1000)};
         // The path names the later key of the pair, index 1, as the one out of place.
         s.presets[0].displaySets = {{"b", "a"}};
       },
       TabError::invalidStructure("presets[0].displaySets[0][1]")},
      {"repeated key",
       [](auto& s) {
         s.presets = {preset(1, 1000)};
         // Keys must rise strictly, so an equal neighbour fails like a smaller one.
         s.presets[0].displaySets = {{"a", "a"}};
       },
       TabError::invalidStructure("presets[0].displaySets[0][1]")},
      {"display set in two presets",
       [](auto& s) {
         s.presets = {preset(1, 1000), preset(2, 2000)};
         s.presets[0].displaySets = {{"a", "b"}};
         // The repeated set is the second one here, so the path ends in displaySets[1]; the
         // harmless {"c"} in front makes the index visible.
         s.presets[1].displaySets = {{"c"}, {"a", "b"}};
       },
       TabError::invalidStructure("presets[1].displaySets[1]")},
      {"distinct display sets pass",
       [](auto& s) {
         s.presets = {preset(1, 1000), preset(2, 2000)};
         s.presets[0].displaySets = {{"a", "b"}};
         // Sharing single keys with {"a", "b"} is allowed, as just whole sets have to be distinct.
         s.presets[1].displaySets = {{"a"}, {"b"}};
       },
       std::nullopt},
  });
}

TEST(TabValidationArrangement, DocksAndSets) {
  runCases({
      {"65 docks",
       [](auto& s) {
         s.docks.clear();
         // Each dock has its own display, so no edge is used twice and the count of 65 is the only
         // fault.
         for (int i = 0; i < 65; ++i) s.docks.push_back(dock(5000 + i, fmt::format("d{}", i)));
       },
       TabError::capacityExceeded("docks", 64, 65)},
      {"repeated dock id", [](auto& s) { s.docks.push_back(dock(20, "other")); },
       TabError::invalidStructure("docks[1].id")},
      {"display key", [](auto& s) { s.docks[0].displayUUID = "d\n"; },
       TabError::invalidStructure("docks[0].displayUUID")},
      {"two docks on one edge", [](auto& s) { s.docks.push_back(dock(30)); },
       TabError::invalidStructure("docks[1].edge")},
      {"other edge passes",
       [](auto& s) { s.docks.push_back(dock(30, "display-1", DockEdge::left)); }, std::nullopt},
      {"a zone takes no edge",
       [](auto& s) {
         // Sits on the same display and edge as the document's own dock, which would fail without
         // the zone.
         s.docks.push_back(
             dock(30, "display-1", DockEdge::bottom, DockZone(Rect::make(0, 0, 0.5, 0.5))));
         s.docks.push_back(dock(31, "display-2"));
       },
       std::nullopt},
      {"own set repeats the shared set's id",
       [](auto& s) { s.docks[0].ownTabs.set()->id = s.sharedTabs.id; },
       TabError::invalidStructure("docks[0].ownTabs.set.id")},
      {"uninitialized dock adds no set",
       [](auto& s) {
         // Neither dock brings a set now, so the shared set is the only one left to check.
         s.docks[0].ownTabs = OwnTabs::uninitialized();
         s.docks.push_back(dock(30, "x"));
       },
       std::nullopt},
      {"shared set without tabs", [](auto& s) { s.sharedTabs.tabs.clear(); },
       TabError::invalidStructure("sharedTabs.tabs")},
      {"thirteen tabs",
       [](auto& s) {
         s.sharedTabs.tabs.clear();
         for (int i = 0; i < 13; ++i) s.sharedTabs.tabs.push_back(tab(3000 + i));
         // Clearing the tabs removed tab 11, the old primary; naming an existing tab leaves the
         // count as the one fault.
         s.sharedTabs.primaryTabID = uuid(3000);
       },
       TabError::capacityExceeded("sharedTabs.tabs", 12, 13)},
      {"repeated tab id", [](auto& s) { s.sharedTabs.tabs.push_back(tab(11)); },
       TabError::invalidStructure("sharedTabs.tabs[1].id")},
      {"primary names no tab", [](auto& s) { s.docks[0].ownTabs.set()->primaryTabID = uuid(999); },
       TabError::invalidStructure("docks[0].ownTabs.set.primaryTabID")},
      {"tiles of all tabs together",
       [](auto& s) {
         // Each tab holds 200 tiles, under the limit of 300; the sum of 400 shows that the limit
         // is for the set.
         s.sharedTabs.tabs = {tab(11, apps(200, 1000)), tab(12, apps(200, 2000))};
       },
       TabError::capacityExceeded("sharedTabs.items", 300, 400)},
      {"tiles check before the primary tab",
       [](auto& s) {
         // The primary tab is wrong too, but the tile is reported, since tiles are checked before
         // it.
         firstTile(s).path = "rel";
         s.sharedTabs.primaryTabID = uuid(999);
       },
       TabError::invalidStructure("sharedTabs.tabs[0].layout.items[0].path")},
      {"members of all groups together",
       [](auto& s) {
         DockLayout layout;
         // Ten groups of 61 make 610 members against 600, while each group stays under its own
         // limit of 64. The ids of one group start 100 after those of the previous one, so 61
         // members never overlap.
         for (int g = 0; g < 10; ++g)
           layout.items.push_back(groupOf(10000 + g, apps(61, 20000 + g * 100).items));
         firstSharedTab(s).layout = layout;
       },
       TabError::capacityExceeded("sharedTabs.members", 600, 610)},
      {"preset arrangement prefix",
       [](auto& s) {
         s.presets = {preset(1, 1000)};
         // Both docks take the builder's default display and bottom edge, so the second collides,
         // and the path carries the preset's prefix.
         s.presets[0].content.docks = {dock(40), dock(41)};
       },
       TabError::invalidStructure("presets[0].content.docks[1].edge")},
  });
}

TEST(TabValidationTiles, CommonChecksTargetsAndKinds) {
  // Path of the first tile, the one most edits below change.
  const std::string i = "sharedTabs.tabs[0].layout.items[0]";
  // The first shared tab already has two apps, so an appended group becomes items[2], and the
  // faulty member is placed second, as members[1].
  const std::string m = "sharedTabs.tabs[0].layout.items[2].members[1]";
  // Order differs by field. A name of 301 characters with a control character is reported for the
  // control, while a path of 1 + 4091 + 1 + 4 = 4097 bytes with one is reported for its length.
  runCases({
      {"control in a long name",
       [](auto& s) { firstTile(s).name = std::string(150, 'a') + "\x07" + std::string(150, 'b'); },
       TabError::invalidStructure(i + ".name")},
      {"long name", [](auto& s) { firstTile(s).name = std::string(201, 'a'); },
       TabError::capacityExceeded(i + ".name", 200, 201)},
      {"empty bundle id", [](auto& s) { firstTile(s).bundleID = ""; },
       TabError::invalidStructure(i + ".bundleID")},
      {"bookmark", [](auto& s) { firstTile(s).bookmark = Bytes(16385, 1); },
       TabError::capacityExceeded(i + ".bookmark", 16384, 16385)},
      {"latitude",
       [](auto& s) {
         // One degree above 90, the largest latitude there is.
         firstTile(s).weatherLocation = tarnwick::DockWeatherLocation{"Oslo", 91, 10};
       },
       TabError::invalidStructure(i + ".weatherLocation")},
      {"blank place",
       [](auto& s) {
         // A name of nothing but white space counts as blank, and the fault is put on the location
         // as a whole.
         firstTile(s).weatherLocation = tarnwick::DockWeatherLocation{" \n", 1, 10};
       },
       TabError::invalidStructure(i + ".weatherLocation")},
      {"place name",
       [](auto& s) {
         // U+202E is an invisible character that reverses the text direction. It is refused like a
         // control character, this time on the name itself.
         firstTile(s).weatherLocation = tarnwick::DockWeatherLocation{"Oslo\u202E", 1, 10};
       },
       TabError::invalidStructure(i + ".weatherLocation.name")},
      {"relative path", [](auto& s) { firstTile(s).path = "Applications/A.app"; },
       TabError::invalidStructure(i + ".path")},
      {"missing path", [](auto& s) { firstTile(s).path.reset(); },
       TabError::invalidStructure(i + ".path")},
      {"long path with a control",
       [](auto& s) { firstTile(s).path = "/" + std::string(4091, 'a') + "\x01" + "bcde"; },
       TabError::capacityExceeded(i + ".path", 4096, 4097)},
      {"path with DEL", [](auto& s) { firstTile(s).path = "/a\x7F"; },
       TabError::invalidStructure(i + ".path")},
      {"app with members", [](auto& s) { firstTile(s).members = std::vector<DockItem>{app(900)}; },
       TabError::invalidStructure(i + ".members")},
      {"app with empty members passes",
       [](auto& s) { firstTile(s).members = std::vector<DockItem>{}; }, std::nullopt},
      {"id repeated by a member",
       [](auto& s) {
         // Id 100 already belongs to the first tile, so tiles and group members of a tab share one
         // range of ids.
         firstSharedTab(s).layout.items.push_back(groupOf(300, {app(301), app(100)}));
       },
       TabError::invalidStructure(m + ".id")},
      {"same id in two tabs passes",
       [](auto& s) {
         // The same id in a second tab is fine, even for a different app: ids need to be unique
         // within one tab.
         s.sharedTabs.tabs.push_back(tab(12, apps(1, 100)));
         s.sharedTabs.tabs[1].layout.items[0].path = "/b";
       },
       std::nullopt},
      {"link member",
       [](auto& s) {
         // The link is complete and would do as a tile of its own; inside a group its kind is
         // refused.
         firstSharedTab(s).layout.items.push_back(groupOf(
             300,
             {app(301),
              DockItem{.id = uuid(302), .kind = DockItemKind::link, .url = "https://a.example/"}}));
       },
       TabError::invalidStructure(m + ".kind")},
      {"member with empty members",
       [](auto& s) {
         DockItem member = app(302);
         // Stricter than for a tile: an app outside a group may carry an empty list, a member may
         // carry none.
         member.members = std::vector<DockItem>{};
         firstSharedTab(s).layout.items.push_back(groupOf(300, {app(301), member}));
       },
       TabError::invalidStructure(m + ".members")},
      {"member without path",
       [](auto& s) {
         DockItem member = app(302);
         // Members are held to the same rule as tiles: an app needs a path.
         member.path.reset();
         firstSharedTab(s).layout.items.push_back(groupOf(300, {app(301), member}));
       },
       TabError::invalidStructure(m + ".path")},
      {"65 members",
       [](auto& s) { firstSharedTab(s).layout.items.push_back(groupOf(300, apps(65, 400).items)); },
       TabError::capacityExceeded("sharedTabs.tabs[0].layout.items[2].members", 64, 65)},
      {"widget without face",
       [](auto& s) { firstTile(s) = DockItem{.id = uuid(100), .kind = DockItemKind::widget}; },
       TabError::invalidStructure(i + ".widget")},
      {"link without scheme",
       [](auto& s) {
         // The tile is replaced as a whole but keeps id 100, so the link is the only thing that
         // changes for the validator.
         firstTile(s) =
             DockItem{.id = uuid(100), .kind = DockItemKind::link, .url = "example.com/x"};
       },
       TabError::invalidStructure(i + ".url")},
      {"stored link passes",
       [](auto& s) {
         firstTile(s) =
             DockItem{.id = uuid(100), .kind = DockItemKind::link, .url = "https://example.com/x"};
       },
       std::nullopt},
      {"action without action",
       [](auto& s) { firstTile(s) = DockItem{.id = uuid(100), .kind = DockItemKind::action}; },
       TabError::invalidStructure(i + ".action")},
      {"audio output without device",
       [](auto& s) {
         // The device is a single space, which counts as no device at all.
         firstTile(s) = DockItem{.id = uuid(100),
                                 .kind = DockItemKind::action,
                                 .action = DockAction(DockActionKind::audioOutput, " ")};
       },
       TabError::invalidStructure(i + ".action.deviceUID")},
  });
}

TEST(TabValidationTiles, GroupSymbols) {
  struct SymbolCase {
    std::string symbol;
    bool valid;
  };
  // Small letters, digits and dots pass; capitals, spaces and hyphens do not. The length runs from
  // 1 to 64, tried here at 0, 64 and 65.
  const SymbolCase cases[] = {{"folder.fill", true},
                              {"a1.b2", true},
                              {"Folder", false},
                              {"a b", false},
                              {"a-b", false},
                              {"", false},
                              {std::string(64, 'a'), true},
                              {std::string(65, 'a'), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    DockSettings s = document();
    // A new group for each symbol, with a valid member, so the symbol alone decides the result.
    DockItem g = groupOf(300, {app(301)});
    g.symbol = c.symbol;
    firstSharedTab(s).layout.items.push_back(g);
    if (c.valid) {
      EXPECT_NO_THROW(s.validateTabs());
    } else {
      try {
        s.validateTabs();
        ADD_FAILURE() << "passed";
      } catch (const TabError& e) {
        EXPECT_EQ(e, TabError::invalidStructure("sharedTabs.tabs[0].layout.items[2].symbol"))
            << e.what();
      }
    }
  }
}

// Kept out of runCases, which compares the document with a copy afterwards: NaN is not equal to
// itself, so an unchanged document could still look changed.
TEST(TabValidationTiles, PauseThatIsNoNumberFails) {
  DockSettings s = document();
  firstTile(s) = sequenceTile(100, {pausedStep(std::nan(""))});
  try {
    s.validateTabs();
    ADD_FAILURE() << "passed";
  } catch (const TabError& e) {
    EXPECT_EQ(e, TabError::invalidStructure("sharedTabs.tabs[0].layout.items[0].action.steps[0]"))
        << e.what();
  }
}

TEST(TabValidationTiles, SequenceSteps) {
  // The first step is sound in the cases that use this path, so index 1 shows that the faulty step
  // itself is named.
  const std::string st = "sharedTabs.tabs[0].layout.items[0].action.steps[1]";
  DockActionStep audioStep{DockAction(DockActionKind::audioInput, std::nullopt)};
  runCases({
      {"pause 0.05",
       [](auto& s) {
         // Below the smallest allowed pause of 0.1.
         firstTile(s) = sequenceTile(100, {pausedStep(1), pausedStep(0.05)});
       },
       TabError::invalidStructure(st)},
      {"pause 10.5",
       [](auto& s) {
         // Above the largest allowed pause of 10.
         firstTile(s) = sequenceTile(100, {pausedStep(1), pausedStep(10.5)});
       },
       TabError::invalidStructure(st)},
      {"pauses at both ends pass",
       [](auto& s) {
         // Both ends of the range belong to it.
         firstTile(s) = sequenceTile(100, {pausedStep(0.1), pausedStep(10)});
       },
       std::nullopt},
      {"empty sequence passes", [](auto& s) { firstTile(s) = sequenceTile(100, {}); },
       std::nullopt},
      {"nested sequence",
       [](auto& s) {
         firstTile(s) = sequenceTile(
             100, {pausedStep(1), DockActionStep(DockAction(DockActionKind::volumeUp))});
         // The kind is changed in place once the step exists, so that the validator gets to see a
         // sequence inside a sequence.
         firstTile(s).action->steps->at(1).action.kind = DockActionKind::sequence;
       },
       TabError::invalidStructure(st)},
      {"audio step without device",
       [audioStep](auto& s) {
         // An audio step needs its device as an audio tile does, and the path goes on into the
         // step's action.
         firstTile(s) = sequenceTile(100, {pausedStep(1), audioStep});
       },
       TabError::invalidStructure(st + ".action.deviceUID")},
      {"21 steps",
       [](auto& s) {
         firstTile(s) = sequenceTile(100, std::vector<DockActionStep>(21, pausedStep(1)));
       },
       TabError::capacityExceeded("sharedTabs.tabs[0].layout.items[0].action.steps", 20, 21)},
  });
}

TEST(TabValidationDocument, DisplayArrangementsAndIdentities) {
  using Arrangement = DisplayArrangements::Arrangement;
  using Position = DisplayArrangements::Position;
  // Vendor and model are the same for all identities here, so the cases differ in name and size
  // alone.
  const auto identity = [](std::string name, std::int64_t width, std::int64_t height) {
    // Field by field, as a reader stores them: the initialiser would clean the name.
    DisplayDeviceIdentity stored;
    stored.vendor = 1;
    stored.model = 2;
    stored.name = std::move(name);
    stored.pixelWidth = width;
    stored.pixelHeight = height;
    return stored;
  };
  runCases({
      {"remembered arrangement passes",
       [](auto& s) {
         // The position names dock uuid(1), which the document does not have, and the document
         // still passes.
         s.displayArrangements.saved = {
             Arrangement{{"display-1"}, {Position{.dockID = uuid(1), .displayUUID = "display-1"}}}};
         // Must equal the displays of a saved arrangement; the next but one case shows the failure
         // without one.
         s.displayArrangements.active = std::vector<std::string>{"display-1"};
       },
       std::nullopt},
      {"faulty arrangement is reported before a wrong schema",
       [](auto& s) {
         // An arrangement without displays. It is reported although the schema is wrong as well.
         s.displayArrangements.saved = {Arrangement{{}, {}}};
         s.schema = "x";
       },
       TabError::invalidStructure("displayArrangements")},
      {"active set that is not saved",
       [](auto& s) { s.displayArrangements.active = std::vector<std::string>{"display-1"}; },
       TabError::invalidStructure("displayArrangements.active")},
      {"identities with zero size pass",
       [identity](auto& s) { s.displayIdentities["display-1"] = identity("", 0, 0); },
       std::nullopt},
      {"identity key with a control",
       [identity](auto& s) { s.displayIdentities["a\x07"] = identity("Main", 1, 1); },
       TabError::invalidStructure("displayIdentities.key")},
      {"identity name too long",
       [identity](auto& s) { s.displayIdentities["k"] = identity(std::string(201, 'n'), 1, 1); },
       TabError::capacityExceeded("displayIdentities.name", 200, 201)},
      {"negative width",
       [identity](auto& s) { s.displayIdentities["k"] = identity("Main", -1, 1); },
       TabError::invalidStructure("displayIdentities.pixelSize")},
      {"negative height",
       [identity](auto& s) { s.displayIdentities["k"] = identity("Main", 1, -1); },
       TabError::invalidStructure("displayIdentities.pixelSize")},
      {"known displays before identities",
       [identity](auto& s) {
         s.displayIdentities["k"] = identity("Main", -1, 1);
         // The negative width above is a fault too, but known displays are checked before
         // identities.
         s.knownDisplays["k"] = std::string(201, 'n');
       },
       TabError::capacityExceeded("knownDisplays[k]", 200, 201)},
      {"identities before presets",
       [identity](auto& s) {
         s.displayIdentities["k"] = identity("Main", -1, 1);
         // Slot 0 is invalid as well, and the identity is still the one reported.
         s.presets = {preset(0, 1000)};
       },
       TabError::invalidStructure("displayIdentities.pixelSize")},
  });
}

TEST(TabValidationDocument, IconBudgetsComeSecond) {
  using Case = AppIconAssetError::Case;
  // One byte over the limit, counted before the encoding.
  const std::string oversized = base64::encode(Bytes(AppIconAssets::maxAssetBytes + 1, 0x41));
  // Returns the kind of icon error, or nothing when the document passes. A TabError is not caught,
  // so it ends the test as a failure instead of being taken for a pass.
  const auto failure = [](const DockSettings& s) -> std::optional<AppIconAssetError::Case> {
    try {
      s.validateTabs();
    } catch (const AppIconAssetError& e) {
      return e.kind;
    }
    return std::nullopt;
  };
  {
    SCOPED_TRACE("an oversized asset is reported before a wrong schema");
    DockSettings s = document();
    s.appIconAssets["a"] = oversized;
    // A second fault, to show that the icon budget is checked before the header.
    s.schema = "x";
    EXPECT_EQ(failure(s), Case::assetByteLimit);
  }
  {
    SCOPED_TRACE("the arrangements come before the icons");
    DockSettings s = document();
    s.appIconAssets["a"] = oversized;
    // Names no saved arrangement, so a TabError is due; had the icons been checked first, the
    // other exception type would appear.
    s.displayArrangements.active = std::vector<std::string>{"display-1"};
    EXPECT_THROW(s.validateTabs(), TabError);
  }
  {
    SCOPED_TRACE("the document's own references are held to their length");
    DockSettings s = document();
    // No asset of that name is stored, so the length of the reference itself is what fails.
    firstTile(s).iconAssetID = std::string(201, 'a');
    EXPECT_EQ(failure(s), Case::textLimit);
  }
  {
    SCOPED_TRACE("a sound asset nothing references passes");
    DockSettings s = document();
    // Unreferenced assets are no fault here; removing them is left to reclaimAppIconAssets.
    s.appIconAssets["a"] = base64::encode(Bytes(16, 1));
    EXPECT_NO_THROW(s.validateTabs());
  }
}

}  // namespace
}  // namespace vidoduro
