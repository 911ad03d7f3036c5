/*
 * Drives the settings command line tool in process, through run(), and checks its exit status, its
 * two output streams and what it leaves on disk. Tests work in a folder of their own, filled from
 * the shipped fixtures or with text written on the spot, so they can damage files freely.
 * Snapshots taken before and after a command prove that inspecting, verifying, dry runs and
 * refusals change nothing. Across the tests, status 0 stands for success, 1 for a problem found in
 * the data or a refusal, and 2 for a bad command line or path. The last test ties the shipped
 * backups to the library's own writer.
 */
#include <fmt/core.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "SettingsInspector/SettingsTool.hpp"
#include "VidoDuro/Storage/ConfigurationBackups.hpp"
#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Storage/StorageTestFolder.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {
namespace {

using storagetest::Folder;
namespace fs = std::filesystem;

// VD_FIXTURES_DIR has to be defined by the build as a string literal. Tests copy from this folder
// and do not write into it.
const std::string fixtures = std::string(VD_FIXTURES_DIR) + "/settings-inspector";

struct ToolRun {
  // Starts at -1, which none of the tests expects, so a status that was never filled in cannot
  // pass for a real one.
  int status = -1;
  std::string out;
  std::string err;
};

// Calls the tool as a shell would, with the program name as the first argument, but with string
// streams in place of the standard ones. That lets a test check that a message went to the right
// stream.
ToolRun run(std::vector<std::string> args) {
  args.insert(args.begin(), "vidoduro-settings");
  // The pointers refer to the strings in args, so they are collected only after the program name
  // has been inserted; a later change to args could leave them dangling.
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out;
  std::ostringstream err;
  ToolRun result;
  result.status = tools::runSettingsTool(static_cast<int>(argv.size()), argv.data(), out, err);
  result.out = out.str();
  result.err = err.str();
  return result;
}

// Everything below a folder, name by name: mode and content (a link's target), so a dry run can be
// proved to change nothing.
std::map<std::string, std::string> snapshotOf(const std::string& root) {
  // A map is sorted by name, so two snapshots compare equal whatever order the file system lists
  // its entries in.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    // Links are tested first because is_regular_file follows them: a link to a file would
    // otherwise be recorded as that file's content.
    if (entry.is_symlink())
      files[name] = "link " + fs::read_symlink(entry.path()).string();
    else if (entry.is_regular_file())
      files[name] = std::to_string(Folder::mode(entry.path())) + " " + Folder::read(entry.path());
    else
      files[name] = "folder " + std::to_string(Folder::mode(entry.path()));
  }
  return files;
}

// A private copy of the shipped application folder, with the modes git does not keep.
std::string copyApplication(const Folder& folder, bool withSettings = true) {
  const std::string app = folder / "application";
  // The recursive option is needed to bring the configuration-backups folder along; without it
  // only the files at the top level would be copied.
  fs::copy(fixtures + "/application", app, fs::copy_options::recursive);
  ::chmod((app + "/configuration-backups").c_str(), 0700);
  // The tool rejects backups with other modes than 0600, and a fresh checkout may well have 0644,
  // so without this the tests of valid backups would fail.
  for (const auto& entry : fs::directory_iterator(app + "/configuration-backups"))
    ::chmod(entry.path().c_str(), 0600);
  ::chmod((app + "/settings.tabs-v4.json").c_str(), 0600);
  // Leaves the backups without a settings file beside them, for the test that restores into a
  // missing file.
  if (!withSettings) fs::remove(app + "/settings.tabs-v4.json");
  return app;
}

// Puts the older settings file alone into the folder, with no migrated file next to it, so the
// tool sees a migration still to be done.
std::string copyOlder(const Folder& folder) {
  const std::string file = folder / "settings.json";
  fs::copy_file(fixtures + "/older/settings.json", file);
  ::chmod(file.c_str(), 0600);
  return file;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string slot(const std::string& app, int n) {
  return app + "/configuration-backups/backup-" + std::to_string(n) + ".json";
}

// ---- inspect

TEST(SettingsToolInspect, TellsEachOutcomeAndNeverChangesTheFile) {
  struct Case {
    std::string name;
    std::string file;  // written into a fresh folder; empty: the shipped older file
    std::string text;
    int status;
    std::vector<std::string> lines;
  };
  const std::string tabs = Folder::read(fixtures + "/application/settings.tabs-v4.json");
  std::string newer = tabs;
  // The 19 characters replaced are the whole of the text searched for. If the fixture's spacing or
  // schema number changes, find() gives npos and replace() throws, so the case cannot quietly run
  // on unchanged text.
  newer.replace(newer.find("\"schemaVersion\" : 5"), 19, "\"schemaVersion\" : 99");
  std::string overLimit =
      R"({"version":3,"displays":{"main":{"uuid":"D1"}},"sharedLayout":{"items":[)";
  // Writes 301 entries, one more than the 300 that fit. The comma is left out only before the
  // first, and the doubled braces are fmt's way of writing a single one.
  for (int i = 0; i < 301; ++i)
    overLimit +=
        fmt::format(R"({}{{"kind":"app","path":"/Applications/A{}.app"}})", i ? "," : "", i);
  overLimit += "]}}";
  // Only the "ready" outcome gives status 0. The lines are looked for as parts of the output, so
  // "reason: " on its own asks merely that a reason is printed. The two sharedLayout lines of the
  // older file show the difference between an entry that is left out, counted as 1 tile, and one
  // that is repaired, counted as 0.
  const std::vector<Case> cases = {
      {"over a limit",
       "settings.json",
       overLimit,
       1,
       {"outcome: recoveryRequired", "reason: The older settings file ",
        "capacity:\n  sharedLayout.items: holds 301 entries; at most 300 fit", "docks: 1"}},
      {"older",
       "",
       "",
       1,
       {"outcome: migrationPending", "source schema: 3", "dropped: 1",
        "  sharedLayout.items[3]: an entry this version cannot read is left out (1 tiles)",
        "  sharedLayout.items[1].id: missing ID supplied deterministically (0 tiles)",
        "capacity: none", "docks: 2"}},
      {"current",
       "settings.tabs-v4.json",
       tabs,
       0,
       {"outcome: ready", "source schema: 5", "dropped: 0", "audit: none", "docks: 2"}},
      {"damaged",
       "settings.tabs-v4.json",
       "{\"schema\":\"pelmora-tabs\",",
       1,
       {"outcome: recoveryRequired", "reason: ", "source schema: none"}},
      {"newer",
       "settings.tabs-v4.json",
       newer,
       1,
       {"outcome: unsupportedSchema", "reason: The settings use tabs schema 99"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    const std::string file = c.file.empty() ? copyOlder(folder) : folder / c.file;
    if (!c.file.empty()) Folder::write(file, c.text);
    // Taken after the file has been written, so the comparison at the end shows only what the tool
    // did.
    const auto before = snapshotOf(folder.path());
    const ToolRun r = run({"inspect", file});
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // Even a damaged or too new file is a finding, reported on standard output; standard error
    // stays empty.
    EXPECT_EQ(r.err, "");
    for (const std::string& line : c.lines)
      EXPECT_TRUE(contains(r.out, line)) << line << "\n" << r.out;
    // Nothing could be read from the damaged file, so there is no document to name.
    if (c.name == "damaged") {
      EXPECT_FALSE(contains(r.out, "document: "));
    }
    EXPECT_EQ(snapshotOf(folder.path()), before);
  }
}

TEST(SettingsToolInspect, JsonHasOneObjectWithTheDocumentedKeys) {
  Folder folder;
  const std::string file = copyOlder(folder);
  const ToolRun r = run({"inspect", file, "--json"});
  EXPECT_EQ(r.status, 1);
  const auto document = json::Document::parse(r.out);
  const json::Decoder root = document.root();
  EXPECT_EQ(root.required<std::string>("outcome"), "migrationPending");
  // The key must be there with a null value: contains() sees the key and hasValue() is false for
  // null. A reader of the JSON can then rely on the key whatever the outcome.
  EXPECT_TRUE(root.contains("reason") && !root.hasValue("reason"));
  EXPECT_EQ(root.required<std::int64_t>("sourceSchema"), 3);
  EXPECT_EQ(root.required<std::int64_t>("dropped"), 1);
  const json::Decoder audit = root.nested("audit");
  // Four audit entries but only one dropped item: the other entries report repairs. The test
  // asserts the count first because front() on an empty vector further down would be undefined.
  ASSERT_EQ(audit.count(), 4u);
  std::vector<std::pair<std::string, std::int64_t>> entries;
  audit.forEachElement([&](const json::Decoder& entry) {
    entries.emplace_back(entry.required<std::string>("path"),
                         entry.required<std::int64_t>("droppedItems"));
    EXPECT_FALSE(entry.required<std::string>("reason").empty());
  });
  EXPECT_EQ(entries.front(), std::make_pair(std::string("sharedLayout.items[3]"), std::int64_t{1}));
  EXPECT_EQ(root.nested("capacity").count(), 0u);
  // 36 is the length of a UUID in text form, 32 digits and 4 hyphens. The value itself is not
  // compared.
  EXPECT_EQ(root.required<std::string>("documentID").size(), 36u);
  EXPECT_EQ(root.required<std::int64_t>("docks"), 2);

  // The same keys for a file that is not JSON at all: documentID and docks are still present but
  // null, and this time the reason is the one with text.
  Folder damaged;
  Folder::write(damaged / "settings.tabs-v4.json", "not json");
  const ToolRun bad = run({"inspect", damaged / "settings.tabs-v4.json", "--json"});
  EXPECT_EQ(bad.status, 1);
  const auto badDocument = json::Document::parse(bad.out);
  const json::Decoder badRoot = badDocument.root();
  EXPECT_EQ(badRoot.required<std::string>("outcome"), "recoveryRequired");
  EXPECT_FALSE(badRoot.required<std::string>("reason").empty());
  EXPECT_TRUE(badRoot.contains("documentID") && !badRoot.hasValue("documentID"));
  EXPECT_TRUE(badRoot.contains("docks") && !badRoot.hasValue("docks"));
}

// ---- bad usage

TEST(SettingsToolUsage, RefusesBadCommandLinesAndPathsWithStatusTwo) {
  Folder folder;
  const std::string app = copyApplication(folder);
  const std::string file = app + "/settings.tabs-v4.json";
  // Is never created, so it stands for a missing file as well as for a missing folder.
  const std::string missing = folder / "nothing-here.json";
  struct Case {
    std::vector<std::string> args;
    std::string inErr;  // text standard error must hold
  };
  // The first nine rows are wrong in the words themselves: no command, an unknown one, a missing
  // argument, or an option that belongs elsewhere, such as --json, which inspect takes and migrate
  // does not. The rest are well formed but name a path that does not exist or is of the wrong
  // kind, a folder where a file is due or the reverse. Both kinds end with status 2.
  const std::vector<Case> cases = {
      {{}, "Usage"},
      {{"frobnicate"}, "Usage"},
      {{"inspect"}, "FILE"},
      {{"inspect", file, "--bogus"}, "--bogus"},
      {{"migrate", file, "--json"}, "--json"},
      {{"backups"}, "list"},
      {{"backups", "prune", app}, "Usage"},
      {{"backups", "restore", "two", app}, "N"},
      {{"backups", "restore", "1"}, "DIR"},
      {{"inspect", missing}, missing + ": No such file or directory"},
      {{"migrate", missing, "--write"}, missing},
      {{"inspect", app}, app},
      {{"backups", "list", file}, file + ": not a folder"},
      {{"backups", "verify", folder / "gone"}, folder / "gone"},
      {{"backups", "restore", "1", missing, "--write"}, missing},
  };
  // One snapshot serves all the rows, among them two with --write: a refused command must not
  // create a file on its way to the error.
  const auto before = snapshotOf(folder.path());
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const ToolRun r = run(c.args);
    EXPECT_EQ(r.status, 2);
    // Usage text that comes with an error belongs on standard error, so a script reading standard
    // output gets nothing.
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contains(r.err, c.inErr)) << r.err;
  }
  EXPECT_EQ(snapshotOf(folder.path()), before);
}

// Help that was asked for goes to standard output with status 0, unlike the usage text printed for
// a bad command line.
TEST(SettingsToolUsage, HelpIsNoError) {
  const ToolRun r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* command : {"inspect", "migrate", "backups"})
    EXPECT_TRUE(contains(r.out, command));
  // Help wins over the missing N and DIR, which would otherwise be refused with status 2.
  const ToolRun sub = run({"backups", "restore", "--help"});
  EXPECT_EQ(sub.status, 0);
  EXPECT_TRUE(contains(sub.out, "--write"));
}

// ---- migrate

TEST(SettingsToolMigrate, DryRunChangesNothingAndWriteActivates) {
  Folder folder;
  const std::string older = copyOlder(folder);
  const std::string original = Folder::read(older);
  const auto before = snapshotOf(folder.path());

  const ToolRun dry = run({"migrate", older});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_TRUE(contains(dry.out, "would write: " + (folder / "settings.tabs-v4.json")));
  // The name of the kept copy goes on after "-v5-" with a part that the test leaves open, so only
  // the beginning is compared.
  EXPECT_TRUE(contains(dry.out, "would keep: " + older + " as " + older + ".before-tabs-v5-"));
  EXPECT_EQ(snapshotOf(folder.path()), before);

  const ToolRun written = run({"migrate", older, "--write"});
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_TRUE(contains(written.out, "new outcome: ready"));
  // Migrating writes the new file beside the older one and leaves that one in place, byte for
  // byte; the kept copy is an addition.
  EXPECT_EQ(Folder::read(older), original);
  int kept = 0;
  // Looks for the kept copy by the fixed start of its name. There must be exactly one, with the
  // original bytes and readable by its owner only, as it holds the same settings.
  for (const std::string& name : folder.entries()) {
    if (!name.starts_with("settings.json.before-tabs-v5-")) continue;
    ++kept;
    EXPECT_EQ(Folder::read(folder / name), original);
    EXPECT_EQ(Folder::mode(folder / name), 0600u);
  }
  EXPECT_EQ(kept, 1);
  const ToolRun after = run({"inspect", folder / "settings.tabs-v4.json"});
  EXPECT_EQ(after.status, 0);
  EXPECT_TRUE(contains(after.out, "outcome: ready"));

  // Once migrated there is nothing left to do, and the older file leads to the new one.
  const ToolRun again = run({"migrate", older, "--write"});
  EXPECT_EQ(again.status, 0);
  EXPECT_TRUE(contains(again.out, "nothing to migrate"));
}

TEST(SettingsToolMigrate, RefusesWhatCannotBeMigrated) {
  Folder folder;
  const std::string file = folder / "settings.tabs-v4.json";
  // The closing brace is missing, so the text names a known schema but is not valid JSON.
  Folder::write(file, "{\"schema\":\"pelmora-tabs\",\"schemaVersion\":5");
  const auto before = snapshotOf(folder.path());
  // The dry run and --write must give the same answer, so a dry run can be trusted to predict the
  // refusal. The outcome goes to standard output and the refusal to standard error.
  for (const bool write : {false, true}) {
    SCOPED_TRACE(write);
    const ToolRun r = write ? run({"migrate", file, "--write"}) : run({"migrate", file});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, "outcome: recoveryRequired"));
    EXPECT_TRUE(contains(r.err, file + ": cannot be migrated: ")) << r.err;
    EXPECT_EQ(snapshotOf(folder.path()), before);
  }
}

// ---- backups

TEST(SettingsToolBackups, ListsByGenerationNewestFirst) {
  Folder folder;
  const std::string app = copyApplication(folder);
  const ToolRun r = run({"backups", "list", app});
  EXPECT_EQ(r.status, 0) << r.err;
  // The columns are searched with their exact padding, up to where the digest begins, so a change
  // of the layout fails here too.
  const auto third = r.out.find("         3  backup-3.json  daily         2026-12-20T12:30:00Z  ");
  const auto second = r.out.find("         2  backup-2.json  beforeChange  2026-12-19T13:30:00Z  ");
  const auto first = r.out.find("         1  backup-1.json  daily         2026-12-19T12:00:00Z  ");
  // npos is the largest possible value. With the third generation found, the two comparisons and
  // the last check together prove that all three rows are there, newest first.
  ASSERT_NE(third, std::string::npos) << r.out;
  EXPECT_LT(third, second);
  EXPECT_LT(second, first);
  EXPECT_NE(first, std::string::npos);
  // Reads the same folder through the library, so the digest in the listing is checked against the
  // library's own and not against a copied constant.
  const auto snapshots = ConfigurationBackups(FileURL::fromPath(app, true)).snapshots();
  ASSERT_EQ(snapshots.size(), 3u);
  EXPECT_TRUE(contains(r.out, snapshots[0].digest));

  Folder empty;
  // An application folder without a backup folder is a normal state: status 0 and a plain message,
  // not an error.
  const ToolRun none = run({"backups", "list", empty.path()});
  EXPECT_EQ(none.status, 0);
  EXPECT_TRUE(contains(none.out, "no backups: " + (empty / "configuration-backups")));
}

TEST(SettingsToolBackups, AnUnsafeBackupFolderIsARefusal) {
  Folder folder;
  const std::string app = copyApplication(folder);
  ::chmod((app + "/configuration-backups").c_str(), 0755);
  // The folder's mode alone, 0755 here, is enough for a refusal, even though the backups inside
  // are unchanged. It ends with status 1 and not 2, because the path is right and the state of the
  // folder is not.
  for (const char* command : {"list", "verify"}) {
    SCOPED_TRACE(command);
    const ToolRun r = run({"backups", command, app});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, app + "/configuration-backups: not a private folder")) << r.err;
  }
}

TEST(SettingsToolBackups, VerifyNamesWhyASlotIsInvalid) {
  struct Case {
    std::string name;
    std::function<void(const std::string& app)> damage;
    std::string line;
    // How many slots the damage makes invalid; 1 unless a row says otherwise.
    int invalid = 1;
  };
  // Each row breaks one rule and leaves the others intact where it can, so the reason printed
  // belongs to that rule. The hard link is the one that spoils two slots: slots 2 and 4 are then
  // names of the same file, and both report 2 links.
  const std::vector<Case> cases = {
      {"edited payload",
       [](const std::string& app) {
         std::string text = Folder::read(slot(app, 2));
         // 48 becomes 47 with the length unchanged, so the file is still valid JSON and only the
         // digest can tell. The backups are stored without spaces around the colon, unlike the
         // settings file.
         text.replace(text.find("\"iconSize\":48"), 13, "\"iconSize\":47");
         Folder::write(slot(app, 2), text);
       },
       "backup-2.json: invalid: its content does not match its digest"},
      {"open to others", [](const std::string& app) { ::chmod(slot(app, 2).c_str(), 0644); },
       "backup-2.json: invalid: mode 0644, not 0600"},
      {"a link",
       [](const std::string& app) {
         fs::remove(slot(app, 2));
         // The link leads to slot 1, whose content is valid, so the slot is refused for being a
         // link and not for what it would read.
         fs::create_symlink(slot(app, 1), slot(app, 2));
       },
       "backup-2.json: invalid: a symbolic link"},
      {"two links",
       [](const std::string& app) { fs::create_hard_link(slot(app, 2), slot(app, 4)); },
       "backup-2.json: invalid: 2 links, not 1", 2},
      {"not JSON", [](const std::string& app) { Folder::write(slot(app, 2), "{"); },
       "backup-2.json: invalid: the data is not valid JSON"},
      {"no metadata",
       [](const std::string& app) {
         // The settings file is valid JSON and a complete document, but it lacks the member that
         // makes it a backup.
         Folder::write(slot(app, 2), Folder::read(fixtures + "/application/settings.tabs-v4.json"));
       },
       "backup-2.json: invalid: no \"automaticConfigurationBackup\" member"},
      {"another format",
       [](const std::string& app) {
         std::string text = Folder::read(slot(app, 2));
         text.replace(text.find("pelmora-configuration-backup-1"), 30,
                      "pelmora-configuration-backup-9");
         Folder::write(slot(app, 2), text);
       },
       "backup-2.json: invalid: format \"pelmora-configuration-backup-9\" is not known"},
  };
  // The undamaged copy comes first as a control: without it, a tool that called every slot invalid
  // would pass much of the table. It also shows that an unused slot is "empty", which does not
  // count as invalid.
  Folder pristine;
  const ToolRun clean = run({"backups", "verify", copyApplication(pristine)});
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_TRUE(contains(clean.out, "backup-1.json: valid, generation 1, daily"));
  EXPECT_TRUE(contains(clean.out, "backup-5.json: empty"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    const std::string app = copyApplication(folder);
    c.damage(app);
    const auto before = snapshotOf(folder.path());
    const ToolRun r = run({"backups", "verify", app});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, c.line)) << r.out;
    // One bad slot must not stop the check or spoil its neighbours: slot 1 stays valid in each
    // row.
    EXPECT_TRUE(contains(r.out, "backup-1.json: valid")) << r.out;
    EXPECT_TRUE(
        contains(r.err, fmt::format("{}/configuration-backups: {} invalid", app, c.invalid)))
        << r.err;
    EXPECT_EQ(snapshotOf(folder.path()), before);
  }
}

TEST(SettingsToolBackups, RestoreDryRunThenWriteKeepsWhatItReplaces) {
  Folder folder;
  const std::string app = copyApplication(folder);
  const std::string target = app + "/settings.tabs-v4.json";
  const std::string original = Folder::read(target);
  const auto before = snapshotOf(folder.path());

  // The shipped settings have an icon size of 64 and generation 2 has 48, so the restore makes a
  // change that can be seen in the file.
  const ToolRun dry = run({"backups", "restore", "2", app});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_TRUE(contains(dry.out, "would restore: generation 2 (backup-2.json) to " + target));
  EXPECT_TRUE(contains(dry.out, "would keep: " + target + " as " + target + ".before-tabs-v5-"));
  EXPECT_EQ(snapshotOf(folder.path()), before);

  const ToolRun written = run({"backups", "restore", "2", app, "--write"});
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_TRUE(contains(written.out, "new outcome: ready"));
  // Spaces around the colon: the restored settings are written in the form of the settings file,
  // not as the compact text stored in the backup.
  EXPECT_TRUE(contains(Folder::read(target), "\"iconSize\" : 48"));
  int kept = 0;
  for (const std::string& name : Folder::entries(app)) {
    if (!name.starts_with("settings.tabs-v4.json.before-tabs-v5-")) continue;
    ++kept;
    // The copy holds the settings as they were before the restore, so the step can be undone by
    // hand.
    EXPECT_EQ(Folder::read(app + "/" + name), original);
    EXPECT_EQ(Folder::mode(app + "/" + name), 0600u);
  }
  EXPECT_EQ(kept, 1);
  // Restoring it again has nothing to write.
  const auto restored = snapshotOf(folder.path());
  // The target already matches generation 2, so even with --write nothing is written; the equal
  // snapshots also rule out a second kept copy.
  const ToolRun again = run({"backups", "restore", "2", app, "--write"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(contains(again.out, "nothing to restore: " + target + " already holds generation 2"));
  EXPECT_EQ(snapshotOf(folder.path()), restored);
  // The backups themselves are untouched.
  for (int n = 1; n <= 3; ++n)
    EXPECT_EQ(Folder::read(slot(app, n)),
              Folder::read(fixtures + "/application/configuration-backups/backup-" +
                           std::to_string(n) + ".json"));
}

TEST(SettingsToolBackups, RestoreOverADamagedOrMissingFile) {
  {
    Folder folder;
    const std::string app = copyApplication(folder);
    const std::string target = app + "/settings.tabs-v4.json";
    Folder::write(target, "{\"schema\":\"pelmora-tabs\",");
    const ToolRun r = run({"backups", "restore", "3", app, "--write"});
    EXPECT_EQ(r.status, 0) << r.err;
    // This is the state found before the restore. It is reported, but it does not prevent the
    // restore, and the status is still 0.
    EXPECT_TRUE(contains(r.out, "outcome: recoveryRequired"));
    // The damaged text is kept under a name of its own, ".corrupt.bak", instead of the
    // ".before-tabs-v5-" name used for readable settings. Generation 3 is the one with icon size
    // 56.
    EXPECT_EQ(Folder::read(target + ".corrupt.bak"), "{\"schema\":\"pelmora-tabs\",");
    EXPECT_TRUE(contains(Folder::read(target), "\"iconSize\" : 56"));
  }
  {
    Folder folder;
    // With no settings file there is nothing to keep, so the tool only has to write generation 1,
    // whose icon size is 64.
    const std::string app = copyApplication(folder, false);
    const ToolRun r = run({"backups", "restore", "1", app, "--write"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "outcome: missing"));
    EXPECT_TRUE(contains(Folder::read(app + "/settings.tabs-v4.json"), "\"iconSize\" : 64"));
  }
}

TEST(SettingsToolBackups, RestoreRefusals) {
  Folder folder;
  const std::string app = copyApplication(folder);
  const std::string target = app + "/settings.tabs-v4.json";
  const auto before = snapshotOf(folder.path());
  // The command line is well formed, so an unknown generation is status 1, unlike the word "two"
  // in the usage test, which is status 2.
  const ToolRun unknown = run({"backups", "restore", "7", app, "--write"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_TRUE(contains(unknown.err, "no valid backup of generation 7"));
  EXPECT_EQ(snapshotOf(folder.path()), before);

  // A newer program's settings are never replaced from here.
  std::string newer = Folder::read(target);
  newer.replace(newer.find("\"schemaVersion\" : 5"), 19, "\"schemaVersion\" : 99");
  Folder::write(target, newer);
  // Taken again because the test itself has just changed the settings file; the earlier snapshot
  // would no longer match.
  const auto withNewer = snapshotOf(folder.path());
  // The dry run has to refuse as well, or it would promise a restore that --write then declines.
  for (const bool write : {false, true}) {
    SCOPED_TRACE(write);
    const ToolRun r = write ? run({"backups", "restore", "1", app, "--write"})
                            : run({"backups", "restore", "1", app});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, target + ": not restored: ")) << r.err;
    EXPECT_EQ(snapshotOf(folder.path()), withNewer);
  }
}

// The shipped backups are what the library's own writer makes of the shipped settings, so a change
// of the canonical form (which would leave every stored backup unlisted) shows here.
TEST(SettingsToolFixtures, ShippedBackupsAreWhatTheWriterWrites) {
  Folder folder;
  const std::string settings = Folder::read(fixtures + "/application/settings.tabs-v4.json");
  // Wraps settings text in the export document that capture() takes. The two displays and the home
  // directory are fixed here because they end up in the comparison: another value could change the
  // bytes of the backups.
  const auto exportOf = [](const std::string& s) {
    const std::string doc =
        R"({"format":"pelmora-export","formatVersion":2,"settings":)" + s +
        R"(,"displays":[{"uuid":"37D8832A-2D66-02CA-B9F7-8F30A301B230","name":"Built-in Display"},)"
        R"({"uuid":"5A1F3C2E-9B7D-4E11-8C2A-0F6D1E2B3C4D","name":"Studio Display"}],)"
        R"("homeDirectory":"\/Users\/me"})";
    return Bytes(doc.begin(), doc.end());
  };
  const auto withIconSize = [&](int size) {
    std::string s = settings;
    // The 15 characters are the whole of the text searched for, so a fixture without this icon
    // size makes replace() throw instead of giving an unchanged backup.
    s.replace(s.find("\"iconSize\" : 64"), 15, "\"iconSize\" : " + std::to_string(size));
    return s;
  };
  const ConfigurationBackups backups(folder.folderURL());
  // In seconds. The offsets below give the times seen in the listing test: 5400 seconds take
  // generation 1's 12:00 to 13:30, and 86400 + 1800 lead to 12:30 on the next day.
  const double start = 819374400;
  using Reason = ConfigurationBackups::Reason;
  // The folder starts empty, so the order of these calls gives generations 1, 2 and 3 and the
  // slots of the same numbers. The icon sizes 64, 48 and 56 are the ones the restore tests look
  // for.
  backups.capture(exportOf(settings), Reason::daily, start);
  backups.capture(exportOf(withIconSize(48)), Reason::beforeChange, start + 5400);
  backups.capture(exportOf(withIconSize(56)), Reason::daily, start + 86400 + 1800);
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    const std::string name = "configuration-backups/backup-" + std::to_string(n) + ".json";
    // The whole file is compared, metadata and digest included, so the fixtures have to be made
    // anew whenever the writer's output changes on purpose.
    EXPECT_EQ(Folder::read(folder / name), Folder::read(fixtures + "/application/" + name));
  }
}

}  // namespace
}  // namespace vidoduro
