/*
 * Checks the way from live settings to export text. SettingsExport::make() picks the displays,
 * strips what belongs to one machine and moves container paths, and encoded() then writes the JSON
 * and refuses faulty icons or too much text. The tests therefore look at the made object first,
 * then at the parsed text and at what decode() reads back. Error tests alter an export after it
 * was made, so that the fault reaches encoded().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExchangeTestSupport.hpp"
#include "VidoDuro/Exchange/AppIconAssets.hpp"
#include "VidoDuro/Exchange/SettingsExport.hpp"
#include "VidoDuro/Support/JsonDecoder.hpp"

namespace vidoduro {
namespace {

using namespace exchangetest;

std::vector<std::string> keysOf(const std::vector<ExportedDisplay>& displays) {
  std::vector<std::string> out;
  for (const auto& d : displays) out.push_back(d.uuid);
  return out;
}

std::vector<std::string> namesOf(const json::Decoder& object) {
  std::vector<std::string> out;
  for (std::string_view k : object.keys()) out.emplace_back(k);
  return out;
}

// Two padded digits keep text order equal to number order for the seventy keys used here, d00 to
// d69.
std::string key(int n) { return fmt::format("d{:02}", n); }

// With the default arguments there is no container and no link, so paths stay as they are. Version
// "3.1" and variant "direct" are fixed for later checks.
SettingsExport makeFrom(const DockSettings& settings, std::vector<ExportedDisplay> displays = {},
                        const std::string& home = "/Users/me",
                        const std::optional<std::string>& container = std::nullopt,
                        const std::set<std::string>& links = {}) {
  return SettingsExport::make(settings, std::move(displays), home, container, links, "3.1",
                              "direct");
}

TEST(SettingsExportMaking, DisplaysFirstGivenThenReferencedPlaceholders) {
  struct Row {
    const char* name;
    int given;
    std::vector<std::string> referencedExtra;
    std::vector<std::string> expectedTail;  // after the kept given displays
    std::size_t expectedSize;
  };
  // An export holds at most 64 displays. Seventy given are cut to 64 and leave no room. Sixty
  // leave four places, which go to the smallest referenced keys in text order, k0 to k3, although
  // the docks name them in another order. In the last row d00 is already described, so k1 alone is
  // added and the size is 3.
  const Row rows[] = {
      {"seventy given: the first 64, nothing added", 70, {"k1", "k2"}, {}, 64},
      {"sixty given: the four smallest further keys",
       60,
       {"k9", "k3", "k7", "k1", "k5", "k0", "k8", "k2", "k6", "k4"},
       {"k0", "k1", "k2", "k3"},
       64},
      {"described keys are not repeated", 2, {"d00", "k1"}, {"k1"}, 3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    DockSettings settings = document();
    // Points the document's first dock at a given display, so that it does not add a placeholder
    // of its own.
    settings.docks.front().displayUUID = "d00";
    int id = 30;
    for (const auto& extra : row.referencedExtra) settings.docks.push_back(dock(id++, extra));
    // A placeholder takes its name from knownDisplays; k1 is the one key with an entry, so the
    // others must come out nameless.
    settings.knownDisplays["k1"] = "Studio";
    std::vector<ExportedDisplay> given;
    for (int i = 0; i < row.given; ++i) given.push_back(display(key(i), "Given"));

    const SettingsExport made = makeFrom(settings, given);
    // Stops here on a wrong size, because the loops below index by the expected number.
    ASSERT_EQ(made.displays.size(), row.expectedSize);
    const auto keys = keysOf(made.displays);
    for (int i = 0; i < std::min(row.given, 64); ++i) EXPECT_EQ(keys[i], key(i));
    const std::vector<std::string> tail(keys.begin() + std::min(row.given, 64), keys.end());
    EXPECT_EQ(tail, row.expectedTail);
    for (std::size_t i = std::min(row.given, 64); i < made.displays.size(); ++i) {
      const ExportedDisplay& placeholder = made.displays[i];
      EXPECT_EQ(placeholder.name, placeholder.uuid == "k1" ? "Studio" : "");
      // A placeholder knows nothing but key and perhaps name, so its flags are false and its
      // geometry is absent, not zero.
      EXPECT_FALSE(placeholder.builtIn || placeholder.main || placeholder.connected);
      EXPECT_FALSE(placeholder.x || placeholder.width);
    }
  }
}

TEST(SettingsExportMaking, PortableSettingsWithOnlyReferencedIcons) {
  const Icon used = icon(10);
  const Icon unused = icon(20);
  DockSettings settings = document();
  // Item 150 is what refers to the used icon. The other icon sits in the assets with no item
  // naming it, so make() must leave it out.
  settings.sharedTabs.tabs.front().layout.items.push_back(appWithIcon(150, used.id));
  // The bookmark and the four fields set below belong to this machine or its setup; each is given
  // a value first, so that finding it empty afterwards proves the removal.
  settings.sharedTabs.tabs.front().layout.items.front().bookmark = Bytes{1, 2, 3};
  settings.appIconAssets = {{used.id, used.text}, {unused.id, unused.text}};
  settings.didOnboard = true;
  settings.knownDisplays["display-1"] = "Built-in";
  settings.offerLoginAtFirstSetup = true;

  const SettingsExport made = makeFrom(settings, {display("display-1", "Built-in")});
  EXPECT_EQ(made.settings.appIconAssets,
            (std::map<std::string, std::string>{{used.id, used.text}}));
  EXPECT_FALSE(made.settings.sharedTabs.tabs.front().layout.items.front().bookmark);
  EXPECT_FALSE(made.settings.didOnboard);
  EXPECT_TRUE(made.settings.knownDisplays.empty());
  EXPECT_FALSE(made.settings.offerLoginAtFirstSetup);
  EXPECT_EQ(made.appVersion, "3.1");
  EXPECT_EQ(made.variant, "direct");
  EXPECT_FALSE(made.isBareSettingsFile);
  // Nothing was read from a text here, so the fields that describe reading keep their neutral
  // values.
  EXPECT_EQ(made.droppedItems, 0);
  EXPECT_EQ(made.sourceSchema, 5);
  EXPECT_TRUE(made.readIssues.empty());
}

TEST(SettingsExportMaking, ContainerPathsUnderALinkGoHome) {
  const std::string container = "/Users/me/Library/Containers/app/Data";
  struct Row {
    const char* name;
    std::string home;
    std::optional<std::string> container;
    std::string path;
    std::string expected;
  };
  // The container prefix is swapped for the home when the next piece is a link, here "Desktop":
  // container + "/Desktop/a.txt" becomes "/Users/me/Desktop/a.txt". The match must end at a piece
  // boundary, so container + "x" is another folder. A path with dot pieces is left alone, since it
  // could lead out of the linked folder. The home "/Users" is refused by cleanHome(), so there is
  // no place to move to and the path stays.
  const Row rows[] = {
      {"under a link", "/Users/me", container, container + "/Desktop/a.txt",
       "/Users/me/Desktop/a.txt"},
      {"the link itself", "/Users/me", container, container + "/Desktop", "/Users/me/Desktop"},
      {"repeated slashes after the container", "/Users/me", container,
       container + "//Desktop/a.txt", "/Users/me//Desktop/a.txt"},
      {"not a link", "/Users/me", container, container + "/Library/b", container + "/Library/b"},
      {"outside the container", "/Users/me", container, "/Users/me/Desktop/x",
       "/Users/me/Desktop/x"},
      {"a prefix of another folder", "/Users/me", container, container + "x/Desktop/a",
       container + "x/Desktop/a"},
      {"dot pieces stay", "/Users/me", container, container + "/Desktop/../../../../../etc",
       container + "/Desktop/../../../../../etc"},
      {"no container", "/Users/me", std::nullopt, container + "/Desktop/a.txt",
       container + "/Desktop/a.txt"},
      {"refused home", "/Users", container, container + "/Desktop/a.txt",
       container + "/Desktop/a.txt"},
      {"trailing slashes cleaned", "/Users/me/", container + "/", container + "/Desktop/a",
       "/Users/me/Desktop/a"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    DockSettings settings = document();
    // The same path goes into a shared tab and into a preset's openOnLoad list, because both
    // places must be rewritten.
    settings.sharedTabs.tabs.front().layout.items = {pathItem(150, DockItemKind::file, row.path)};
    DockPreset preset = tabtest::preset(1, 400);
    preset.openOnLoad = {pathItem(151, DockItemKind::folder, row.path)};
    settings.presets = {preset};
    const SettingsExport made = makeFrom(settings, {}, row.home, row.container, {"Desktop"});
    EXPECT_EQ(made.settings.sharedTabs.tabs.front().layout.items.front().path, row.expected);
    EXPECT_EQ(made.settings.presets.front().openOnLoad.front().path, row.expected);
    // Cleaning serves the path comparison; the trailing slash is still in the stored text and goes
    // when the export is read back.
    EXPECT_EQ(made.homeDirectory, row.home);  // stored as given
  }
}

TEST(SettingsExportWriting, TheDocumentsKeysAndForm) {
  DockSettings settings = document();
  settings.sharedTabs.tabs.front().layout.items.push_back(
      pathItem(150, DockItemKind::folder, "/Users/me/Documents"));
  // The first display has x, width and height but no y, and the second has no geometry, so the key
  // lists at the end can show that absent values are left out.
  const SettingsExport made =
      makeFrom(settings, {display("display-1", "Built-in", true, true, 0, 1512, 982),
                          ExportedDisplay{"display-2", "Side"}});
  const std::string bytes = made.encoded();

  EXPECT_NE(bytes.find("/Users/me/Documents"), std::string::npos);
  // Slashes are written plainly, not as "\/", and the line break shows that the text is spread
  // over lines.
  EXPECT_EQ(bytes.find("\\/"), std::string::npos);
  EXPECT_NE(bytes.find("\n"), std::string::npos);

  const json::Document parsed = json::Document::parse(bytes);
  const json::Decoder root = parsed.root();
  // The names are expected in alphabetical order, unlike those of ExportedDisplay::encode() in the
  // last test, where uuid comes first.
  EXPECT_EQ(namesOf(root), (std::vector<std::string>{"app", "displays", "format", "formatVersion",
                                                     "homeDirectory", "settings"}));
  EXPECT_EQ(root.required<std::string>("format"), "pelmora-export");
  const json::Decoder version = root.nested("formatVersion");
  // decode() would also accept 2.0, so reading the value is not enough to show that a plain
  // integer was written.
  EXPECT_EQ(version.kind(), json::Decoder::Kind::signedInteger);
  EXPECT_EQ(root.required<std::int64_t>("formatVersion"), 2);
  const json::Decoder app = root.nested("app");
  EXPECT_EQ(namesOf(app), (std::vector<std::string>{"variant", "version"}));
  EXPECT_EQ(root.required<std::string>("homeDirectory"), "/Users/me");

  const json::Decoder inner = root.nested("settings");
  // Runs over the exporter's own list, so a key added there is checked here too. The two keys
  // expected below rule out that the object is simply empty.
  for (std::string_view excluded : SettingsExport::excludedKeys) {
    SCOPED_TRACE(excluded);
    EXPECT_FALSE(inner.contains(excluded));
  }
  EXPECT_TRUE(inner.contains("docks"));
  EXPECT_TRUE(inner.contains("sharedTabs"));

  const json::Decoder displays = root.nested("displays");
  std::vector<std::vector<std::string>> written;
  displays.forEachElement([&](const json::Decoder& entry) { written.push_back(namesOf(entry)); });
  // A missing coordinate means a missing key, not a null: the first entry has no "y" and the
  // second has just the five fixed keys.
  EXPECT_EQ(written, (std::vector<std::vector<std::string>>{
                         {"builtIn", "connected", "height", "main", "name", "uuid", "width", "x"},
                         {"builtIn", "connected", "main", "name", "uuid"}}));
}

TEST(SettingsExportWriting, ReadingBackGivesTheWrittenValues) {
  // The width 1512.5 must survive the trip with its fraction, while 2000000 is there to be refused
  // on reading.
  SettingsExport made = makeFrom(document(),
                                 {display("display-1", "Built-in", true, true, 0, 1512.5, 982),
                                  display("display-9", "Far", false, false, 2000000)},
                                 "/Users/me/");
  // Set after making, 250 characters long; the trip through text keeps the first 200.
  made.variant = std::string(250, 'v');
  const SettingsExport read = SettingsExport::decode(made.encoded());
  EXPECT_FALSE(read.isBareSettingsFile);
  EXPECT_EQ(read.sourceSchema, 5);
  EXPECT_EQ(read.appVersion, "3.1");
  EXPECT_EQ(read.variant, std::string(200, 'v'));
  EXPECT_EQ(read.homeDirectory, "/Users/me");
  ASSERT_EQ(read.displays.size(), 2u);
  EXPECT_EQ(read.displays[0], made.displays[0]);
  EXPECT_EQ(read.displays[1].uuid, "display-9");
  EXPECT_FALSE(read.displays[1].x);  // beyond the accepted coordinates
  EXPECT_EQ(read.settings.docks, made.settings.docks);
  EXPECT_EQ(read.settings.sharedTabs, made.settings.sharedTabs);
}

TEST(SettingsExportWriting, IconFaultsPassOnUnchanged) {
  const Icon good = icon(10);
  struct Row {
    const char* name;
    std::map<std::string, std::string> assets;
    AppIconAssetError::Case expected;
  };
  // The first row refers to an icon that has no entry. The second stores the text of icon 11 under
  // the id of icon 10, so the id no longer fits the content.
  const Row rows[] = {
      {"referenced icon missing", {}, AppIconAssetError::Case::missingReference},
      {"text of another icon", {{good.id, icon(11).text}}, AppIconAssetError::Case::hashMismatch},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SettingsExport made = makeFrom(document());
    // Item and assets are changed on the made export, past make(), which itself filters the icons.
    made.settings.sharedTabs.tabs.front().layout.items.push_back(appWithIcon(150, good.id));
    made.settings.appIconAssets = row.assets;
    try {
      (void)made.encoded();
      ADD_FAILURE() << "written";
    } catch (const AppIconAssetError& error) {
      // The icon error arrives with its own type; encoded() does not turn it into an ImportError.
      EXPECT_EQ(error.kind, row.expected);
    }
  }
}

TEST(SettingsExportWriting, TooLargeOverTheLimit) {
  SettingsExport made = makeFrom(document());
  auto& items = made.settings.sharedTabs.tabs.front().layout.items;
  // Each path has 4001 characters, so 1100 of them make 4401100 bytes, more than the limit of
  // 4194304 before anything else is counted.
  for (int i = 0; i < 1100; ++i)
    items.push_back(pathItem(1000 + i, DockItemKind::file, "/" + std::string(4000, 'p')));
  try {
    (void)made.encoded();
    ADD_FAILURE() << "written";
  } catch (const SettingsExport::ImportError& error) {
    EXPECT_EQ(error.kind, SettingsExport::ImportError::Case::tooLarge);
  }
  // `items` refers into the same export, so shortening it and encoding again is enough. At most
  // 900 such paths remain, 3600900 bytes, which leaves over half a million for the rest.
  items.resize(900);
  EXPECT_LE(made.encoded().size(), 4194304u);
}

TEST(ExportedDisplayEncoding, FiveKeysAlwaysAndTheRestWhenPresent) {
  struct Row {
    const char* name;
    ExportedDisplay display;
    std::vector<std::string> keys;
  };
  // An empty name is still written. An x of 0.0 counts as present, because presence is decided by
  // the optional and not by its value.
  const Row rows[] = {
      {"no geometry", ExportedDisplay{"a", ""}, {"uuid", "name", "builtIn", "main", "connected"}},
      {"origin only",
       ExportedDisplay{"a", "n", true, false, true, 0.0, -5.5},
       {"uuid", "name", "builtIn", "main", "connected", "x", "y"}},
      {"size only",
       ExportedDisplay{"a", "n", false, false, false, {}, {}, 10.0, 20.0},
       {"uuid", "name", "builtIn", "main", "connected", "width", "height"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const json::Value value = row.display.encode();
    std::vector<std::string> keys;
    for (const auto& member : value.asObject()) keys.push_back(member.first);
    EXPECT_EQ(keys, row.keys);
    // Reading the written text back must give an equal display, so keys left out have to return as
    // empty optionals.
    const json::Document parsed = json::Document::parse(json::write(value));
    EXPECT_EQ(ExportedDisplay::decode(parsed.root()), row.display);
  }
}

}  // namespace
}  // namespace vidoduro
