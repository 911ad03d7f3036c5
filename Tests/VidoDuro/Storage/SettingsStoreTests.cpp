#include <gtest/gtest.h>

#include <string>

#include "VidoDuro/Content/TabTestSupport.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"

namespace vidoduro {
namespace {

using namespace tabtest;

ContentContext sharedContext(const DockSettings& s) {
  return s.context(s.sharedTabs.id, s.sharedTabs.tabs.front().id, ArrangementScope::current(),
                   *URL::parse("file:///s.json"), 0);
}

TEST(SettingsStoreEncoding, ChecksValidityAndSize) {
  DockSettings s = document();
  const std::string bytes = SettingsStore::encode(s);
  EXPECT_NE(bytes.find("\"schema\" : \"pelmora-tabs\""), std::string::npos);
  s.appIconAssets["huge"] = std::string(DockSettings::maxFileSize, 'A');
  EXPECT_NO_THROW(SettingsStore::encode(s));     // unreferenced: left out of the stored copy
  EXPECT_EQ(s.appIconAssets.count("huge"), 1u);  // the document itself is unchanged
  s.sharedTabs.tabs[0].layout.items[0].iconAssetID = "huge";
  try {
    SettingsStore::encode(s);
    ADD_FAILURE();
  } catch (const SettingsStore::StoreError& e) {
    EXPECT_EQ(e.kind, SettingsStore::StoreError::Case::tooLarge);
    EXPECT_GT(e.bytes, DockSettings::maxFileSize);
  }
  // An edit that would make the document too large fails and changes nothing.
  s.appIconAssets["huge"] = std::string(DockSettings::maxFileSize - 5000, 'A');
  const DockSettings fits = s;
  EXPECT_NO_THROW(SettingsStore::encode(fits));
  s = fits;
  EXPECT_THROW(s.updateLayout(sharedContext(s),
                              [](DockLayout& l) {
                                for (int i = 0; i < 40; ++i) {
                                  DockItem a = app(800 + i);
                                  a.name = std::string(150, 'n');
                                  l.items.push_back(a);
                                }
                              }),
               SettingsStore::StoreError);
  EXPECT_EQ(s, fits);
  DockSettings invalid = document();
  invalid.schemaVersion = 4;
  EXPECT_THROW(SettingsStore::encode(invalid), TabError);
}

}  // namespace
}  // namespace vidoduro
