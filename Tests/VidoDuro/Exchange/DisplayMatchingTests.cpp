/*
 * Tests how displays described in exported settings are matched to the displays present here. Most
 * rows build an export from dock keys and displays, run proposeDisplays, and compare the proposals
 * as short strings, so order, target, reason and dock count are checked together. The table covers
 * matches by key, by built-in display, by name with size, by name alone and by the main-display
 * fallback, along with sources that keep their key. Two shorter tests cover references outside
 * docks and the lookup of enum cases by name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExchangeTestSupport.hpp"
#include "VidoDuro/Exchange/SettingsImport.hpp"

namespace vidoduro {
namespace {

using namespace exchangetest;

// "source>target reason count", or "source keep count".
std::vector<std::string> described(const std::vector<DisplayProposal>& proposals) {
  std::vector<std::string> out;
  for (const DisplayProposal& p : proposals) {
    std::string text = p.source.uuid;
    // A proposal with a target must also carry a reason, which is dereferenced here. One without a
    // target counts as "keep" only if it has no reason; anything else prints " ?", which no row
    // expects.
    if (const std::string* target = p.resolution.displayKey())
      text += ">" + *target + " " + std::string(caseName(*p.reason));
    else
      text += p.resolution.isKeep() && !p.reason ? " keep" : " ?";
    out.push_back(text + " " + std::to_string(p.dockCount));
  }
  return out;
}

// The two flags are built-in and main, both off, so that only name, position and size can decide
// the match.
ExportedDisplay sized(std::string uuid, std::string name, double x, double width, double height) {
  return display(std::move(uuid), std::move(name), false, false, x, width, height);
}

SettingsExport exportWith(const std::vector<std::string>& dockKeys,
                          std::vector<ExportedDisplay> displays,
                          const std::vector<std::string>& presetDockKeys = {}) {
  SettingsExport out;
  out.settings = DockSettings();
  // The counter runs on from the docks into the preset's docks, so no two of them share an id. A
  // key listed twice gives two docks on one display.
  int id = 30;
  for (const auto& key : dockKeys) out.settings.docks.push_back(dock(id++, key));
  // Preset docks raise a display's dock count, but they are kept apart because a display used only
  // by them is no candidate for the fallback.
  if (!presetDockKeys.empty()) {
    DockPreset preset = tabtest::preset(1, 400);
    for (const auto& key : presetDockKeys) preset.content.docks.push_back(dock(id++, key));
    out.settings.presets.push_back(preset);
  }
  out.displays = std::move(displays);
  return out;
}

// Proposals follow the order of the export's displays, not of the docks, and undescribed keys come
// last in sorted order. With docks on Z, A, Y and displays B, A the result is A, Y, Z; B is left
// out because nothing refers to it.
TEST(DisplayMatching, ThePassesInOrder) {
  // Both spell the same word in different bytes, so they match only if names are compared by
  // canonical equivalence.
  const std::string decomposed = "Cafe\xCC\x81";  // e + combining acute
  const std::string precomposed = "Caf\xC3\xA9";  // é
  struct Row {
    const char* name;
    SettingsExport export_;
    // With no displays here even the fallback has no target, and every source keeps its key.
    std::vector<ExportedDisplay> here;
    // The fallback needs a run in which nothing matched. Two exported "Dell" displays and one here
    // are ambiguous by name, so the exported main one gets it; once A matches by key, both stay as
    // they are.
    std::vector<std::string> expected;
  };
  // Displays equal in name and rounded size are paired from left to right. S2 (99.6 x 50.4,
  // rounded to 100 x 50) is at 0 and S1 at 100; here H2 is at -10 and H1 at 500, giving S2>H2 and
  // S1>H1. A width of 100.5 rounds to 101, so that pair has only the name in common. With S2's
  // origin absent and read as 0, it comes before S1 at 10.
  const Row rows[] = {
      {"nothing referenced",
       exportWith({}, {display("A", "Studio")}),
       {display("A", "Studio")},
       {}},
      {"unreferenced left out, undescribed keys as placeholders after the described",
       exportWith({"Z", "A", "Y"}, {display("B", "Side"), display("A", "Main")}),
       {},
       {"A keep 1", "Y keep 1", "Z keep 1"}},
      {"same key wins over names, and is taken once",
       exportWith({"A", "B"}, {display("A", "Other"), display("B", "Studio")}),
       {display("A", "Studio")},
       {"A>A sameUUID 1", "B keep 1"}},
      {"one built-in display on each side, whatever the names",
       exportWith({"X", "Q"}, {display("X", "Color LCD", true), display("Q", "Q")}),
       {display("Q", "Q"), display("Y", "Built-in Retina", true)},
       {"X>Y builtIn 1", "Q>Q sameUUID 1"}},
      {"two built-in sources: no built-in match",
       exportWith({"X1", "X2", "Q"},
                  {display("X1", "a", true), display("X2", "b", true), display("Q", "Q")}),
       {display("Q", "Q"), display("Y", "c", true)},
       {"X1 keep 1", "X2 keep 1", "Q>Q sameUUID 1"}},
      {"same name and rounded size: left takes left",
       exportWith({"S1", "S2"},
                  {sized("S1", "Studio", 100, 100, 50), sized("S2", "Studio", 0, 99.6, 50.4)}),
       {sized("H1", "studio", 500, 100, 50), sized("H2", " Studio", -10, 100, 50)},
       {"S1>H1 nameAndSize 1", "S2>H2 nameAndSize 1"}},
      {"a half rounds away: 100.5 is not 100, the name alone matches",
       exportWith({"S"}, {sized("S", "Studio", 0, 100.5, 50)}),
       {sized("H", "Studio", 0, 100, 50)},
       {"S>H name 1"}},
      {"equal origins: the smaller key first on both sides",
       exportWith({"S-b", "S-a"},
                  {sized("S-b", "Studio", 0, 100, 50), sized("S-a", "Studio", 0, 100, 50)}),
       {sized("H-b", "Studio", 0, 100, 50), sized("H-a", "Studio", 0, 100, 50)},
       {"S-b>H-b nameAndSize 1", "S-a>H-a nameAndSize 1"}},
      {"an absent origin counts as 0",
       exportWith({"S1", "S2"}, {sized("S1", "Studio", 10, 100, 50),
                                 display("S2", "Studio", false, false, std::nullopt, 100, 50)}),
       {sized("H1", "Studio", -5, 100, 50), sized("H2", "Studio", 5, 100, 50)},
       {"S1>H2 nameAndSize 1", "S2>H1 nameAndSize 1"}},
      {"two namesakes without size and one here: only the fallback, when nothing matched",
       exportWith({"N1", "N2"}, {display("N1", "Dell"), display("N2", "Dell", false, true)}),
       {display("H", "Dell", false, true)},
       {"N1 keep 1", "N2>H mainFallback 1"}},
      {"two namesakes, something else matched: no fallback",
       exportWith({"N1", "N2", "A"}, {display("N1", "Dell"), display("N2", "Dell", false, true)}),
       {display("A", ""), display("H", "Dell", false, true)},
       {"N1 keep 1", "N2 keep 1", "A>A sameUUID 1"}},
      {"names ignore case, spaces and tabs; canonically equal names match",
       exportWith({"A", "B"}, {display("A", "Studio Display"), display("B", precomposed)}),
       {display("H1", "\t studio display\xE2\x80\x82"), display("H2", decomposed)},
       {"A>H1 name 1", "B>H2 name 1"}},
      {"line breaks are not trimmed",
       exportWith({"A", "B"}, {display("A", "Studio\n"), display("B", "x")}),
       {display("H1", "Studio"), display("B", "x")},
       {"A keep 1", "B>B sameUUID 1"}},
      {"fallback: the main exported display with own docks onto the main display here",
       exportWith({"Q", "M"}, {display("Q", "q"), display("M", "m", false, true)}, {"M", "P"}),
       {display("H1", "h1"), display("H2", "h2", false, true)},
       {"Q keep 1", "M>H2 mainFallback 2", "P keep 1"}},
      {"fallback: preset docks do not make a candidate, no main here takes the first",
       exportWith({"Q"}, {display("Q", "q"), display("P", "p", false, true)}, {"P", "P"}),
       {display("H1", "h1"), display("H2", "h2")},
       {"Q>H1 mainFallback 1", "P keep 2"}},
      {"fallback without displays here: every source keeps",
       exportWith({"Q"}, {display("Q", "q", false, true)}),
       {},
       {"Q keep 1"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(described(SettingsImport::proposeDisplays(row.export_, context(row.here))),
              row.expected);
  }
}

TEST(DisplayMatching, ReferencesBeyondDocks) {
  SettingsExport exported =
      exportWith({"A"}, {display("A", "a"), display("W", "w"), display("S", "s")});
  // W is named only by the window placement and S only by a preset's display set. Both are still
  // listed, with a dock count of 0 because no dock uses them.
  exported.settings.windowPlacementDisplayUUID = "W";
  DockPreset preset = tabtest::preset(1, 400);
  preset.displaySets = {{"S"}};
  exported.settings.presets.push_back(preset);
  EXPECT_EQ(described(SettingsImport::proposeDisplays(exported, context({}))),
            (std::vector<std::string>{"A keep 1", "W keep 0", "S keep 0"}));
}

TEST(DisplayMatching, ReasonNames) {
  // Going through all cases means a newly added reason is covered here without changing the test.
  for (const DisplayMatchReason reason : allCases<DisplayMatchReason>())
    EXPECT_EQ(fromName<DisplayMatchReason>(caseName(reason)), reason);
  // Lookup is case-sensitive: "sameUUID" is a name, "SameUUID" is not, and an unknown name gives
  // an empty result instead of a default.
  EXPECT_EQ(fromName<DisplayMatchReason>("SameUUID"), std::nullopt);
  EXPECT_EQ(fromName<MissingAppPolicy>("drop"), MissingAppPolicy::drop);
  EXPECT_EQ(fromName<UnlistedTargetPolicy>("keepall"), std::nullopt);
}

}  // namespace
}  // namespace vidoduro
