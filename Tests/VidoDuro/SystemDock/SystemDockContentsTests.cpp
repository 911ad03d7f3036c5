/*
 * Tests the path from the system Dock's preferences to a dock layout: property list bytes become a
 * dictionary, its tiles become items, the lists are joined with Finder, separator and Trash, and
 * items get ids derived from their content. Tiles are built by small helpers, and a set of paths
 * stands in for the disk, so results do not depend on installed apps. The mirror test runs the
 * whole path twice, and the file test at the end works on a real temporary folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "VidoDuro/Support/PlistFixture.hpp"
#include "VidoDuro/Support/PropertyList.hpp"
#include "VidoDuro/SystemDock/SystemDockContents.hpp"

namespace vidoduro {
namespace {

namespace Contents = SystemDockContents;
using json::Value;
using plisttest::Format;

// The code under test takes the home folder as an argument, so the tests do not depend on the
// account that runs them.
constexpr std::string_view home = "/Users/ana";

Value object(std::initializer_list<std::pair<const char*, Value>> members) {
  Value result = Value::object();
  for (const auto& [key, value] : members) result.set(key, value);
  return result;
}

// Naming the array type keeps list({}) an empty array, which the tests need to tell apart from an
// empty dictionary.
Value list(std::vector<Value> values) { return Value(Value::Array(std::move(values))); }

// A tile whose target is a path ("_CFURLStringType" 0) or a URL text (15).
Value tile(const char* type, const char* address, int addressType = 0,
           std::initializer_list<std::pair<const char*, Value>> extra = {}) {
  // The cast stores the address type as a 64-bit integer; a type stored as a real has its own case
  // in the item tests.
  Value data = object({{"file-data", object({{"_CFURLString", address},
                                             {"_CFURLStringType", std::int64_t{addressType}}})}});
  // Extra keys land in "tile-data" beside "file-data", where the label, bundle identifier and
  // folder options are looked up.
  for (const auto& [key, value] : extra) data.set(key, value);
  return object({{"tile-type", type}, {"tile-data", data}});
}

Value appTile(const char* path) { return tile("file-tile", path); }

// Only what the set names exists; an existing target becomes an app for ".app", else a file.
struct FileSystem {
  std::set<std::string> existing;
  Contents::Exists exists() const {
    // The returned function keeps a pointer to this object, so the FileSystem must outlive it.
    // Paths are matched as exact text.
    return [this](const std::string& path) { return existing.contains(path); };
  }
  static Contents::Make make() {
    // Judges by the ".app" ending alone, so an existing folder comes out as a file and must get
    // its folder kind from the tile. The id is random on each call, which is why equal ids after
    // two reads can only come from the later derivation.
    return [](const URL& url) {
      const std::string path = Contents::path(url);
      DockItem made{.id = Uuid::random(),
                    .kind = path.ends_with(".app") ? DockItemKind::app : DockItemKind::file};
      made.path = path;
      return made;
    };
  }
};

std::vector<DockItemKind> kinds(const DockLayout& layout) {
  std::vector<DockItemKind> result;
  for (const DockItem& item : layout.items) result.push_back(item.kind);
  return result;
}

TEST(SystemDockContentsPreferences, BothFormatsAndBadInput) {
  // The integer beside the list checks that number types survive both formats as well.
  const Value description = object({{"persistent-apps", list({appTile("/Applications/Mail.app")})},
                                    {"version", std::int64_t{1}}});
  for (const Format format : {Format::xml, Format::binary}) {
    SCOPED_TRACE(plisttest::name(format));
    EXPECT_EQ(Contents::preferences(plisttest::write(description, format)), description);
    // A root that is an array is a valid property list but no dictionary, so it parses and is then
    // refused with ReadError.
    EXPECT_THROW(Contents::preferences(plisttest::write(list({}), format)), Contents::ReadError);
  }
  // JSON text is no property list in either format and already fails while parsing, hence the
  // other exception type.
  EXPECT_THROW(Contents::preferences("{\"persistent-apps\": []}"), PropertyList::ParseError);
  try {
    Contents::preferences(plisttest::write(Value("text"), Format::binary));
    // Reached only if nothing was thrown; without it the test would pass silently.
    FAIL();
  } catch (const Contents::ReadError& error) {
    EXPECT_EQ(error, Contents::ReadError::notADictionary());
  }
}

TEST(SystemDockContentsLayout, ListRules) {
  // No path exists here, so even "/A.app" becomes a plain file, because its tile carries no bundle
  // identifier.
  const FileSystem files;
  const std::optional<DockItem> finder =
      DockItem::app("/System/Library/CoreServices/Finder.app", "com.apple.finder");
  const Value other = tile("file-tile", "/Users/ana/notes.txt");
  using K = DockItemKind;
  struct Case {
    const char* name;
    Value preferences;
    bool withFinder, trash;
    std::optional<std::vector<K>> expected;
  };
  // Without a list under "persistent-apps" there is no layout at all, while a wrong type under
  // "persistent-others" merely counts as empty. The separator appears only with something on both
  // sides: Finder and Trash give app, separator, trash, but a lone Trash or lone Finder gets none.
  // An entry that is no tile, such as the number 1, is skipped.
  const Case cases[] = {
      {"only others", object({{"persistent-others", list({other})}}), true, true, std::nullopt},
      {"apps not a list", object({{"persistent-apps", "x"}}), true, true, std::nullopt},
      {"empty", Value::object(), true, true, std::nullopt},
      {"no apps, no Finder, no Trash",
       object({{"persistent-apps", list({})}, {"persistent-others", list({other})}}), false, false,
       std::vector<K>{K::file}},
      {"Finder and Trash", object({{"persistent-apps", list({})}}), true, true,
       std::vector<K>{K::app, K::separator, K::trash}},
      {"Finder alone", object({{"persistent-apps", list({})}}), true, false,
       std::vector<K>{K::app}},
      {"others of another type count as empty",
       object({{"persistent-apps", list({appTile("/A.app")})}, {"persistent-others", "x"}}), false,
       false, std::vector<K>{K::file}},
      {"apps and others",
       object({{"persistent-apps", list({appTile("/A.app"), Value(1)})},
               {"persistent-others", list({other})}}),
       false, true, std::vector<K>{K::file, K::separator, K::file, K::trash}},
      {"only a Trash", object({{"persistent-apps", list({})}}), false, true,
       std::vector<K>{K::trash}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<DockLayout> layout =
        Contents::layout(c.preferences, c.withFinder ? finder : std::nullopt, c.trash, home,
                         files.exists(), FileSystem::make());
    // Stops the case here on a mismatch, so the expected kinds are not read when there are none.
    ASSERT_EQ(layout.has_value(), c.expected.has_value());
    if (layout) EXPECT_EQ(kinds(*layout), *c.expected);
  }
}

TEST(SystemDockContentsLayout, AtMost300UsableTilesPerList) {
  std::vector<Value> apps;
  // Multiples of 7 from 0 to 343 make 50 tiles without data, leaving exactly 300 usable ones. The
  // limit must count items, not entries: cutting the raw list at 300 would drop 43 broken tiles
  // and leave only 257.
  for (int i = 0; i < 350; ++i)
    apps.push_back(i % 7 == 0 ? object({{"tile-type", "file-tile"}})
                              : appTile(("/A" + std::to_string(i) + ".app").c_str()));
  // Here all 310 tiles are usable, so the limit drops ten.
  std::vector<Value> others(310, tile("file-tile", "/o.txt"));
  const FileSystem files;
  const DockItem finder = DockItem::app("/F.app");
  const auto layout = Contents::layout(
      object({{"persistent-apps", list(apps)}, {"persistent-others", list(others)}}), finder, false,
      home, files.exists(), FileSystem::make());
  ASSERT_TRUE(layout);
  // Finder and the separator come on top of the two limits: 1 + 300 + 1 + 300 = 602.
  ASSERT_EQ(layout->items.size(), 1u + 300 + 1 + 300);
  // Tile 0 is one of the broken ones, so the first app after Finder is number 1.
  EXPECT_EQ(layout->items[1].path, "/A1.app");
  EXPECT_EQ(layout->items[300].path, "/A349.app");  // 50 of the 350 gave no item
  EXPECT_EQ(layout->items[301].kind, DockItemKind::separator);
}

TEST(SystemDockContentsItem, Tiles) {
  FileSystem files;
  // Other targets in the cases count as missing. A missing ".app" stays an app only with a
  // non-empty bundle identifier and otherwise becomes a file. A missing directory tile stays a
  // folder, and its path loses the trailing slash.
  files.existing = {"/Applications/Example.app", "/Users/ana/Projects"};
  struct Case {
    const char* name;
    Value tile;
    // Empty means that the tile must give no item.
    std::optional<DockItemKind> kind;
    std::optional<std::string> path;
    std::optional<std::string> bundleID = std::nullopt;
    std::optional<std::string> name_ = std::nullopt;
  };
  // The address type decides how the text is read: 0, also as the real 0.0, means a path and 15 a
  // URL, and without a type the file URL is still understood. A plain path under type 15 gives no
  // item, nor does a web address. A label of the wrong type is ignored and leaves the name empty,
  // and spacers need no tile data.
  const Case cases[] = {
      {"a path", tile("file-tile", "/Applications/Example.app", 0), DockItemKind::app,
       "/Applications/Example.app"},
      {"a URL text", tile("file-tile", "file:///Applications/Example.app/", 15), DockItemKind::app,
       "/Applications/Example.app"},
      {"a URL text without a type",
       object({{"tile-type", "file-tile"},
               {"tile-data",
                object({{"file-data",
                         object({{"_CFURLString", "file:///Applications/Example.app/"}})}})}}),
       DockItemKind::app, "/Applications/Example.app"},
      {"a real type 0.0 is a path",
       object({{"tile-type", "file-tile"},
               {"tile-data",
                object({{"file-data", object({{"_CFURLString", "/Applications/Example.app"},
                                              {"_CFURLStringType", 0.0}})}})}}),
       DockItemKind::app, "/Applications/Example.app"},
      {"a path given as a URL type is no URL", tile("file-tile", "/Applications/Example.app", 15),
       std::nullopt, std::nullopt},
      {"a web address", tile("url-tile", "https://example.com/", 15), std::nullopt, std::nullopt},
      {"a text that is no URL", tile("file-tile", "not a url", 15), std::nullopt, std::nullopt},
      {"escapes decoded", tile("file-tile", "file:///Users/ana/My%20Notes.txt", 15),
       DockItemKind::file, "/Users/ana/My Notes.txt"},
      {"existing folder made as a file", tile("directory-tile", "/Users/ana/Projects"),
       DockItemKind::folder, "/Users/ana/Projects"},
      {"missing app",
       tile("file-tile", "/Applications/Gone.app", 0,
            {{"bundle-identifier", "com.example.gone"}, {"file-label", "Gone"}}),
       DockItemKind::app, "/Applications/Gone.app", "com.example.gone", "Gone"},
      {"missing app, empty bundle identifier",
       tile("file-tile", "/Applications/Gone.app", 0, {{"bundle-identifier", ""}}),
       DockItemKind::file, "/Applications/Gone.app"},
      {"missing folder", tile("directory-tile", "/Users/ana/Old/", 0, {{"file-label", Value(5)}}),
       DockItemKind::folder, "/Users/ana/Old"},
      {"no tile data", object({{"tile-type", "file-tile"}}), std::nullopt, std::nullopt},
      {"file data of the wrong type",
       object({{"tile-type", "file-tile"}, {"tile-data", object({{"file-data", "x"}})}}),
       std::nullopt, std::nullopt},
      {"URL string of the wrong type",
       object({{"tile-data", object({{"file-data", object({{"_CFURLString", Value(1)}})}})}}),
       std::nullopt, std::nullopt},
      {"small spacer", object({{"tile-type", "small-spacer-tile"}}), DockItemKind::spacer,
       std::nullopt},
      {"flexible spacer", object({{"tile-type", "flex-spacer-tile"}}), DockItemKind::spacer,
       std::nullopt},
      {"spacer", object({{"tile-type", "spacer-tile"}}), DockItemKind::spacer, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<DockItem> item =
        Contents::item(c.tile, home, files.exists(), FileSystem::make());
    // Comparing presence first makes it sound to read the expected kind below once an item exists.
    ASSERT_EQ(item.has_value(), c.kind.has_value());
    if (!item) continue;
    EXPECT_EQ(item->kind, *c.kind);
    EXPECT_EQ(item->path, c.path);
    EXPECT_EQ(item->bundleID, c.bundleID);
    EXPECT_EQ(item->name, c.name_);
  }
  // The plain spacer tile maps to the large size, whereas the flexible one below carries no size.
  EXPECT_EQ(Contents::item(object({{"tile-type", "spacer-tile"}}), home, files.exists(),
                           FileSystem::make())
                ->spacerSize,
            SpacerSize::large);
  EXPECT_EQ(Contents::item(object({{"tile-type", "flex-spacer-tile"}}), home, files.exists(),
                           FileSystem::make())
                ->spacerSize,
            std::nullopt);
  // A missing folder gets the folder options of its tile.
  const auto folder = Contents::item(tile("directory-tile", "/Users/ana/Old", 0,
                                          {{"showas", std::int64_t{1}}, {"arrangement", 5.0}}),
                                     home, files.exists(), FileSystem::make());
  // The style comes from the integer 1 and the sort key from the real 5.0, so both number types
  // count.
  EXPECT_EQ(folder->stackStyle, StackStyle::fan);
  EXPECT_EQ(folder->sortKey, StackSortKey::kind);
}

TEST(SystemDockContentsFolderOptions, Numbers) {
  struct Case {
    const char* name;
    Value data;
    std::string path;
    std::optional<StackStyle> style;
    std::optional<StackSortKey> sort;
    std::optional<StackTileIcon> icon;
  };
  // Lies outside the protected folders, so the stack icon is allowed for it.
  const std::string plain = "/Users/ana/Projects";
  // A real with a whole value counts as its integer, so 1.0 means fan, but 1.5 and true are not
  // accepted. Known but unmapped numbers, such as grid or sorting by name, give an empty option
  // just like the unknown 6. A "displayas" of 0 gives the stack icon only outside the protected
  // folders.
  const Case cases[] = {
      {"nothing", Value::object(), plain, {}, {}, {}},
      {"fan", object({{"showas", std::int64_t{1}}}), plain, StackStyle::fan, {}, {}},
      {"fan stored as a real", object({{"showas", 1.0}}), plain, StackStyle::fan, {}, {}},
      {"grid unmapped", object({{"showas", std::int64_t{2}}}), plain, {}, {}, {}},
      {"list unmapped", object({{"showas", std::int64_t{3}}}), plain, {}, {}, {}},
      {"1.5 is no integer", object({{"showas", 1.5}}), plain, {}, {}, {}},
      {"true is no number", object({{"showas", true}}), plain, {}, {}, {}},
      {"by name", object({{"arrangement", std::int64_t{1}}}), plain, {}, {}, {}},
      {"date added",
       object({{"arrangement", std::int64_t{2}}}),
       plain,
       {},
       StackSortKey::dateAdded,
       {}},
      {"date modified",
       object({{"arrangement", std::int64_t{3}}}),
       plain,
       {},
       StackSortKey::dateModified,
       {}},
      {"date created",
       object({{"arrangement", std::int64_t{4}}}),
       plain,
       {},
       StackSortKey::dateCreated,
       {}},
      {"kind", object({{"arrangement", std::int64_t{5}}}), plain, {}, StackSortKey::kind, {}},
      {"6 unknown", object({{"arrangement", std::int64_t{6}}}), plain, {}, {}, {}},
      {"stack", object({{"displayas", std::int64_t{0}}}), plain, {}, {}, StackTileIcon::stack},
      {"folder icon", object({{"displayas", std::int64_t{1}}}), plain, {}, {}, {}},
      {"stack refused in Downloads",
       object({{"displayas", std::int64_t{0}}}),
       "/Users/ana/Downloads/x",
       {},
       {},
       {}},
      {"stack refused on a volume",
       object({{"displayas", std::int64_t{0}}}),
       "/Volumes/Disk",
       {},
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DockItem folder{.id = Uuid::random(), .kind = DockItemKind::folder};
    folder.path = c.path;
    // Style and sort key start filled, so an expected empty value proves that the call clears what
    // the tile does not set instead of leaving the old choice.
    folder.stackStyle = StackStyle::list;
    folder.sortKey = StackSortKey::dateAdded;
    Contents::applyFolderOptions(c.data, folder, home);
    EXPECT_EQ(folder.stackStyle, c.style);
    EXPECT_EQ(folder.sortKey, c.sort);
    EXPECT_EQ(folder.tileIcon, c.icon);
  }
}

TEST(SystemDockContentsProtectedFolder, Roots) {
  struct Case {
    const char* path;
    bool protectedFolder;
  };
  // A root covers itself and what lies below, but only at a path boundary: "Downloads/a/b" matches
  // and "Downloads-old" does not. Library is not protected as a whole, only the two cloud folders
  // inside it. Parent steps are resolved before comparing, so "Projects/../Downloads" counts as
  // Downloads.
  const Case cases[] = {
      {"/Users/ana/Downloads", true},
      {"/Users/ana/Downloads/", true},
      {"/Users/ana/Downloads/a/b", true},
      {"/Users/ana/Downloads-old", false},
      {"/Users/ana/Desktop", true},
      {"/Users/ana/Documents/x", true},
      {"/Users/ana/Library/Mobile Documents/com~apple~CloudDocs", true},
      {"/Users/ana/Library/CloudStorage/Box", true},
      {"/Users/ana/Library", false},
      {"/Volumes", true},
      {"/Volumes/Disk/x", true},
      {"/VolumesX", false},
      {"/Users/ana/Projects/../Downloads", true},
      {"/Users/ana", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Contents::isProtectedFolder(c.path, home), c.protectedFolder) << c.path;
}

TEST(SystemDockContentsStableIDs, KnownKeyAndRepeats) {
  // Pins the mapping from key to id. If the derivation changes, the same preferences would yield
  // different ids than before.
  EXPECT_EQ(Contents::stableID("abc").text(), "C2394A62-DB80-8E48-9D99-F53E89118200");
  DockItem mail = DockItem::app("/Applications/Mail.app", "com.apple.mail");
  // Holds the same app twice again, to show that repeats inside a group are counted apart from
  // those at the top level.
  DockItem group = DockItem::group("G", {mail, mail});
  const DockLayout layout({mail, mail, group, DockItem::spacer(SpacerSize::flexible)});
  const DockLayout stable = Contents::withStableIDs(layout);
  // The key joins kind, bundle identifier, path and spacer size with bars, leaving absent parts
  // empty. The number after "#" counts earlier items with the same key, so the second Mail gets
  // "#1".
  const std::string key = "app|com.apple.mail|/Applications/Mail.app|";
  EXPECT_EQ(stable.items[0].id, Contents::stableID(key + "#0"));
  EXPECT_EQ(stable.items[1].id, Contents::stableID(key + "#1"));
  // The group's name "G" is not in its key, so renaming a group does not change its id.
  EXPECT_EQ(stable.items[2].id, Contents::stableID("group|||#0"));
  // A member's key is prefixed with the full key of its group, and its count restarts at 0
  // although two equal apps precede the group.
  EXPECT_EQ((*stable.items[2].members)[0].id, Contents::stableID("group|||#0/" + key + "#0"));
  EXPECT_EQ((*stable.items[2].members)[1].id, Contents::stableID("group|||#0/" + key + "#1"));
  EXPECT_EQ(stable.items[3].id, Contents::stableID("spacer|||flexible#0"));
  // Only the ids may change; the content has to stay as it was.
  EXPECT_TRUE(stable.sameContent(layout));
}

TEST(SystemDockContentsMirror, SameFileGivesTheSameIDs) {
  // Two equal app tiles test the repeat count, and the junk text must vanish without shifting or
  // failing the rest.
  const Value description = object({
      {"persistent-apps",
       list({appTile("/Applications/Mail.app"), appTile("/Applications/Mail.app"),
             object({{"tile-type", "spacer-tile"}}), Value("junk")})},
      {"persistent-others",
       list({tile("directory-tile", "/Users/ana/Projects", 0,
                  {{"displayas", std::int64_t{0}}, {"showas", std::int64_t{1}}})})},
  });
  FileSystem files;
  // Mail exists and so is made with a random id, while the folder is missing and is built from its
  // tile.
  files.existing = {"/Applications/Mail.app"};
  for (const Format format : {Format::xml, Format::binary}) {
    SCOPED_TRACE(plisttest::name(format));
    const std::string bytes = plisttest::write(description, format);
    // Parses the bytes anew on each call, so the two results share nothing but the input.
    const auto read = [&] {
      return Contents::mirrorLayout(Contents::preferences(bytes), DockItem::app("/F.app"), true,
                                    home, files.exists(), FileSystem::make());
    };
    const std::optional<DockLayout> first = read();
    const std::optional<DockLayout> second = read();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, *second);
    ASSERT_EQ(first->items.size(), 7u);  // Finder, Mail, Mail, spacer, separator, folder, Trash
    // Equal tiles must still get different ids, or the two could not be told apart.
    EXPECT_NE(first->items[1].id, first->items[2].id);
    // The folder option 0 for "displayas" takes effect because Projects is not a protected folder.
    EXPECT_EQ(first->items[5].tileIcon, StackTileIcon::stack);
    EXPECT_EQ(first->items[5].stackStyle, StackStyle::fan);
  }
}

TEST(SystemDockContentsFile, RecognisedInOtherCaseAndThroughALink) {
  // The process id in the name keeps test runs that overlap from sharing a folder.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("dock-preferences-" + std::to_string(::getpid()));
  // Clears what an aborted run with the same process id may have left, since creating the link
  // fails if it already exists.
  std::filesystem::remove_all(root);
  const std::filesystem::path preferences = root / "home/Library/Preferences";
  std::filesystem::create_directories(preferences);
  // The content does not matter, only that the file exists. The temporary stream closes at the end
  // of the statement, before the checks run.
  std::ofstream(preferences / "com.apple.dock.plist") << "x";
  // The link sits outside the home folder and has another name, so only following it can reveal
  // the target.
  std::filesystem::create_symlink(preferences / "com.apple.dock.plist", root / "link.plist");
  const std::string homePath = (root / "home").string();

  // Given the home path alone, fileURL leads to the Dock's preferences file below it; the calls
  // with a second argument take the path of the file itself.
  EXPECT_EQ(Contents::path(Contents::fileURL(homePath)),
            (preferences / "com.apple.dock.plist").string());
  EXPECT_EQ(Contents::preferencesFolder("/Users/ana").absoluteString(),
            "file:///Users/ana/Library/Preferences/");
  EXPECT_TRUE(Contents::isDockPreferencesFile(Contents::fileURL(homePath), homePath));
  // Must hold on a case-sensitive disk too, where no file with this spelling exists.
  EXPECT_TRUE(Contents::isDockPreferencesFile(
      Contents::fileURL((preferences / "COM.Apple.Dock.PLIST").string(), false), homePath));
  EXPECT_TRUE(Contents::isDockPreferencesFile(
      Contents::fileURL((root / "link.plist").string(), false), homePath));
  // The folder "x" was never created, so the parent step has to be removed from the path itself;
  // looking it up on disk would fail.
  EXPECT_TRUE(Contents::isDockPreferencesFile(
      *URL::parse("file://" + (preferences / "x/../com.apple.dock.plist").string()), homePath));
  // A longer name that merely begins with the file's name must not match.
  EXPECT_FALSE(Contents::isDockPreferencesFile(
      Contents::fileURL((preferences / "com.apple.dock.plist.bak").string(), false), homePath));
  // The checks above are non-fatal, so this cleanup runs even when one of them fails.
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace vidoduro
