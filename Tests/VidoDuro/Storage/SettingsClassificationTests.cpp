/*
 * Runs the settings reader over file contents and checks the outcome, its exact sentence and which
 * bytes come back. The file tests bind a SettingsLocation in a test folder, write the effective
 * file, the older one, both or neither, and call SettingsReader::read. The last three tests pass
 * bytes to SettingsReader::decode, where the URL supplies only names. Both paths end in a
 * SettingsRead, whose outcome, settings and byte fields are compared separately, because settings
 * can be present beside an outcome that asks for recovery.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "StorageTestFolder.hpp"
#include "VidoDuro/Settings/SettingsTestSupport.hpp"
#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Storage/SettingsReading.hpp"
#include "VidoDuro/Support/FaultInjectingSystemCalls.hpp"

namespace vidoduro {
namespace {

using storagetest::Folder;
using Outcome = SettingsRead::Outcome;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A tabs document whose shared tab holds one tile of a kind this version does not know: the
// lenient list drops it and the rest reads.
std::string withUnreadableTile(int version = 5) {
  // The searched text is 9 characters long, so at + 9 is the place just after the opening bracket.
  // The inserted tile ends in a comma and therefore needs a tile behind it for the JSON to stay
  // valid.
  std::string text = settingstest::tabsDocument("", version);
  const auto at = text.find("\"items\":[");
  text.insert(at + 9, R"({"id":"00000000-0000-4000-8000-000000000999","kind":"hologram"},)");
  return text;
}

// Has a version but no schema name. The same bytes are refused in the effective file and accepted
// for migration in the older one.
std::string legacyDocument() { return R"({"version":2,"docks":[]})"; }

SettingsLocation locationIn(const Folder& folder) {
  return SettingsLocation::bind(
      SettingsLocation::Request::byDefault(FileURL::fromPath(folder.path(), true)));
}

// Each row overwrites the same file and reads it afresh, so no row depends on the one before it.
// The whole sentence is compared, which means a changed wording in the reader fails here.
TEST(SettingsClassification, EveryOutcomeAndSentenceOfTheEffectiveFile) {
  Folder folder;
  const auto location = locationIn(folder);
  const std::string file = FileURL::path(location.effectiveURL);
  const std::string p = "The settings file " + file;
  struct Row {
    const char* name;
    std::string bytes;
    Outcome outcome;
    bool hasSettings;
  };
  // Schema numbers split four ways: 5 is ready, 4 is readable but waits for an upgrade, 3 is
  // refused as never written, and 7 is reported as unsupported with its number. A schemaVersion
  // without a schema name is an unusable header, while a document with neither has no header. The
  // unreadable tile is the one recovery row that still yields settings, because only the single
  // bad entry is dropped.
  const Row rows[] = {
      {"not JSON", "plain text",
       Outcome::recoveryRequired(p + " is not a settings document (not JSON). It stays as it is."),
       false},
      {"no object", "[]",
       Outcome::recoveryRequired(
           p + " is not a settings document (not a JSON object). It stays as it is."),
       false},
      {"unusable header", R"({"schemaVersion":5})",
       Outcome::recoveryRequired(
           p + " has an unusable tabs header: the schema name is missing or not text."),
       false},
      {"no header", legacyDocument(),
       Outcome::recoveryRequired(
           p + " has no Pelmora tabs header. It stays as it is and is not migrated."),
       false},
      {"other schema", R"({"schema":"other","schemaVersion":5})",
       Outcome::recoveryRequired(
           p + " has no Pelmora tabs header. It stays as it is and is not migrated."),
       false},
      {"newer schema", settingstest::tabsDocument("", 7), Outcome::unsupportedSchema(7), false},
      {"schema no version wrote", settingstest::tabsDocument("", 3),
       Outcome::recoveryRequired(p + " names tabs schema 3, which no version wrote."), false},
      {"unreadable tile", withUnreadableTile(),
       Outcome::recoveryRequired(
           p +
           " holds 1 entries this version cannot read. It stays read-only until it is recovered."),
       true},
      {"schema 4", settingstest::tabsDocument("", 4), Outcome::upgradePending(), true},
      {"schema 5", settingstest::tabsDocument("", 5), Outcome::ready(), true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Folder::write(file, row.bytes);
    const SettingsRead read = SettingsReader::read(location, "General");
    EXPECT_EQ(read.outcome, row.outcome);
    EXPECT_EQ(read.settings.has_value(), row.hasSettings);
    // The raw bytes come back even for content that was refused, so a caller still has the
    // original text.
    EXPECT_EQ(read.effectiveBytes, bytesOf(row.bytes));
    EXPECT_FALSE(read.legacyBytes);
    ASSERT_TRUE(read.targetBinding);
    EXPECT_EQ(FileURL::path(read.targetBinding->resolvedURL), file);
    // Reading changes no file.
    EXPECT_EQ(Folder::read(file), row.bytes);
    // Lists only the top level, where Pelmora was made by the write above; the comparison before
    // it covers the file's content.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"Pelmora"});
  }
}

TEST(SettingsClassification, DamagedAndUnreadableEffectiveFiles) {
  Folder folder;
  const auto location = locationIn(folder);
  const std::string file = FileURL::path(location.effectiveURL);
  const std::string p = "The settings file " + file;

  // The header is right but the rest of the document is absent, so this passes the header checks
  // and fails later, as damage. Only the start and the final full stop of the sentence are pinned,
  // since the middle carries the detail of the decoding error.
  Folder::write(file, R"({"schema":"pelmora-tabs","schemaVersion":5})");
  auto read = SettingsReader::read(location, "General");
  const auto* damaged = std::get_if<Outcome::RecoveryRequired>(&read.outcome.value);
  ASSERT_TRUE(damaged);
  EXPECT_EQ(damaged->reason.rfind(p + " is damaged: ", 0), 0u) << damaged->reason;
  EXPECT_EQ(damaged->reason.back(), '.');
  EXPECT_FALSE(read.settings);
  EXPECT_TRUE(read.audit.empty());

  // A directory under the file's name stands for anything that is not a regular file. Nothing can
  // be read from it, so neither bytes nor a target binding are returned, unlike the damaged file
  // above, which was read.
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  read = SettingsReader::read(location, "General");
  EXPECT_EQ(read.outcome,
            Outcome::recoveryRequired(
                p + " cannot be read (not a regular file, or larger than 4194304 bytes)."));
  EXPECT_FALSE(read.effectiveBytes);
  EXPECT_FALSE(read.targetBinding);
}

TEST(SettingsClassification, ADamagedEffectiveFileIsReportedAndTheOlderFileNeverRead) {
  Folder folder;
  const auto location = locationIn(folder);
  // The older file is one that could be migrated. Falling back to it would hide the damage and
  // bring back outdated settings.
  Folder::write(FileURL::path(location.effectiveURL), "{broken");
  Folder::write(FileURL::path(*location.legacySourceURL), legacyDocument());

  FaultInjectingSystemCalls calls;
  bool olderOpened = false;
  // The callback sets a flag when the older file is opened. The effective file is named
  // settings.tabs-v4.json, so its own open does not match this path.
  calls.add(FaultInjectingSystemCalls::Fault::before(SystemCall::open, 0, [&] {
              olderOpened = true;
            }).onPath("/settings.json"));
  // Installed after both files are written, so that only opens made by the read can set the flag.
  ScopedSystemCalls installed(calls);
  const auto read = SettingsReader::read(location, "General");
  EXPECT_TRUE(read.outcome.is<Outcome::RecoveryRequired>());
  EXPECT_FALSE(olderOpened);
  EXPECT_FALSE(read.legacyBytes);
}

// With no effective file the reader turns to the older source, and its refusals then say that
// nothing was migrated. A tabs document is refused here although it would be ready in the
// effective place.
TEST(SettingsClassification, EveryOutcomeAndSentenceOfTheOlderSource) {
  Folder folder;
  const auto location = locationIn(folder);
  const std::string older = FileURL::path(*location.legacySourceURL);
  const std::string p = "The older settings file " + older;
  struct Row {
    const char* name;
    std::string bytes;
    Outcome outcome;
    bool hasSettings;
  };
  const Row rows[] = {
      {"not JSON", "plain",
       Outcome::recoveryRequired(p +
                                 " is not a settings document (not JSON); nothing was migrated."),
       false},
      {"tabs document", settingstest::tabsDocument(),
       Outcome::recoveryRequired(
           p + " does not hold settings of version 3 or older; it is not migrated."),
       false},
      {"unusable header", R"({"sharedTabs":{}})",
       Outcome::recoveryRequired(
           p + " does not hold settings of version 3 or older; it is not migrated."),
       false},
      {"other schema", R"({"schema":"x"})",
       Outcome::recoveryRequired(
           p + " does not hold settings of version 3 or older; it is not migrated."),
       false},
      {"older document", legacyDocument(), Outcome::migrationPending(), true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Folder::write(older, row.bytes);
    const SettingsRead read = SettingsReader::read(location, "General");
    EXPECT_EQ(read.outcome, row.outcome);
    EXPECT_EQ(read.settings.has_value(), row.hasSettings);
    // The bytes arrive as legacyBytes and the effective fields stay empty, which tells the caller
    // which of the two files was read.
    EXPECT_EQ(read.legacyBytes, bytesOf(row.bytes));
    EXPECT_FALSE(read.effectiveBytes);
    EXPECT_FALSE(read.targetBinding);
    // Reading only announces a migration and does not perform it. A target created here would also
    // take precedence over the older file in the next row.
    EXPECT_FALSE(Folder::exists(FileURL::path(location.effectiveURL)));
  }
  Folder::write(older, legacyDocument());
  const auto migrated = SettingsReader::read(location, "General");
  // The number comes from the "version" field of the older document.
  EXPECT_EQ(migrated.sourceSchema, 2);

  std::filesystem::remove(older);
  std::filesystem::create_directory(older);
  EXPECT_EQ(SettingsReader::read(location, "General").outcome,
            Outcome::recoveryRequired(p + " cannot be read (not a regular file, or larger than "
                                          "4194304 bytes); nothing was migrated."));
}

TEST(SettingsClassification, NoFilesGiveANewDocumentWithTheCleanedTabName) {
  Folder folder;
  const auto location = locationIn(folder);
  struct Row {
    std::string given, expected;
  };
  // A name is cut to 200 characters, so 300 become 200, and control characters are removed rather
  // than replaced: A, tab, B, 0x01 gives AB.
  const Row rows[] = {
      {"Mine", "Mine"}, {std::string(300, 'a'), std::string(200, 'a')}, {"A\tB\x01", "AB"}};
  for (const auto& row : rows) {
    const auto read = SettingsReader::read(location, row.given);
    EXPECT_EQ(read.outcome, Outcome::missing());
    // A missing file is no failure: a complete new document is returned, with no source schema
    // because nothing was decoded.
    ASSERT_TRUE(read.settings);
    EXPECT_EQ(read.settings->sharedTabs.tabs.front().name, row.expected);
    EXPECT_FALSE(read.effectiveBytes);
    EXPECT_FALSE(read.sourceSchema);
  }
  EXPECT_TRUE(folder.entries().empty());
}

// The given URL becomes the older source and its sibling the effective file: backup.json leads to
// backup.tabs-v4.json. No target binding results, since no file was opened to take the bytes from.
TEST(SettingsClassification, HandedInBytes) {
  const URL backup = FileURL::fromPath("/x/backup.json");
  const auto tabs =
      SettingsReader::decode(bytesOf(settingstest::tabsDocument()), backup, "General");
  EXPECT_EQ(tabs.outcome, Outcome::ready());
  EXPECT_EQ(FileURL::path(tabs.location.effectiveURL), "/x/backup.tabs-v4.json");
  EXPECT_EQ(tabs.location.legacySourceURL, backup);
  EXPECT_FALSE(tabs.targetBinding);

  const auto damaged =
      SettingsReader::decode(bytesOf(settingstest::tabsDocument("", 3)), backup, "General");
  // The sentence names the derived effective file, not the URL that was passed in.
  EXPECT_EQ(
      damaged.outcome,
      Outcome::recoveryRequired(
          "The settings file /x/backup.tabs-v4.json names tabs schema 3, which no version wrote."));

  const auto older = SettingsReader::decode(bytesOf(legacyDocument()), backup, "General");
  EXPECT_EQ(older.outcome, Outcome::migrationPending());
  EXPECT_EQ(older.legacyBytes, bytesOf(legacyDocument()));

  // A name that already ends in .tabs-v4.json is its own effective file and gets no second suffix.
  const auto named = SettingsReader::decode(bytesOf(settingstest::tabsDocument()),
                                            FileURL::fromPath("/x/a.tabs-v4.json"), "General");
  EXPECT_EQ(FileURL::path(named.location.effectiveURL), "/x/a.tabs-v4.json");
}

TEST(SettingsClassification, HandedInBytesAtAndAboveTheLimit) {
  const URL source = FileURL::fromPath("/x/settings.tabs-v4.json");
  std::string text = settingstest::tabsDocument();
  // Trailing spaces are legal after a JSON document, so the text grows to exactly 4194304 bytes
  // without changing its meaning. One more space then crosses the limit, which shows that the
  // limit itself is still accepted.
  text.append(4194304 - text.size(), ' ');
  EXPECT_EQ(SettingsReader::decode(bytesOf(text), source, "General").outcome, Outcome::ready());
  text.push_back(' ');
  const auto refused = SettingsReader::decode(bytesOf(text), source, "General");
  EXPECT_EQ(refused.outcome,
            Outcome::recoveryRequired("The settings are larger than 4194304 bytes."));
  // The refused bytes are handed back uncut, and no schema is reported for them.
  EXPECT_EQ(refused.legacyBytes->size(), 4194305u);
  EXPECT_FALSE(refused.sourceSchema);
}

TEST(SettingsClassification, AnyBytesGetAnOutcome) {
  const URL source = FileURL::fromPath("/x/settings.json");
  // In order: no bytes, bytes that are not UTF-8, nesting deep enough to exhaust a recursive
  // parser's stack, a number beyond the range of a double, and a list field holding text. Each has
  // to end as an outcome, not as a crash or an escaping exception.
  const std::string inputs[] = {"", "\xff\xfe", std::string(100000, '['),
                                R"({"schema":"pelmora-tabs","schemaVersion":1e400})",
                                R"({"schema":"pelmora-tabs","schemaVersion":5,"docks":"x"})"};
  for (const auto& input : inputs) {
    const auto read = SettingsReader::decode(bytesOf(input), source, "General");
    // Cut to 40 characters because one input is 100000 characters long.
    EXPECT_TRUE(read.outcome.is<Outcome::RecoveryRequired>()) << input.substr(0, 40);
    EXPECT_FALSE(read.settings);
  }
}

}  // namespace
}  // namespace vidoduro
