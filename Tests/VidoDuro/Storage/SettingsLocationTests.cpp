/*
 * Checks how a request for settings is turned into a SettingsLocation: the URL as requested, the
 * effective tabs file and, where there is one, the older source with its links resolved. Default
 * requests derive both names from a support folder, while explicit files are also judged by their
 * content and by whether a sibling exists. The last two tests cover the probes for the schema name
 * and for a file's presence.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "VidoDuro/Storage/SettingsLocation.hpp"
#include "VidoDuro/Storage/SettingsReadError.hpp"
#include "VidoDuro/Storage/StorageTestFolder.hpp"

namespace vidoduro {
namespace {

using storagetest::Folder;

URL fileURL(const std::string& path) { return FileURL::fromPath(path); }

// A final lower-case .json is replaced by .tabs-v4.json, and any other name has the suffix
// appended. The bare name .json counts as having no extension, and a name that is already a tabs
// name is extended once more.
TEST(SettingsLocation, SiblingNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"settings.json", "settings.tabs-v4.json"},
      {"notes", "notes.tabs-v4.json"},
      {".json", ".json.tabs-v4.json"},
      {"settings.tabs-v4.json", "settings.tabs-v4.tabs-v4.json"},
      {"a b.JSON", "a b.JSON.tabs-v4.json"},
  };
  for (const auto& [name, sibling] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(SettingsLocation::siblingURL(fileURL("/x/y/" + name)), fileURL("/x/y/" + sibling));
  }
}

TEST(SettingsLocation, DefaultRequestNamesTheSettingsFolderWithoutTouchingIt) {
  // The folder need not exist. The escaped space and the trailing ./ check that the path is
  // decoded and normalised before the names are added.
  const URL support = *URL::parse("file:///Users/u/Library/Application%20Support/./");
  const auto location = SettingsLocation::bind(SettingsLocation::Request::byDefault(support));
  const std::string folder = "/Users/u/Library/Application Support/Pelmora/";
  EXPECT_EQ(location.requestedURL, fileURL(folder + "settings.tabs-v4.json"));
  EXPECT_EQ(location.effectiveURL, location.requestedURL);
  EXPECT_EQ(location.legacySourceURL, fileURL(folder + "settings.json"));
  EXPECT_EQ(location.resolvedLegacySourceURL, location.legacySourceURL);
  EXPECT_EQ(FileURL::path(location.effectiveURL), folder + "settings.tabs-v4.json");
}

TEST(SettingsLocation, DefaultRequestFollowsTheOlderFilesLinks) {
  Folder folder;
  Folder::write(folder / "elsewhere/old.json", "{}");
  std::filesystem::create_directories(folder / "Pelmora");
  std::filesystem::create_symlink(folder / "elsewhere/old.json", folder / "Pelmora/settings.json");
  const auto location =
      SettingsLocation::bind(SettingsLocation::Request::byDefault(folder.folderURL()));
  // The link's own path is kept beside the resolved one, so both the name the user sees and the
  // file that holds the data are known.
  EXPECT_EQ(location.legacySourceURL, folder.url("Pelmora/settings.json"));
  EXPECT_EQ(location.resolvedLegacySourceURL, folder.url("elsewhere/old.json"));
}

TEST(SettingsLocation, UrlsThatCannotNameAFileAreUnclassified) {
  Folder folder;
  std::filesystem::create_directory(folder / "dir");
  // The first five fail by their form: a web address, no path, a trailing slash, the root, and a
  // path ending in two dots. The last looks like a file name but is an existing directory, which
  // only the disk can tell.
  const URL cases[] = {
      *URL::parse("https://example.com/settings.json"),
      *URL::parse("file://"),
      *URL::parse("file:///tmp/folder/"),
      *URL::parse("file:///"),
      *URL::parse("file:///tmp/.."),
      folder.url("dir"),
  };
  for (const URL& url : cases) {
    SCOPED_TRACE(url.absoluteString());
    try {
      SettingsLocation::bind(SettingsLocation::Request::explicitFile(url));
      ADD_FAILURE() << "bound";
    } catch (const SettingsReadError& error) {
      EXPECT_EQ(error, SettingsReadError::unclassifiedFile(url));
      // The sentence starts with the path alone, while the error itself compares by the whole URL.
      EXPECT_EQ(std::string(error.what()), FileURL::path(url) + " cannot name a settings file.");
    }
  }
}

// Content is considered before the name: a tabs document is its own effective file whatever it is
// called. Otherwise a tabs name binds to itself unless its sibling exists, and any other name
// becomes the older source of its sibling. For x.tabs-v4.json holding an older document, the
// presence of x.tabs-v4.tabs-v4.json therefore moves the effective file there.
TEST(SettingsLocation, ExplicitFilesBindByContentAndName) {
  // Carries the schema name but no schemaVersion, which is enough here because binding looks at
  // the name only.
  const std::string tabs = R"({"schema":"pelmora-tabs","version":5})";
  const std::string older = R"({"version":2})";
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;  // name, content
    std::string chosen;
    std::string effective;
    // Empty when the chosen file is itself the effective one, so that there is nothing to migrate
    // from.
    std::optional<std::string> legacy;
  };
  const std::vector<Case> cases = {
      {"a tabs document of any name is its own effective file",
       {{"prefs.json", tabs}},
       "prefs.json",
       "prefs.json",
       std::nullopt},
      {"a missing older file binds to its sibling",
       {},
       "prefs.json",
       "prefs.tabs-v4.json",
       "prefs.json"},
      {"an older document binds to its sibling",
       {{"prefs.json", older}},
       "prefs.json",
       "prefs.tabs-v4.json",
       "prefs.json"},
      {"a missing tabs name binds to itself", {}, "x.tabs-v4.json", "x.tabs-v4.json", std::nullopt},
      {"a tabs name holding an older document binds to itself",
       {{"x.tabs-v4.json", older}},
       "x.tabs-v4.json",
       "x.tabs-v4.json",
       std::nullopt},
      {"... unless its sibling exists",
       {{"x.tabs-v4.json", older}, {"x.tabs-v4.tabs-v4.json", tabs}},
       "x.tabs-v4.json",
       "x.tabs-v4.tabs-v4.json",
       "x.tabs-v4.json"},
      {"an unreadable file is no tabs document",
       {{"prefs.json", "not json"}},
       "prefs.json",
       "prefs.tabs-v4.json",
       "prefs.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case, since a file left by an earlier one could count as a sibling.
    Folder folder;
    for (const auto& [name, content] : c.files) Folder::write(folder / name, content);
    // The extra /./ makes the URL differ from its normalised form. It has to survive in
    // requestedURL and be gone from effectiveURL.
    const URL chosen =
        *URL::parse("file://" + FileURL::fromPath(folder.path()).path + "/./" + c.chosen);
    const auto location = SettingsLocation::bind(SettingsLocation::Request::explicitFile(chosen));
    EXPECT_EQ(location.requestedURL, chosen);  // as the caller wrote it
    EXPECT_EQ(location.effectiveURL, folder.url(c.effective));
    if (c.legacy) {
      EXPECT_EQ(location.legacySourceURL, folder.url(*c.legacy));
      // No links are involved here, so the resolved source equals the plain one.
      EXPECT_EQ(location.resolvedLegacySourceURL, folder.url(*c.legacy));
    } else {
      EXPECT_FALSE(location.legacySourceURL);
      EXPECT_FALSE(location.resolvedLegacySourceURL);
    }
  }
}

// The name must be text at the top level of an object; one inside an array does not count. Input
// that cannot be parsed gives false, not an exception.
TEST(SettingsLocation, TabsSchemaNameTest) {
  const std::pair<std::string, bool> cases[] = {
      {R"({"schema":"pelmora-tabs"})", true},
      {R"({"schema":"other"})", false},
      {R"({"schema":5})", false},
      {R"([{"schema":"pelmora-tabs"}])", false},
      {"{", false},
      {"", false},
      {R"({"version":5})", false},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(SettingsReader::hasTabsSchemaName(std::span<const std::uint8_t>(
                  reinterpret_cast<const std::uint8_t*>(text.data()), text.size())),
              expected);
  }
}

// Only a lookup that proves there is nothing, through a missing entry or a file used as a folder,
// counts as absent. Any other error counts as present, so that an entry that cannot be examined is
// not taken for a free place.
TEST(SettingsLocation, PresenceCountsDanglingLinksAndUnexaminableEntries) {
  Folder folder;
  Folder::write(folder / "file", "");
  std::filesystem::create_symlink("nowhere", folder / "dangling");
  EXPECT_TRUE(SettingsReader::fileIsPresent(folder.url("file")));
  EXPECT_TRUE(SettingsReader::fileIsPresent(folder.url("dangling")));
  EXPECT_FALSE(SettingsReader::fileIsPresent(folder.url("missing")));
  EXPECT_FALSE(SettingsReader::fileIsPresent(folder.url("file/below")));  // ENOTDIR
  // A name of 300 characters exceeds the usual limit of 255, so the lookup fails without saying
  // whether the file exists.
  EXPECT_TRUE(SettingsReader::fileIsPresent(
      fileURL(folder.path() + "/" + std::string(300, 'n'))));  // ENAMETOOLONG
}

}  // namespace
}  // namespace vidoduro
