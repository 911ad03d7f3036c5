#include <gtest/gtest.h>

#include "VidoDuro/Settings/DisplayTestSupport.hpp"

namespace vidoduro {
namespace {

using namespace displaytest;

using Keys = std::vector<std::string>;
using Sets = std::vector<Keys>;

DisplaySet::Fingerprint stable(Keys keys) { return {std::move(keys), true}; }

DockSettings threePresets() {
  DockSettings s = emptyDocument();
  s.presets = {preset(1, 500), preset(2, 600), preset(3, 700)};
  return s;
}

TEST(PresetDisplaySets, LookupUsesTheCanonicalForm) {
  DockSettings s = threePresets();
  s.presets[1].displaySets = {{"A", "B"}};
  EXPECT_EQ(s.presetSlot({"B", "A", "B"}), 2);
  EXPECT_EQ(s.presetSlot({"B\x01", "A"}), 2);
  EXPECT_EQ(s.presetSlot({}), std::nullopt);
  EXPECT_EQ(s.presetSlot({"\x01"}), std::nullopt);
  EXPECT_EQ(s.presetSlot({"A"}), std::nullopt);
}

TEST(PresetDisplaySets, ClaimMovesASetBetweenPresets) {
  DockSettings s = threePresets();
  s.presets[2].displaySets = {{"A"}, {"B"}};
  EXPECT_TRUE(s.claimDisplaySet(stable({"A"}), 1));
  EXPECT_EQ(s.presets[0].displaySets, Sets{{"A"}});
  EXPECT_EQ(s.presets[2].displaySets, Sets{{"B"}});
  EXPECT_EQ(s.presetSlot({"A"}), 1);
  EXPECT_TRUE(s.claimDisplaySet(stable({"A"}), 1));  // held already: no change
  EXPECT_EQ(s.presets[0].displaySets, Sets{{"A"}});
}

TEST(PresetDisplaySets, ClaimRefusals) {
  DockSettings s = threePresets();
  for (int i = 0; i < 8; ++i) s.presets[0].displaySets.push_back({"K" + std::to_string(i)});
  s.presets[1].displaySets = {{"X"}};
  const DockSettings before = s;
  EXPECT_FALSE(s.claimDisplaySet(stable({"X"}), 1));  // a ninth set
  EXPECT_FALSE(s.claimDisplaySet(stable({"Y"}), 4));  // no such slot
  EXPECT_FALSE(s.claimDisplaySet(stable({}), 2));
  EXPECT_FALSE(s.claimDisplaySet(stable({"\x01"}), 2));
  EXPECT_FALSE(s.claimDisplaySet({{"Y"}, false}, 2));
  EXPECT_EQ(s, before);
  EXPECT_TRUE(s.claimDisplaySet(stable({"K3"}), 1));  // one of its own eight
  EXPECT_EQ(s, before);
}

TEST(PresetDisplaySets, AdoptOnSave) {
  DockSettings s = threePresets();
  s.presets[1].displaySets = {{"X"}};
  s.presetSwitching = PresetSwitching::manual;
  EXPECT_FALSE(s.adoptDisplaySetOnSave(stable({"A"}), 1));
  s.presetSwitching = PresetSwitching::ask;
  EXPECT_FALSE(s.adoptDisplaySetOnSave(stable({"A"}), 2));  // already has a set
  EXPECT_FALSE(s.adoptDisplaySetOnSave(stable({"X"}), 1));  // another preset holds it
  EXPECT_EQ(s.presets[1].displaySets, Sets{{"X"}});
  EXPECT_FALSE(s.adoptDisplaySetOnSave({{"A"}, false}, 1));
  EXPECT_FALSE(s.adoptDisplaySetOnSave(stable({"A"}), 4));
  EXPECT_TRUE(s.presets[0].displaySets.empty());
  EXPECT_TRUE(s.adoptDisplaySetOnSave(stable({"A"}), 1));
  EXPECT_EQ(s.presets[0].displaySets, Sets{{"A"}});
}

TEST(PresetDisplaySets, Release) {
  DockSettings s = threePresets();
  s.presets[0].displaySets = {{"A", "B"}, {"C"}};
  s.presets[1].displaySets = {{"D"}};
  const DockSettings before = s;
  s.releaseDisplaySet({"Z"}, 1);
  s.releaseDisplaySet({"D"}, 1);
  s.releaseDisplaySet({"A", "B"}, 4);
  EXPECT_EQ(s, before);
  s.releaseDisplaySet({"B", "A"}, 1);
  EXPECT_EQ(s.presets[0].displaySets, Sets{{"C"}});
  EXPECT_EQ(s.presets[1].displaySets, Sets{{"D"}});
}

}  // namespace
}  // namespace vidoduro
