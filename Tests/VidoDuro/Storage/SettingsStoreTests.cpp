/*
 * Checks what encode stores, what it refuses, and that the caller's document stays unchanged. The
 * first test encodes and decodes a document to see dock positions filled into the stored
 * arrangement. The second alters one document step by step, from an oversized icon to large
 * bookmarks and an edit beyond the size limit, so its steps rely on the state left by earlier
 * ones.
 */
#include <gtest/gtest.h>

#include <string>

#include "VidoDuro/Content/TabTestSupport.hpp"
#include "VidoDuro/Exchange/AppIconAssets.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"

namespace vidoduro {
namespace {

using namespace tabtest;

// Needs at least one shared tab, since front() on an empty list is undefined.
ContentContext sharedContext(const DockSettings& s) {
  return s.context(s.sharedTabs.id, s.sharedTabs.tabs.front().id, ArrangementScope::current(),
                   *URL::parse("file:///s.json"), 0);
}

TEST(SettingsStoreEncoding, StoresTheDocksPlacesUnderTheActiveDisplaySet) {
  DockSettings s = document();
  s.displayArrangements.active = std::vector<std::string>{"display-1"};
  // The saved arrangement for display-1 starts with no positions. Decoding the result yields one,
  // for dock uuid(20), so encode adds it to the stored form while s still equals before.
  s.displayArrangements.saved = {DisplayArrangements::Arrangement{{"display-1"}, {}}};
  const DockSettings before = s;
  const std::string bytes = SettingsStore::encode(s);
  EXPECT_EQ(s, before);
  const DockSettings stored = SettingsStore::decode(bytes).settings;
  ASSERT_EQ(stored.displayArrangements.saved.size(), 1u);
  ASSERT_EQ(stored.displayArrangements.saved[0].positions.size(), 1u);
  EXPECT_EQ(stored.displayArrangements.saved[0].positions[0].dockID, uuid(20));
}

TEST(SettingsStoreEncoding, ChecksValidityAndSize) {
  DockSettings s = document();
  const std::string bytes = SettingsStore::encode(s);
  EXPECT_NE(bytes.find("\"schema\" : \"pelmora-tabs\""), std::string::npos);
  // 1398104 Base64 characters decode to more than one icon may hold.
  s.appIconAssets["huge"] = std::string(1398104, 'A');
  EXPECT_NO_THROW(SettingsStore::encode(s));     // unreferenced: left out of the stored copy
  EXPECT_EQ(s.appIconAssets.count("huge"), 1u);  // the document itself is unchanged
  // Now a tile refers to the icon, so it would be stored and its size counts: 1398104 / 4 * 3 is
  // 1048578 bytes.
  s.sharedTabs.tabs[0].layout.items[0].iconAssetID = "huge";
  EXPECT_THROW(SettingsStore::encode(s), AppIconAssetError);
  s.appIconAssets.clear();
  s.sharedTabs.tabs[0].layout.items[0].iconAssetID.reset();
  // Tiles with the largest bookmarks make a document too large to store.
  const auto bookmarked = [](int first, int count) {
    std::vector<DockItem> tiles;
    for (int i = 0; i < count; ++i) {
      DockItem a = app(first + i);
      a.bookmark = Bytes(DockSettings::maxBookmarkSize, 0x42);
      tiles.push_back(a);
    }
    return tiles;
  };
  DockSettings large = s;
  for (DockItem& a : bookmarked(1000, 200)) large.sharedTabs.tabs[0].layout.items.push_back(a);
  try {
    SettingsStore::encode(large);
    ADD_FAILURE();
  } catch (const SettingsStore::StoreError& e) {
    EXPECT_EQ(e.kind, SettingsStore::StoreError::Case::tooLarge);
    EXPECT_GT(e.bytes, DockSettings::maxFileSize);
  }
  // An edit that would make the document too large fails and changes nothing.
  for (DockItem& a : bookmarked(1000, 185)) s.sharedTabs.tabs[0].layout.items.push_back(a);
  // This copy serves twice: it shows that 185 added tiles still fit, and it is what s must equal
  // after the failed edit.
  const DockSettings fits = s;
  EXPECT_NO_THROW(SettingsStore::encode(fits));
  // Ten more tiles make 195 added ones, which no longer fit. The size check therefore has to run
  // as part of the edit, before s takes the new layout for good.
  EXPECT_THROW(s.updateLayout(sharedContext(s),
                              [&](DockLayout& l) {
                                for (DockItem& a : bookmarked(2000, 10)) l.items.push_back(a);
                              }),
               SettingsStore::StoreError);
  EXPECT_EQ(s, fits);
  DockSettings invalid = document();
  invalid.schemaVersion = 4;
  EXPECT_THROW(SettingsStore::encode(invalid), TabError);
}

}  // namespace
}  // namespace vidoduro
