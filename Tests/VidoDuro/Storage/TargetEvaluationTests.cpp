/*
 * Checks how the bytes of a settings file are turned into an outcome, and what is reported when
 * the bytes cannot be had at all. The first test hands bytes straight to `evaluateTarget`, so no
 * file is created; the second puts unreadable names on disk and goes through `readPresentTarget`.
 * Both compare whole outcomes, message text included.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "VidoDuro/Storage/SettingsStore.hpp"
#include "VidoDuro/Storage/StorageTestFolder.hpp"
#include "VidoDuro/Storage/TargetEvaluation.hpp"

namespace vidoduro {
namespace {

using Outcome = SettingsRead::Outcome;
using storagetest::Folder;

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Relies on the encoder's exact spacing around the colon and on it writing version 5. If either
// changes, the text comes back unaltered and the cases for 7, 3 and 4 fail, because they are then
// judged as the current version.
std::string withVersion(std::string text, int version) {
  const std::string key = "\"schemaVersion\" : 5";
  const auto at = text.find(key);
  if (at != std::string::npos)
    text.replace(at, key.size(), "\"schemaVersion\" : " + std::to_string(version));
  return text;
}

TEST(TargetEvaluation, HeadersAndDocumentsGiveTheirOutcomes) {
  Folder folder;
  const SettingsLocation location{folder.url("s.tabs-v4.json"), folder.url("s.tabs-v4.json"),
                                  std::nullopt, std::nullopt};
  const std::string p = folder / "s.tabs-v4.json";
  const std::string current = SettingsStore::encode(DockSettings());
  // `schema` is expected even where `settings` is false: versions 7 and 3 are reported although
  // their documents are not decoded into settings.
  struct Case {
    std::string bytes;
    Outcome outcome;
    bool settings;
    std::optional<std::int64_t> schema;
  };
  const std::vector<Case> cases = {
      {"no json",
       Outcome::recoveryRequired("The settings file " + p +
                                 " is not a settings document (not JSON). It stays as it is."),
       false, std::nullopt},
      {"{}",
       Outcome::recoveryRequired(
           "The settings file " + p +
           " has no Pelmora tabs header. It stays as it is and is not migrated."),
       false, std::nullopt},
      {withVersion(current, 7), Outcome::unsupportedSchema(7), false, 7},
      {withVersion(current, 3),
       Outcome::recoveryRequired("The settings file " + p +
                                 " names tabs schema 3, which no version wrote."),
       false, 3},
      {current, Outcome::ready(), true, 5},
      {withVersion(current, 4), Outcome::upgradePending(), true, 4},
  };
  // The numbers are arbitrary; the same binding has to come back with each outcome.
  const SettingsTargetBinding binding{folder.url("s.tabs-v4.json"), 7, 9};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 40));
    const SettingsRead read =
        SettingsReader::evaluateTarget(bytesOf(c.bytes), location, "General", binding);
    EXPECT_EQ(read.outcome, c.outcome);
    EXPECT_EQ(read.settings.has_value(), c.settings);
    EXPECT_EQ(read.sourceSchema, c.schema);
    // The input bytes are kept for failed outcomes too, so a caller still has what was judged.
    EXPECT_EQ(read.effectiveBytes, bytesOf(c.bytes));
    EXPECT_EQ(read.targetBinding, binding);
    EXPECT_FALSE(read.legacyBytes);
  }
}

TEST(TargetEvaluation, AFileThatCannotBeReadNamesTheCause) {
  Folder folder;
  std::filesystem::create_directory(folder / "dir.json");
  // The link's target is never created, so following it gives the system's "No such file or
  // directory".
  std::filesystem::create_symlink("nowhere", folder / "dangling.json");
  const std::pair<std::string, std::string> cases[] = {
      {"dir.json", "not a regular file, or larger than 4194304 bytes"},
      {"dangling.json", "No such file or directory"},
  };
  for (const auto& [name, cause] : cases) {
    SCOPED_TRACE(name);
    const SettingsLocation location{folder.url(name), folder.url(name), std::nullopt, std::nullopt};
    const SettingsRead read = SettingsReader::readPresentTarget(location, "General");
    // `/` binds tighter than `+`, so the path is joined before the message is put together.
    EXPECT_EQ(read.outcome, Outcome::recoveryRequired("The settings file " + folder / name +
                                                      " cannot be read (" + cause + ")."));
    // With nothing read there are no bytes and no binding, unlike a document that was read and
    // then refused.
    EXPECT_FALSE(read.effectiveBytes);
    EXPECT_FALSE(read.targetBinding);
  }
}

}  // namespace
}  // namespace vidoduro
