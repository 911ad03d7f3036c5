/*
 * Runs imports through SettingsImport::apply and checks both the merged settings and the report. A
 * test builds an export and the current settings, describes this computer with an import context,
 * and passes them to run, whose defaults keep missing apps and unlisted targets and preserve no
 * keys. Both builders put a dock on "D", so a context normally connects that display unless the
 * test replaces the docks. Two tests also call the key-keeping functions directly, because apply
 * reports a failed keep instead of returning it.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ExchangeTestSupport.hpp"
#include "VidoDuro/Exchange/SettingsImport.hpp"

namespace vidoduro {
namespace {

using namespace exchangetest;
using Resolutions = std::map<std::string, DisplayResolution>;

// Lies below /Users/me, so the tests that use it also pass that folder as the current home.
const std::string container = "/Users/me/Library/Containers/app/Data";

// An export whose shared tab holds `items`, with one dock on "D".
SettingsExport exportOf(std::vector<DockItem> items, std::string home = "/Users/old") {
  // The set, tab and dock numbers here (10, 11, 30) differ from those of currentWith (50, 51, 60),
  // so content from the two sides does not share ids.
  SettingsExport out;
  out.settings = DockSettings();
  out.settings.sharedTabs = set(10, {tab(11, DockLayout(std::move(items)))});
  out.settings.docks.push_back(dock(30, "D"));
  out.homeDirectory = std::move(home);
  return out;
}

// The current settings: their shared tab holds `items`, one dock on "D".
DockSettings currentWith(std::vector<DockItem> items = {}) {
  DockSettings out;
  out.sharedTabs = set(50, {tab(51, DockLayout(std::move(items)))});
  out.docks.push_back(dock(60, "D"));
  return out;
}

// Keeps the trailing options in the order tests override them, which differs from the order apply
// takes: the context comes last there.
SettingsImport::Result run(const SettingsExport& exported, const DockSettings& onto,
                           const ImportContext& context, const Resolutions& resolutions = {},
                           MissingAppPolicy missing = MissingAppPolicy::keep,
                           UnlistedTargetPolicy unlisted = UnlistedTargetPolicy::keepAll,
                           const std::set<std::string>& preserving = {}) {
  return SettingsImport::apply(exported, onto, resolutions, missing, unlisted, preserving, context);
}

// Returns a reference into the result, so pass a named result that outlives it. The shared tabs
// must not be empty, because front() has no check.
const std::vector<DockItem>& sharedItems(const SettingsImport::Result& result) {
  return result.settings.sharedTabs.tabs.front().layout.items;
}

// Gives "kind:name", such as "folder:Work"; an item without a name leaves the part after the colon
// empty, as in "trash:". Report order is kept, so comparisons check order too.
std::vector<std::string> namesOf(const std::vector<ReportedItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(std::string(caseName(item.kind)) + ":" + item.name);
  return out;
}

TEST(ImportMerge, RehomesPathsUnderTheExportHome) {
  struct Row {
    const char* name;
    std::string exportHome;
    std::string currentHome;
    std::string path;
    std::string expected;
    std::int64_t rewrites;
  };
  // A path moves when the export home matches whole leading pieces: /Users/olduser/Desktop/Notes
  // becomes /Users/newuser/Desktop/Notes, but /Users/olduserx/Notes belongs to another folder and
  // stays. Paths with dot pieces stay as they are, since after a swap they could point somewhere
  // else. An empty current home or plain /Users is not accepted as a target, and a trailing slash
  // is removed first so that no double slash appears.
  const Row rows[] = {
      {"below the home", "/Users/olduser", "/Users/newuser", "/Users/olduser/Desktop/Notes",
       "/Users/newuser/Desktop/Notes", 1},
      {"the home itself", "/Users/olduser", "/Users/newuser", "/Users/olduser", "/Users/newuser",
       1},
      {"a longer name", "/Users/olduser", "/Users/newuser", "/Users/olduserx/Notes",
       "/Users/olduserx/Notes", 0},
      {"dot pieces stay", "/Users/olduser", "/Users/newuser",
       "/Users/olduser/Downloads/../../../etc", "/Users/olduser/Downloads/../../../etc", 0},
      {"equal homes", "/Users/me", "/Users/me", "/Users/me/Notes", "/Users/me/Notes", 0},
      {"empty current home", "/Users/olduser", "", "/Users/olduser/Notes", "/Users/olduser/Notes",
       0},
      {"refused current home", "/Users/olduser", "/Users", "/Users/olduser/Notes",
       "/Users/olduser/Notes", 0},
      {"current home cleaned", "/Users/olduser", "/Users/newuser/", "/Users/olduser/Notes",
       "/Users/newuser/Notes", 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto result =
        run(exportOf({pathItem(100, DockItemKind::folder, row.path)}, row.exportHome),
            currentWith(), context({display("D")}, row.currentHome));
    // Stops the row here if the item is gone, because front() on an empty list is undefined.
    ASSERT_EQ(sharedItems(result).size(), 1u);
    EXPECT_EQ(sharedItems(result).front().path, row.expected);
    // Counts paths that really changed, so equal homes report 0 although the path lies below the
    // home.
    EXPECT_EQ(result.report.rewrotePaths, row.rewrites);
  }
}

TEST(ImportMerge, BookmarksDroppedAndLentInASandbox) {
  DockItem documents = pathItem(100, DockItemKind::folder, "/Users/me/Documents");
  // The value 9 marks a bookmark from the export. It appears in no expected row, so one that
  // slipped through the import would fail the test.
  documents.bookmark = Bytes{9};
  // Written with the plain home path, while the current settings know the same file by its
  // container path. In a sandbox the two must match, and the imported item then takes over the
  // container path along with the bookmark.
  DockItem inContainer = pathItem(101, DockItemKind::file, "/Users/me/Notes.txt");
  inContainer.bookmark = Bytes{9};
  // No current item has this path, so nothing can lend it a bookmark. It still stays in the
  // sandboxed row.
  DockItem unknown = pathItem(102, DockItemKind::folder, "/Users/me/Downloads/x");
  unknown.bookmark = Bytes{9};
  // The group holds a copy of the documents folder, which shows that dropping and lending
  // bookmarks also reach group members.
  DockItem group = DockItem::group("G", {documents});
  group.id = uuid(103);
  const SettingsExport exported = exportOf({documents, inContainer, unknown, group}, "/Users/me");

  DockItem currentDocuments = pathItem(500, DockItemKind::folder, "/Users/me/Documents");
  currentDocuments.bookmark = Bytes{1};
  // Same path as the item in the shared tab but with bookmark 2, and placed in a preset. Expecting
  // 1 shows that the shared tabs are searched before the presets.
  DockItem laterSame = currentDocuments;
  laterSame.id = uuid(501);
  laterSame.bookmark = Bytes{2};
  DockItem currentContainerFile = pathItem(502, DockItemKind::file, container + "/Notes.txt");
  currentContainerFile.bookmark = Bytes{3};
  DockSettings onto = currentWith({currentDocuments, currentContainerFile});
  DockPreset preset = tabtest::preset(1, 600);
  preset.content.sharedTabs.tabs.front().layout.items = {laterSame};
  onto.presets = {preset};

  struct Row {
    const char* name;
    bool sandboxed;
    std::vector<std::optional<Bytes>> bookmarks;
    std::vector<std::string> paths;
  };
  const Row rows[] = {
      {"not sandboxed: every bookmark goes",
       false,
       {std::nullopt, std::nullopt, std::nullopt},
       {"/Users/me/Documents", "/Users/me/Notes.txt", "/Users/me/Downloads/x"}},
      {"sandboxed: the first known item lends its bookmark, the container path counts",
       true,
       {Bytes{1}, Bytes{3}, std::nullopt},
       {"/Users/me/Documents", container + "/Notes.txt", "/Users/me/Downloads/x"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Both rows use the same export and the same current settings; the sandbox flag alone changes
    // the outcome.
    const auto result =
        run(exported, onto, context({display("D")}, "/Users/me", row.sandboxed, container));
    const auto& items = sharedItems(result);
    ASSERT_EQ(items.size(), 4u);
    // The fourth item is the group, which has no path of its own to compare; its member is checked
    // after the loop.
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(items[i].bookmark, row.bookmarks[i]) << i;
      EXPECT_EQ(items[i].path, row.paths[i]) << i;
    }
    ASSERT_EQ(items[3].groupMembers().size(), 1u);
    // The member points to the same folder as the first item, so it must end with the same
    // bookmark: none outside a sandbox, 1 inside.
    EXPECT_EQ(items[3].groupMembers().front().bookmark, row.bookmarks[0]);
  }
}

TEST(ImportMerge, ReachabilityInASandbox) {
  struct Row {
    const char* name;
    DockItem item;
    UnlistedTargetPolicy policy;
    std::string exportHome;
    // Empty means that the import must remove the item.
    std::optional<std::string> keptPath;
    std::vector<std::string> inaccessible;
    std::vector<std::string> outside;
  };
  // A folder is reachable here when it lies in Downloads, by the home path or the container path.
  // Elsewhere it is removed and listed as inaccessible, even under keepAll, because the policy
  // cannot grant access. An unknown file in Downloads is listed as outside under both policies,
  // and the policy decides whether it stays. Listed names drop the extension, so Work.folder gives
  // "Work" and a.pdf gives "a", while .ssh stays whole.
  const Row rows[] = {
      {"folder in Downloads",
       pathItem(100, DockItemKind::folder, "/Users/me/Downloads/x"),
       UnlistedTargetPolicy::keepKnown,
       "/Users/me",
       "/Users/me/Downloads/x",
       {},
       {}},
      {"the Downloads folder itself",
       pathItem(100, DockItemKind::folder, "/Users/me/Downloads"),
       UnlistedTargetPolicy::keepKnown,
       "/Users/me",
       "/Users/me/Downloads",
       {},
       {}},
      {"folder in the container's Downloads",
       pathItem(100, DockItemKind::folder, "/Users/me/Downloads2/x"),
       UnlistedTargetPolicy::keepKnown,
       "/Users/me",
       std::nullopt,
       {"folder:x"},
       {}},
      {"container Downloads by its own path",
       pathItem(100, DockItemKind::folder, container + "/Downloads/y"),
       UnlistedTargetPolicy::keepKnown,
       "/Users/me",
       container + "/Downloads/y",
       {},
       {}},
      {"folder elsewhere",
       pathItem(100, DockItemKind::folder, "/Users/me/Documents/Work.folder"),
       UnlistedTargetPolicy::keepAll,
       "/Users/me",
       std::nullopt,
       {"folder:Work"},
       {}},
      {"climbing out of Downloads",
       pathItem(100, DockItemKind::folder, "/Users/me/Downloads/../.ssh"),
       UnlistedTargetPolicy::keepAll,
       "/Users/me",
       std::nullopt,
       {"folder:.ssh"},
       {}},
      {"climbing out once rehomed",
       pathItem(100, DockItemKind::folder, "/Users/old/Downloads/../../../etc"),
       UnlistedTargetPolicy::keepAll,
       "/Users/old",
       std::nullopt,
       {"folder:etc"},
       {}},
      {"unknown file in Downloads under keepKnown",
       pathItem(100, DockItemKind::file, "/Users/me/Downloads/a.pdf"),
       UnlistedTargetPolicy::keepKnown,
       "/Users/me",
       std::nullopt,
       {},
       {"file:a"}},
      {"unknown file in Downloads under keepAll",
       pathItem(100, DockItemKind::file, "/Users/me/Downloads/a.pdf"),
       UnlistedTargetPolicy::keepAll,
       "/Users/me",
       "/Users/me/Downloads/a.pdf",
       {},
       {"file:a"}},
      {"trash",
       DockItem{.id = uuid(100), .kind = DockItemKind::trash, .name = "Bin"},
       UnlistedTargetPolicy::keepAll,
       "/Users/me",
       std::nullopt,
       {"trash:Bin"},
       {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto result = run(exportOf({row.item}, row.exportHome), currentWith(),
                            context({display("D")}, "/Users/me", true, container), {},
                            MissingAppPolicy::keep, row.policy);
    const auto& items = sharedItems(result);
    // One item goes in, so the result holds one or none; this also guards the front() call that
    // follows.
    ASSERT_EQ(items.size(), row.keptPath ? 1u : 0u);
    if (row.keptPath) EXPECT_EQ(items.front().path, row.keptPath);
    EXPECT_EQ(namesOf(result.report.inaccessibleItems), row.inaccessible);
    EXPECT_EQ(namesOf(result.report.outsideItems), row.outside);
  }
}

TEST(ImportMerge, TrashAndInaccessibleRepeatsAreListedEachTime) {
  const DockItem trash{.id = uuid(100), .kind = DockItemKind::trash};
  DockItem second = trash;
  // The two items differ in id alone, so joining repeats by kind or name would shrink the list to
  // one entry.
  second.id = uuid(101);
  const auto sandboxed =
      run(exportOf({trash, second}), currentWith(), context({display("D")}, "/Users/me", true));
  EXPECT_EQ(namesOf(sandboxed.report.inaccessibleItems),
            (std::vector<std::string>{"trash:", "trash:"}));
  const auto plain = run(exportOf({trash, second}), currentWith(), context({display("D")}));
  // Outside a sandbox trash is reachable, and both items stay: the import does not remove the
  // repeat.
  EXPECT_EQ(sharedItems(plain).size(), 2u);
  EXPECT_TRUE(plain.report.inaccessibleItems.empty());
}

TEST(ImportMerge, AppsMissingAndOutside) {
  const DockItem missing = DockItem::app("/Applications/Gone.app", "com.example.gone");
  // Same path and bundle id as the first app but another item id, so it tests that the missing
  // list joins repeats.
  DockItem missingToo = missing;
  missingToo.id = uuid(120);
  const DockItem outside = DockItem::app("/Users/old/Tools/Tool.app", "com.example.tool");
  // Lies outside the application folders too, but the current settings hold the same app, which
  // makes it known: keepKnown keeps it and the report does not list it as outside.
  const DockItem knownOutside = DockItem::app("/Opt/Known.app", "com.example.known");
  // Has a bundle id and no path, so the resolver below does not find it and it counts as missing.
  // It shows as "-" in the lists.
  const DockItem noPath{.id = uuid(121), .kind = DockItemKind::app, .bundleID = "com.example.np"};
  struct Row {
    const char* name;
    MissingAppPolicy missing;
    UnlistedTargetPolicy unlisted;
    std::vector<std::string> keptPaths;
  };
  const Row rows[] = {
      {"keep, keepKnown",
       MissingAppPolicy::keep,
       UnlistedTargetPolicy::keepKnown,
       {"/Applications/Gone.app", "/Applications/Gone.app", "/Opt/Known.app", "-"}},
      {"drop, keepKnown",
       MissingAppPolicy::drop,
       UnlistedTargetPolicy::keepKnown,
       {"/Opt/Known.app"}},
      {"keep, keepAll",
       MissingAppPolicy::keep,
       UnlistedTargetPolicy::keepAll,
       {"/Applications/Gone.app", "/Applications/Gone.app", "/Users/new/Tools/Tool.app",
        "/Opt/Known.app", "-"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SettingsExport exported = exportOf({missing, outside, knownOutside, noPath});
    // Puts the repeated missing app into a dock with its own tabs, so the checks cover more than
    // the shared tabs. This dock must be added last, because the kept items are later read from
    // docks.back().
    exported.settings.docks.push_back(
        ownDock(31, set(40, {tab(41, DockLayout({missingToo}))}), "D", DockEdge::left));
    ImportContext ctx = context({display("D")});
    std::vector<std::string> asked;
    // Replaces the helper's resolver to record the questions asked and to make one path missing.
    // The lambda refers to the local list, so the context must not outlive this loop pass.
    ctx.resolveApp = [&](const std::optional<std::string>& path,
                         const std::optional<std::string>& bundleID) -> std::optional<ResolvedApp> {
      asked.push_back(path.value_or("-"));
      if (!path || *path == "/Applications/Gone.app") return std::nullopt;
      return ResolvedApp{*path, std::nullopt, "Named " + bundleID.value_or("")};
    };
    const auto result =
        run(exported, currentWith({knownOutside}), ctx, {}, row.missing, row.unlisted);

    std::vector<std::string> kept;
    for (const DockItem& item : sharedItems(result)) kept.push_back(item.path.value_or("-"));
    // Own-tab items go in at position 1, so the two Gone.app entries stand side by side: Gone,
    // Known, "-" becomes Gone, Gone, Known, "-". Under drop this loop adds nothing, as the dock's
    // sole app is removed.
    for (const DockItem& item :
         result.settings.docks.back().ownTabs.set()->tabs.front().layout.items)
      kept.insert(kept.begin() + 1, item.path.value_or("-"));
    EXPECT_EQ(kept, row.keptPaths);
    // Two items point to Gone.app but give one entry, and the app without a path or name gives
    // "app:". Missing apps are listed whether they are kept or dropped.
    EXPECT_EQ(namesOf(result.report.missingApps), (std::vector<std::string>{"app:Gone", "app:"}));
    // The name is the one the resolver returned, not one taken from the path, which would give
    // "Tool".
    EXPECT_EQ(namesOf(result.report.outsideItems),
              row.missing == MissingAppPolicy::drop
                  ? std::vector<std::string>{"app:Named com.example.tool"}
                  : std::vector<std::string>{"app:Named com.example.tool"});
    // The two flags tell a reader of the report what happened to the listed items, so they must
    // follow the chosen policies.
    EXPECT_EQ(result.report.missingAppsDropped, row.missing == MissingAppPolicy::drop);
    EXPECT_EQ(result.report.outsideItemsKept, row.unlisted == UnlistedTargetPolicy::keepAll);
    // Each app is asked about once, with its rehomed path.
    EXPECT_EQ(asked,
              (std::vector<std::string>{"/Applications/Gone.app", "/Users/new/Tools/Tool.app",
                                        "/Opt/Known.app", "-", "/Applications/Gone.app"}));
  }
}

// One case of dock placement. The three counts are for one set of docks; the test doubles them
// because the same docks are imported twice.
struct DockRow {
  const char* name;
  std::vector<DockConfig> docks;
  Resolutions resolutions;
  std::vector<std::string> expected;  // "display edge" of the docks left
  std::int64_t moved, waiting, dropped;
};

// Gives "display edge", with " zone" added for a zoned dock, so "H bottom" and "H bottom zone"
// remain distinct in the expected lists.
std::vector<std::string> placesOf(const std::vector<DockConfig>& docks) {
  std::vector<std::string> out;
  for (const DockConfig& d : docks)
    out.push_back(d.displayUUID + " " + std::string(caseName(d.edge)) + (d.zone ? " zone" : ""));
  return out;
}

TEST(ImportMerge, DocksMovedWaitingAndDropped) {
  const DockZone zone(Rect{Point{0, 0}, Size{0.5, 0.5}});
  DockConfig zoned = dock(39, "A", DockEdge::bottom, zone);
  // A dock sent to another display keeps its edge if that is free there; otherwise bottom, top,
  // left and right are tried in turn. With H full, the first dock from A waits at A bottom, the
  // second finds that place taken and goes, and the one from B waits at B bottom, which gives 3
  // waiting and 1 dropped. An explicit keep does not look for another edge, so two docks at H
  // bottom leave one. Zoned docks neither occupy an edge nor need a free one.
  const DockRow rows[] = {
      {"the same docks matched to the display they were on: the second moves",
       {dock(30, "H"), dock(31, "H")},
       {},
       {"H bottom", "H top"},
       1,
       0,
       0},
      {"two bar docks on one place: the second goes",
       {dock(30, "H"), dock(31, "H")},
       {{"H", DisplayResolution::keep()}},
       {"H bottom"},
       0,
       0,
       1},
      {"bottom held on the target: top",
       {dock(30, "H"), dock(31, "A")},
       {{"A", DisplayResolution::display("H")}},
       {"H bottom", "H top"},
       1,
       0,
       0},
      {"bottom and top held: left, then right",
       {dock(30, "H"), dock(31, "H", DockEdge::top), dock(32, "A"), dock(33, "B")},
       {{"A", DisplayResolution::display("H")}, {"B", DisplayResolution::display("H")}},
       {"H bottom", "H top", "H left", "H right"},
       2,
       0,
       0},
      {"all four held: waits on its own place, or goes when that is held too",
       {dock(30, "H"), dock(31, "H", DockEdge::top), dock(32, "H", DockEdge::left),
        dock(33, "H", DockEdge::right), dock(34, "A"), dock(35, "A"), dock(36, "B")},
       {{"A", DisplayResolution::display("H")}, {"B", DisplayResolution::display("H")}},
       {"H bottom", "H top", "H left", "H right", "A bottom", "B bottom"},
       0,
       3,
       1},
      {"a left dock where only the bottom is held keeps its edge",
       {dock(30, "H"), dock(31, "A", DockEdge::left)},
       {{"A", DisplayResolution::display("H")}},
       {"H bottom", "H left"},
       0,
       0,
       0},
      {"a target that is not connected acts as keep",
       {dock(30, "A")},
       {{"A", DisplayResolution::display("Gone")}},
       {"A bottom"},
       0,
       1,
       0},
      {"a zoned dock moves without an edge test and is never taken",
       {dock(30, "H"), zoned},
       {{"A", DisplayResolution::display("H")}},
       {"H bottom", "H bottom zone"},
       0,
       0,
       0},
      {"drop removes bar and zoned docks",
       {dock(30, "H"), dock(31, "A", DockEdge::left), zoned},
       {{"A", DisplayResolution::drop()}},
       {"H bottom"},
       0,
       0,
       2},
      {"a dock on a display here stays without counting",
       {dock(30, "H", DockEdge::left)},
       {{"H", DisplayResolution::keep()}},
       {"H left"},
       0,
       0,
       0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SettingsExport exported = exportOf({});
    exported.settings.docks = row.docks;
    DockPreset preset = tabtest::preset(1, 400);
    // The preset gets the same docks and must end with the same places. Places are therefore
    // tracked separately for each content; otherwise the current dock at H bottom would block the
    // preset's.
    preset.content.docks = row.docks;
    exported.settings.presets = {preset};
    const auto result = run(exported, currentWith(), context({display("H")}), row.resolutions);
    EXPECT_EQ(placesOf(result.settings.docks), row.expected);
    EXPECT_EQ(placesOf(result.settings.presets.front().content.docks), row.expected);
    // Counted over the current content and the preset.
    EXPECT_EQ(result.report.movedDocks, 2 * row.moved);
    // A dock waits when its display is not connected, so one waiting dock in the row gives 2 in
    // the report.
    EXPECT_EQ(result.report.waitingDocks, 2 * row.waiting);
    EXPECT_EQ(result.report.droppedDocks, 2 * row.dropped);
  }
}

TEST(ImportMerge, ItemsOfRemovedDocksStillReported) {
  SettingsExport exported = exportOf({});
  const DockItem gone = DockItem::app("/Applications/Gone.app");
  // The sole dock holds the missing app in its own tabs, and its display A is resolved to drop. No
  // other place in the export holds this app.
  exported.settings.docks = {ownDock(31, set(40, {tab(41, DockLayout({gone}))}), "A")};
  ImportContext ctx = context({display("D")});
  ctx.resolveApp = [](auto&, auto&) { return std::optional<ResolvedApp>(); };
  const auto result = run(exported, currentWith(), ctx, {{"A", DisplayResolution::drop()}});
  EXPECT_TRUE(result.settings.docks.empty());
  // The report covers what the export held, so the app is listed although its dock is gone.
  // Removing docks before the items are examined would lose this entry.
  EXPECT_EQ(namesOf(result.report.missingApps), (std::vector<std::string>{"app:Gone"}));
}

TEST(ImportMerge, PresetDisplaySetsAndWindowPlacement) {
  SettingsExport exported = exportOf({});
  // Different slots get different number ranges (410 for slot 1, 420 for slot 2), which keeps the
  // ids of the two presets apart.
  auto presetAt = [](std::int64_t slot, std::vector<std::vector<std::string>> sets) {
    DockPreset p = tabtest::preset(slot, 400 + 10 * static_cast<int>(slot));
    p.displaySets = std::move(sets);
    p.content.windowPlacement = WindowPlacementMode::specificDisplay;
    p.content.windowPlacementDisplayUUID = "X";
    return p;
  };
  // Listed out of slot order: slot 1 claims first.
  exported.settings.presets = {presetAt(2, {{"A", "B"}, {"C"}}),
                               presetAt(1, {{"H", "B"}, {"X", "C"}})};
  exported.settings.windowPlacement = WindowPlacementMode::specificDisplay;
  exported.settings.windowPlacementDisplayUUID = "X";
  // A becomes H and X is dropped. Slot 1 claims {B, H} and loses {X, C} as a whole. Slot 2's {A,
  // B} then also becomes {B, H}, which is taken, so it goes too and the dropped count reaches 2.
  const auto result =
      run(exported, currentWith(), context({display("H"), display("D")}),
          {{"A", DisplayResolution::display("H")}, {"X", DisplayResolution::drop()}});
  const auto& presets = result.settings.presets;
  ASSERT_EQ(presets.size(), 2u);
  // Looks the presets up by slot so that the checks do not depend on their order in the result.
  const DockPreset& two = presets[0].slot == 2 ? presets[0] : presets[1];
  const DockPreset& one = presets[0].slot == 1 ? presets[0] : presets[1];
  EXPECT_EQ(one.displaySets, (std::vector<std::vector<std::string>>{{"B", "H"}}));
  // The set {C} is still free for slot 2 because {X, C} was removed rather than cut down to {C},
  // which slot 1 would then have claimed.
  EXPECT_EQ(two.displaySets, (std::vector<std::vector<std::string>>{{"C"}}));
  EXPECT_EQ(result.report.droppedDisplaySets, 2);
  // Mode and display must change together: a specific-display mode without a display would point
  // nowhere, so a dropped display sets the mode back to system. The same rule holds inside
  // presets.
  EXPECT_EQ(result.settings.windowPlacement, WindowPlacementMode::system);
  EXPECT_FALSE(result.settings.windowPlacementDisplayUUID);
  EXPECT_EQ(one.content.windowPlacement, WindowPlacementMode::system);
  EXPECT_FALSE(one.content.windowPlacementDisplayUUID);
}

TEST(ImportMerge, WindowPlacementFollowsAMovedDisplay) {
  SettingsExport exported = exportOf({});
  exported.settings.windowPlacement = WindowPlacementMode::specificDisplay;
  exported.settings.windowPlacementDisplayUUID = "A";
  const auto moved = run(exported, currentWith(), context({display("H"), display("D")}),
                         {{"A", DisplayResolution::display("H")}});
  // The placement follows the display resolution just as docks do, and its mode stays because
  // there is still a display to point to.
  EXPECT_EQ(moved.settings.windowPlacementDisplayUUID, "H");
  EXPECT_EQ(moved.settings.windowPlacement, WindowPlacementMode::specificDisplay);
  const auto kept = run(exported, currentWith(), context({display("H"), display("D")}),
                        {{"A", DisplayResolution::keep()}});
  // Display A is not connected here, yet keep leaves the placement on it instead of falling back
  // to system.
  EXPECT_EQ(kept.settings.windowPlacementDisplayUUID, "A");
}

TEST(ImportMerge, ThisComputersValuesAndKnownDisplays) {
  SettingsExport exported = exportOf({});
  // D is known on both sides, E in the export alone, and F has an empty name. These cover the
  // choices made when the lists of known displays are joined.
  exported.displays = {display("D", "Exported D"), display("E", "Exported E"), display("F", "")};
  exported.settings.docks.push_back(dock(31, "E"));
  exported.settings.docks.push_back(dock(32, "F"));
  exported.settings.showMenuBarIcon = false;
  exported.settings.iconSize = 1000;  // normalised into its range
  DockSettings onto = currentWith();
  // The values from here down to the known displays belong to this computer, so the import must
  // carry them over from the current settings whatever the export says.
  onto.documentID = uuid(777);
  onto.hideSystemDock = false;
  onto.pinSystemDock = true;
  onto.pinSystemDockDisplayUUID = "D";
  onto.systemDockEdgeChoice = DockEdge::left;
  onto.assistantAccess = false;
  onto.didOnboard = true;
  onto.offerLoginAtFirstSetup = true;
  onto.knownDisplays = {{"D", "Mine"}};

  const auto result = run(exported, onto, context({display("D", "Here D"), display("H", "Here H")}),
                          {{"E", DisplayResolution::keep()}});
  const DockSettings& s = result.settings;
  EXPECT_EQ(s.documentID, uuid(777));
  EXPECT_FALSE(s.hideSystemDock);
  EXPECT_TRUE(s.pinSystemDock);
  EXPECT_EQ(s.pinSystemDockDisplayUUID, "D");
  EXPECT_EQ(s.systemDockEdgeChoice, DockEdge::left);
  EXPECT_FALSE(s.assistantAccess);
  EXPECT_TRUE(s.didOnboard);
  EXPECT_TRUE(s.offerLoginAtFirstSetup);
  // Neither side sets this in the test; the import itself marks it.
  EXPECT_TRUE(s.didInitialImport);
  EXPECT_FALSE(s.showMenuBarIcon);  // imported
  // An imported size of 1000 is brought down to the top of the allowed range rather than refused.
  EXPECT_EQ(s.iconSize, DockSettings::iconSizeRange.upperBound);
  // The current name "Mine" wins over both "Exported D" and "Here D". E comes from the export and
  // H from the connected displays, while F is left out because it has no name to show.
  EXPECT_EQ(s.knownDisplays, (std::map<std::string, std::string>{
                                 {"D", "Mine"}, {"E", "Exported E"}, {"H", "Here H"}}));
  // Lists switches that the import really changed. The ones kept from this computer do not appear,
  // even where the export has another value.
  EXPECT_EQ(result.report.changedSwitches, (std::vector<std::string>{"showMenuBarIcon"}));
}

TEST(ImportMerge, PreservedKeys) {
  SettingsExport exported = exportOf({});
  exported.settings.presets = {tabtest::preset(1, 400)};
  exported.settings.iconSize = 40;
  DockSettings onto = currentWith();
  // The slots differ from the export's slot 1, so the slot list shows which side the presets came
  // from: {1} for the import, {2, 3} for the current settings.
  onto.presets = {tabtest::preset(2, 700), tabtest::preset(3, 800)};
  onto.iconSize = 64;
  struct Row {
    const char* name;
    std::set<std::string> preserving;
    std::vector<std::int64_t> slots;
    double iconSize;
  };
  const Row rows[] = {
      {"nothing preserved", {}, {1}, 40},
      {"presets", {"presets"}, {2, 3}, 40},
      {"presets and icon size", {"presets", "iconSize"}, {2, 3}, 64},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto result = run(exported, onto, context({display("D")}), {}, MissingAppPolicy::keep,
                            UnlistedTargetPolicy::keepAll, row.preserving);
    std::vector<std::int64_t> slots;
    for (const auto& p : result.settings.presets) slots.push_back(p.slot);
    EXPECT_EQ(slots, row.slots);
    EXPECT_EQ(result.settings.iconSize, row.iconSize);
    // Counted after the kept keys are put back: preserving presets gives 2, although the export
    // has one.
    EXPECT_EQ(result.report.presets, static_cast<std::int64_t>(row.slots.size()));
    EXPECT_TRUE(result.report.preservedKeysFailed.empty());
  }
}

TEST(ImportMerge, AKeyTheCurrentSettingsDoNotWriteTakesItsDefault) {
  const DockSettings with = [] {
    DockSettings s = currentWith();
    s.windowSwitcherShortcut = WindowSwitcherShortcut{};
    return s;
  }();
  // The first settings argument supplies the kept keys and the second receives them. The supplier
  // has no shortcut and so writes no such key; the result must then have none either, not the
  // receiver's.
  const DockSettings kept =
      SettingsImport::keeping({"windowSwitcherShortcut"}, currentWith(), with);
  EXPECT_FALSE(kept.windowSwitcherShortcut);
  // With no keys to keep, the receiver comes back unchanged.
  EXPECT_EQ(SettingsImport::keeping({}, currentWith(), with), with);
}

TEST(ImportMerge, KeysThatCouldNotBeKeptAreReported) {
  SettingsExport exported = exportOf({});
  exported.settings.iconSize = 40;
  DockSettings onto = currentWith();
  onto.presets = {tabtest::preset(2, 700)};
  // Keeping a key goes through the encoded form of the current settings, so one value that cannot
  // be encoded makes the other keys fail as well, here presets and iconSize.
  onto.magnifiedSize = std::nan("");  // the current settings no longer encode
  const auto result = run(exported, onto, context({display("D")}), {}, MissingAppPolicy::keep,
                          UnlistedTargetPolicy::keepAll, {"presets", "iconSize"});
  // The import still completes, and the failed keys are named in sorted order.
  EXPECT_EQ(result.report.preservedKeysFailed, (std::vector<std::string>{"iconSize", "presets"}));
  EXPECT_TRUE(result.settings.presets.empty());  // the import's, as a failed keep leaves them
  EXPECT_EQ(result.settings.iconSize, 40);
  const DockSettings target = currentWith();
  // Both calls fail in the same way: keeping returns the receiver unchanged, while
  // keepingIfPossible returns nothing, so a caller that must notice the failure needs the second.
  EXPECT_EQ(SettingsImport::keeping({"iconSize"}, onto, target), target);
  EXPECT_EQ(SettingsImport::keepingIfPossible({"iconSize"}, onto, target), std::nullopt);
}

TEST(ImportMerge, IconsOfKeptKeysComeFromTheOtherSide) {
  // The imported icon is used by the export, current by a current preset and stray by the current
  // shared tab. The damaged one lends its text to another icon's id.
  const Icon imported = icon(10), current = icon(20), stray = icon(30), damaged = icon(40);
  SettingsExport exported = exportOf({appWithIcon(100, imported.id)});
  exported.settings.appIconAssets = {{imported.id, imported.text}};
  // The import replaces this shared tab, so nothing refers to the stray icon afterwards and it
  // must not stay in the merged assets.
  DockSettings onto = currentWith({appWithIcon(500, stray.id)});
  DockPreset preset = tabtest::preset(1, 700);
  preset.content.sharedTabs.tabs.front().layout.items = {appWithIcon(710, current.id)};
  onto.presets = {preset};
  onto.appIconAssets = {{current.id, current.text}, {stray.id, stray.text}};

  using Assets = std::map<std::string, std::string>;
  struct Row {
    const char* name;
    std::set<std::string> preserving;
    Assets currentAssets;
    Assets expected;
    std::int64_t notKept;
  };
  // The assets left are those the merged content refers to, whichever side holds them. Keeping
  // appIconAssets still drops the current and stray icons, since no merged item uses them, and
  // adds the imported one. An icon is checked against its id: the text of icon 40 stored under the
  // id of icon 20 does not match, so it is left out and counted as not kept.
  const Row rows[] = {
      {"nothing kept: the export's icons",
       {},
       onto.appIconAssets,
       {{imported.id, imported.text}},
       0},
      {"current presets bring their icons",
       {"presets"},
       onto.appIconAssets,
       {{imported.id, imported.text}, {current.id, current.text}},
       0},
      {"current icons kept: the imported docks' icons are added",
       {"appIconAssets"},
       onto.appIconAssets,
       {{imported.id, imported.text}},
       0},
      {"a current icon that does not check out is not kept",
       {"presets"},
       {{current.id, damaged.text}},
       {{imported.id, imported.text}},
       1},
      {"an icon neither side has is counted", {"presets"}, {}, {{imported.id, imported.text}}, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    DockSettings current_ = onto;
    // Replaces the stored icons alone. The preset's item keeps its icon id, so in the last two
    // rows it refers to an icon that is damaged or absent.
    current_.appIconAssets = row.currentAssets;
    const auto result = run(exported, current_, context({display("D")}), {}, MissingAppPolicy::keep,
                            UnlistedTargetPolicy::keepAll, row.preserving);
    EXPECT_EQ(result.settings.appIconAssets, row.expected);
    EXPECT_EQ(result.report.iconsNotKept, row.notKept);
  }
}

TEST(ImportMerge, ReportTotals) {
  SettingsExport exported = exportOf({app(100), DockItem::group("G", {app(101), app(102)})});
  // These three values come from reading the export, before the merge, and must reach the report
  // unchanged.
  exported.droppedItems = 3;
  exported.sourceSchema = 4;
  exported.readIssues = {SettingsReadIssue{"docks[0]", "why", 3}};
  exported.settings.docks.push_back(dock(31, "Away", DockEdge::left));
  DockConfig disabled = dock(32, "D", DockEdge::top);
  // Disabled but placed on a connected display, so it counts as a dock without being visible or
  // waiting.
  disabled.enabled = false;
  exported.settings.docks.push_back(disabled);
  DockPreset preset = tabtest::preset(1, 400);
  preset.content.docks = {dock(33, "D")};
  preset.displaySets = {{"D"}};
  exported.settings.presets = {preset};

  const auto result = run(exported, currentWith(), context({display("D")}));
  const ImportReport& r = result.report;
  EXPECT_EQ(r.presets, 1);
  // Three docks of the current content plus the one in the preset.
  EXPECT_EQ(r.docks, 4);
  EXPECT_EQ(r.items, 4 + 1);  // app, group and two members; the preset's one app
  // Dock 30 on D is the visible one. The dock on Away waits, the one at the top of D is disabled,
  // and the preset's dock is stored content, not on screen.
  EXPECT_EQ(r.visibleDocks, 1);
  EXPECT_EQ(r.waitingDocks, 1);
  EXPECT_EQ(r.droppedItems, 3);
  EXPECT_EQ(r.sourceSchema, 4);
  EXPECT_EQ(r.issues, exported.readIssues);
  EXPECT_EQ(r.droppedDisplaySets, 0);
  // The totals describe the merged settings, so they must equal a count made on the result itself.
  EXPECT_EQ(r.content, result.settings.contentCounts());
  EXPECT_EQ(r.iconsNotKept, 0);
}

}  // namespace
}  // namespace vidoduro
