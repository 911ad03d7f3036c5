/*
 * Checks the preset slots of a DockSettings document in memory: making a name unique, then
 * finding, renaming, clearing, saving and loading slots. Presets sit in one list whose order
 * matters, because a lookup by slot and the match against the current content both take the first
 * hit. savePreset and setOpenOnLoad refuse by returning false and storePreset by throwing a
 * TabError; the tests compare with an earlier copy to see that a refusal left the document as it
 * was.
 */
#include <gtest/gtest.h>

#include "VidoDuro/Settings/DisplayTestSupport.hpp"

namespace vidoduro {
namespace {

using namespace displaytest;

// Pushes the records straight into the list, so a test can choose their order and even give one
// slot twice. The content number follows the slot: 600 for slot 1, 800 for slot 3.
DockSettings withPresets(std::vector<std::pair<std::int64_t, std::string>> slots) {
  DockSettings s = emptyDocument();
  for (const auto& [slot, name] : slots) {
    DockPreset p = preset(slot, 500 + 100 * static_cast<int>(slot));
    p.name = name;
    s.presets.push_back(p);
  }
  return s;
}

TEST(PresetNames, UniqueNames) {
  const DockSettings s = withPresets({{3, "Work"}, {2, "Home 2"}, {1, "Home"}});
  struct Case {
    std::string given;
    std::optional<std::int64_t> excluding;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"  work\t", 1, "work 2"},         // trimmed, clashes with slot 3 ignoring case
      {"WORK", 3, "WORK"},               // its own name is excluded
      {"Home", std::nullopt, "Home 3"},  // "Home 2" is taken too
      {"Ho\x01me", 2, "Home 2"},         // cleaned; slot 2's own "Home 2" excluded
      {"\x01 \t\xE2\x80\x83", 1, ""},    // nothing left: empty, never made unique
      {"Play", std::nullopt, "Play"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(s.uniquePresetName(c.given, c.excluding), c.expected);
  }
}

TEST(PresetNames, FullUnicodeLowercasing) {
  // "İ" lowercases to "i" followed by U+0307, so it clashes with that spelling only.
  const DockSettings s = withPresets({{1, "i\xCC\x87stanbul"}});
  EXPECT_EQ(s.uniquePresetName("\xC4\xB0stanbul", 2), "\xC4\xB0stanbul 2");
  EXPECT_EQ(s.uniquePresetName("Istanbul", 2), "Istanbul");
}

TEST(PresetNames, ClashingLongNameClipsBeforeTheSuffix) {
  // A name may take 200 bytes and the suffix needs two of them, so the base is cut to 198.
  const std::string full(200, 'a');
  const DockSettings s = withPresets({{1, full}});
  EXPECT_EQ(s.uniquePresetName(full, 2), std::string(198, 'a') + " 2");
  const std::string accentAtEnd = std::string(198, 'a') + "\xC3\xA9";  // 200 bytes
  const DockSettings t = withPresets({{1, accentAtEnd}});
  EXPECT_EQ(t.uniquePresetName(accentAtEnd, 2), std::string(198, 'a') + " 2");
  // 197 letters, two bytes of é and the c make 200. A cut at 198 would fall inside é, so the whole
  // é goes and the result has 199 bytes.
  const std::string splitAccent = std::string(197, 'a') + "\xC3\xA9" + "c";  // é across 198
  const DockSettings u = withPresets({{1, splitAccent}});
  EXPECT_EQ(u.uniquePresetName(splitAccent, 2), std::string(197, 'a') + " 2");
}

TEST(PresetSlots, FindClearAndRename) {
  DockSettings s = withPresets({{2, "Two"}, {1, "One"}, {2, "Shadow"}});
  ASSERT_TRUE(s.preset(2));
  EXPECT_EQ(s.preset(2)->name, "Two");
  EXPECT_FALSE(s.preset(3));

  s.renamePreset(1, " two ");
  EXPECT_EQ(s.preset(1)->name, "two 2");
  s.renamePreset(3, "Ignored");
  EXPECT_FALSE(s.preset(3));
  s.renamePreset(1, "\x01");
  EXPECT_EQ(s.preset(1)->name, "");

  // Only the first record of slot 2 goes and is handed back. The second then becomes visible, and
  // two of the three records stay.
  const auto removed = s.clearPreset(2);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->name, "Two");
  EXPECT_EQ(s.preset(2)->name, "Shadow");
  EXPECT_FALSE(s.clearPreset(3));
  EXPECT_EQ(s.presets.size(), 2u);
}

TEST(PresetSlots, SaveAppendsUnsortedAndKeepsAnOccupiedSlotsRecord) {
  DockSettings s = emptyDocument();
  s.docks = {dock(30, "A")};
  ASSERT_TRUE(s.savePreset(2, std::nullopt));
  ASSERT_TRUE(s.savePreset(1, std::string("One")));
  ASSERT_EQ(s.presets.size(), 2u);
  EXPECT_EQ(s.presets[0].slot, 2);
  EXPECT_EQ(s.presets[0].name, "");
  EXPECT_TRUE(s.presets[0].displaySets.empty());
  EXPECT_TRUE(s.presets[0].openOnLoad.empty());
  EXPECT_EQ(s.presets[1].slot, 1);
  EXPECT_EQ(s.presets[0].content, PresetContent(s));
  EXPECT_EQ(s.loadedPresetSlot(), 2);  // equal contents: the first in list order

  s.presets[0].name = "Two";
  s.presets[0].displaySets = {{"A"}};
  ASSERT_TRUE(s.setOpenOnLoad({app(900)}, 2));
  // Makes the content differ from both presets. Saving refreshes slot 2 alone, so slot 1 keeps the
  // old icon size and no longer matches.
  s.iconSize = 70;
  ASSERT_TRUE(s.savePreset(2, std::nullopt));
  EXPECT_EQ(s.presets[0].name, "Two");
  EXPECT_EQ(s.presets[0].displaySets, (std::vector<std::vector<std::string>>{{"A"}}));
  EXPECT_EQ(s.presets[0].openOnLoad.size(), 1u);
  EXPECT_EQ(s.presets[0].content.iconSize, 70);
  EXPECT_EQ(s.loadedPresetSlot(), 2);

  const DockSettings before = s;
  // 0 and 4 lie outside the slots 1 to 3. Slot 3 is in range but holds no preset, so setOpenOnLoad
  // has nothing to change.
  EXPECT_FALSE(s.savePreset(0, std::string("x")));
  EXPECT_FALSE(s.savePreset(4, std::nullopt));
  EXPECT_FALSE(s.setOpenOnLoad({app(900)}, 3));
  EXPECT_EQ(s, before);
}

TEST(PresetSlots, StorePresetChecksTheResult) {
  DockSettings s = emptyDocument();
  const DockSettings before = s;
  EXPECT_EQ(tabErrorOf([&] { s.storePreset(4, std::nullopt); }),
            TabError::invalidStructure("presets.slot"));
  EXPECT_EQ(s, before);

  // A document that cannot be stored: the store's error passes and nothing changes.
  s.presets = {preset(1, 500), preset(2, 600), preset(2, 700)};
  const DockSettings invalid = s;
  // Slot 3 is free and in range, so the refusal comes from the document, which holds slot 2 twice.
  EXPECT_THROW(s.storePreset(3, std::string("Three")), TabError);
  EXPECT_EQ(s, invalid);

  DockSettings ok = emptyDocument();
  ok.storePreset(3, std::string(" Three "));
  ASSERT_TRUE(ok.preset(3));
  EXPECT_EQ(ok.preset(3)->name, "Three");
}

TEST(PresetSlots, LoadAppliesTheContentAndKeepsGlobalSettings) {
  DockSettings s = emptyDocument();
  s.docks = {dock(30, "A")};
  ASSERT_TRUE(s.savePreset(1, std::string("One")));
  s.docks = {dock(31, "B", DockEdge::left)};
  s.iconSize = 90;
  s.presetSwitching = PresetSwitching::ask;
  know(s, "B", "Other");
  EXPECT_EQ(s.loadedPresetSlot(), std::nullopt);
  ASSERT_TRUE(s.loadPreset(1));
  EXPECT_EQ(s.docks.size(), 1u);
  EXPECT_EQ(s.docks[0].id, uuid(30));
  // 52 is the icon size at the time slot 1 was saved. The switching mode and the known displays
  // are not part of a preset's content, so they keep their later values.
  EXPECT_EQ(s.iconSize, 52);
  EXPECT_EQ(s.presetSwitching, PresetSwitching::ask);
  EXPECT_EQ(s.knownDisplays.at("B"), "Other");
  EXPECT_EQ(s.loadedPresetSlot(), 1);
  EXPECT_FALSE(s.loadPreset(2));
}

}  // namespace
}  // namespace vidoduro
