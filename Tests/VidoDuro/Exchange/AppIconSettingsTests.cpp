/*
 * Tests how a settings document keeps its icon pictures in step with the tiles that show them:
 * collecting references, reclaiming assets, assigning or clearing a picture, and reading the PNG
 * back. The tests start from a small document, change tiles or the asset dictionary directly where
 * needed, and then call the settings methods. Assignments also need a ContentContext that carries
 * the tab's revision; since a successful edit raises that revision, the tests take a new context
 * from the document for each call.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AppIconTestImages.hpp"
#include "VidoDuro/Content/TabTestSupport.hpp"
#include "VidoDuro/Exchange/AppIconAssetID.hpp"
#include "VidoDuro/Exchange/AppIconAssets.hpp"
#include "VidoDuro/Exchange/AppIconAssignmentError.hpp"
#include "VidoDuro/Support/Base64.hpp"

namespace vidoduro {
namespace {

using namespace tabtest;

const URL& fileURL() {
  // Being static, the URL is parsed once and the returned reference stays valid for the whole run.
  static const URL url =
      *URL::parse("file:///Users/u/Library/Application%20Support/Pelmora/s.json");
  return url;
}

ContentContext sharedContext(const DockSettings& s) {
  return s.context(s.sharedTabs.id, s.sharedTabs.tabs.front().id, ArrangementScope::current(),
                   fileURL(), 0);
}

// Asset ids come from the content, so two shades give two ids, and reusing one prepared picture
// gives one shared id.
PreparedAppIconAsset picture(std::uint8_t shade) {
  return AppIconAssets::prepare(testimages::pngImage(2, 2, testimages::solid({shade, 0, 0, 255})));
}

// The index counts top-level tiles only; members of a group are reached through the tile's
// members. The reference points into the layout's vector, so adding tiles can invalidate it.
DockItem& sharedTile(DockSettings& s, std::size_t i) {
  return s.sharedTabs.tabs[0].layout.items[i];
}

// A document whose shared tab holds apps 100 and 101 and a group 102 of app 103 and folder 104.
DockSettings withGroup() {
  DockSettings s = document();
  DockItem folder{.id = uuid(104), .kind = DockItemKind::folder, .path = "/Users/u/Documents"};
  // Pushed after the two apps, the group lands at index 2, which the tests below rely on.
  s.sharedTabs.tabs[0].layout.items.push_back(
      DockItem{.id = uuid(102),
               .kind = DockItemKind::group,
               .members = std::vector<DockItem>{app(103), folder}});
  return s;
}

TEST(AppIconReferences, EveryLayoutWithPresetsAndMembersButNotOpenOnLoad) {
  DockSettings s = withGroup();
  sharedTile(s, 0).iconAssetID = "shared";
  (*sharedTile(s, 2).members)[0].iconAssetID = "member";
  (*sharedTile(s, 2).members)[1].iconAssetID = "folder";  // the kind is not looked at
  s.docks[0].ownTabs.set()->tabs[0].layout.items[1].iconAssetID = "own";
  s.presets = {preset(1, 1000)};
  s.presets[0].content.sharedTabs.tabs[0].layout.items[0].iconAssetID = "preset";
  DockItem launched = app(1100);
  launched.iconAssetID = "openOnLoad";
  // This tile carries an id as well, yet the expected set omits it: openOnLoad does not count as a
  // reference.
  s.presets[0].openOnLoad = {launched};
  EXPECT_EQ(s.appIconReferences(),
            (std::set<std::string>{"shared", "member", "folder", "own", "preset"}));
}

TEST(AppIconReclaim, KeepsTheGivenSetOrTheDocumentsReferences) {
  DockSettings s = document();
  s.presets = {preset(1, 1000)};
  // A preset's tab keeps its asset alive although no dock shows it.
  s.presets[0].content.sharedTabs.tabs[0].layout.items[0].iconAssetID = "preset";
  s.appIconAssets = {{"preset", "AAAA"}, {"orphan", "BBBB"}};
  DockSettings emptied = s;
  // An explicit empty set is not the same as no argument: it drops even the asset that the preset
  // shows, while the call without one gathers the document's own references.
  emptied.reclaimAppIconAssets(std::set<std::string>{});
  EXPECT_TRUE(emptied.appIconAssets.empty());
  s.reclaimAppIconAssets();
  EXPECT_EQ(s.appIconAssets, (AppIconAssets::Dictionary{{"preset", "AAAA"}}));
}

TEST(AppIconAssignment, SetsOnTheMemberAndRaisesTheRevisionOnce) {
  DockSettings s = withGroup();
  const PreparedAppIconAsset red = picture(200);
  s.setAppIcon(red, uuid(103), sharedContext(s));
  const DockLayout& layout = s.sharedTabs.tabs[0].layout;
  EXPECT_EQ((*layout.items[2].members)[0].iconAssetID, red.id);
  // The picture belongs to the member, so the group around it must stay without one.
  EXPECT_EQ(layout.items[2].iconAssetID, std::nullopt);
  EXPECT_EQ(s.sharedTabs.tabs[0].contentRevision, 1u);
  EXPECT_EQ(s.appIconAssets, (AppIconAssets::Dictionary{{red.id, red.encodedPNG}}));
  EXPECT_EQ(s.appIconPNG((*layout.items[2].members)[0]), red.pngBytes);
}

TEST(AppIconAssignment, SharedAndReplacedPicturesAreReclaimed) {
  DockSettings s = document();
  const PreparedAppIconAsset red = picture(200), blue = picture(30);
  s.setAppIcon(red, uuid(100), sharedContext(s));
  // The same content has the same id, so two tiles share one dictionary entry.
  s.setAppIcon(red, uuid(101), sharedContext(s));
  EXPECT_EQ(s.appIconAssets.size(), 1u);
  s.setAppIcon(std::nullopt, uuid(100), sharedContext(s));
  EXPECT_EQ(sharedTile(s, 0).iconAssetID, std::nullopt);
  EXPECT_EQ(s.appIconAssets.count(red.id), 1u);  // still shown by 101
  s.setAppIcon(blue, uuid(101), sharedContext(s));
  // Replacing drops the old picture in the same edit when nothing else shows it.
  EXPECT_EQ(s.appIconAssets, (AppIconAssets::Dictionary{{blue.id, blue.encodedPNG}}));
  s.setAppIcon(std::nullopt, uuid(101), sharedContext(s));
  EXPECT_TRUE(s.appIconAssets.empty());
  // Five edits were made (set, set, clear, replace, clear), and clearing counts like setting.
  EXPECT_EQ(s.sharedTabs.tabs[0].contentRevision, 5u);
}

TEST(AppIconAssignment, EveryErrorLeavesTheDocumentAsItWas) {
  const PreparedAppIconAsset red = picture(200);
  // Built on withGroup so that app 100 still has no picture and assigning red would need a 129th
  // entry.
  DockSettings full = withGroup();
  // 128 stored assets, each shown by an app of the shared tab.
  for (int i = 0; i < 128; ++i) {
    DockItem tile = app(500 + i);
    // Digests of the single bytes 0 to 127 give 128 distinct ids. Each needs a tile, because an
    // asset that nothing shows could be reclaimed during the edit and make room for the new one.
    tile.iconAssetID = AppIconAssetID::contentID(Bytes{static_cast<std::uint8_t>(i)});
    full.appIconAssets[*tile.iconAssetID] = "AAAA";
    full.sharedTabs.tabs[0].layout.items.push_back(tile);
  }
  DockSettings colliding = withGroup();
  // Tile 1 refers to the id, so the entry with the differing text is in use when red is assigned
  // to app 100 under the same id.
  sharedTile(colliding, 1).iconAssetID = red.id;
  colliding.appIconAssets[red.id] = base64::encode(Bytes{1, 2, 3});
  struct Row {
    const char* name;
    DockSettings document;
    Uuid item;
    bool staleContext;
    std::string expected;  // the error's case name
  };
  // Item 104 does exist, inside the group, so its row shows that a member is found and then
  // refused for its kind, unlike the unknown item 200.
  const std::vector<Row> rows{
      {"no such item in the tab", withGroup(), uuid(200), false, "missingItem"},
      {"a group", withGroup(), uuid(102), false, "notAnApp"},
      {"a folder member", withGroup(), uuid(104), false, "notAnApp"},
      {"stale context", withGroup(), uuid(100), true, "staleContent"},
      {"the 129th asset", full, uuid(100), false, "assetCount"},
      {"same id, other text", colliding, uuid(100), false, "collision"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DockSettings s = row.document;
    ContentContext context = sharedContext(s);
    // One step is enough, as the context then no longer matches the tab's revision.
    if (row.staleContext) context.contentRevision += 1;
    // Stays empty if nothing is thrown. The search for a non-empty case name then fails, so a
    // missing error is noticed too.
    std::string thrown;
    try {
      s.setAppIcon(red, row.item, context);
    } catch (const AppIconAssignmentError& e) {
      thrown = caseName(e.kind);
    } catch (const AppIconAssetError& e) {
      thrown = caseName(e.kind);
    } catch (const TabError& e) {
      // This error is read through its message text, which is why the check below looks for the
      // case name inside the string instead of comparing for equality.
      thrown = e.what();
    }
    EXPECT_NE(thrown.find(row.expected), std::string::npos) << thrown;
    // s is a copy, so row.document still holds the state before the call, and a partly applied
    // edit shows as a difference.
    EXPECT_EQ(s, row.document);
  }
}

TEST(AppIconPNG, OnlyForAnAppWhoseAssetPassesTheFullValidation) {
  const PreparedAppIconAsset red = picture(200);
  DockSettings s = document();
  // 128 x 128 is an accepted stored size, so the format alone rules this picture out.
  const Bytes jpeg = testimages::jpegImage(128, 128, testimages::solid({1, 2, 3, 255}));
  const std::string jpegID = AppIconAssetID::contentID(jpeg);
  const std::string wrongID = AppIconAssetID::contentID(Bytes{7});
  // The third entry holds a sound PNG under the digest of other bytes; only comparing the id with
  // the content can find it.
  s.appIconAssets = {
      {red.id, red.encodedPNG}, {jpegID, base64::encode(jpeg)}, {wrongID, red.encodedPNG}};
  // Item 900 is not in the document. The lookup works from the passed item's kind and asset id, so
  // the tile need not be part of a layout.
  const auto item = [](DockItemKind kind, std::optional<std::string> id) {
    DockItem i = app(900);
    i.kind = kind;
    i.iconAssetID = std::move(id);
    return i;
  };
  struct Row {
    const char* name;
    DockItem item;
    std::optional<Bytes> expected;
  };
  const std::vector<Row> rows{
      {"sound", item(DockItemKind::app, red.id), red.pngBytes},
      {"no picture", item(DockItemKind::app, std::nullopt), std::nullopt},
      {"not an app", item(DockItemKind::folder, red.id), std::nullopt},
      {"not stored", item(DockItemKind::app, AppIconAssetID::contentID(Bytes{8})), std::nullopt},
      {"not a stored PNG", item(DockItemKind::app, jpegID), std::nullopt},
      {"misnamed", item(DockItemKind::app, wrongID), std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(s.appIconPNG(row.item), row.expected);
  }
}

}  // namespace
}  // namespace vidoduro
