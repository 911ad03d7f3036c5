/*
 * Parses a command line, runs one subcommand on a settings file or an application folder, and
 * returns an exit status, with results on one stream and refusals on the other. Typed paths first
 * become absolute URLs or a PathError. The migrate and restore commands read the current settings,
 * work out the target and the new bytes, and stop at a printed plan unless --write is given.
 * Refusals met during a command are printed where they occur, while runSettingsTool turns the
 * exceptions that escape into a status.
 */
#include "SettingsInspector/SettingsTool.hpp"

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "VidoDuro/Storage/ConfigurationBackups.hpp"
#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Storage/KeptCopies.hpp"
#include "VidoDuro/Storage/SettingsLocation.hpp"
#include "VidoDuro/Storage/SettingsMigration.hpp"
#include "VidoDuro/Storage/SettingsRead.hpp"
#include "VidoDuro/Storage/SettingsReadError.hpp"
#include "VidoDuro/Storage/SettingsReader.hpp"
#include "VidoDuro/Storage/SettingsReading.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"
#include "VidoDuro/Support/Date.hpp"
#include "VidoDuro/Support/FilePath.hpp"
#include "VidoDuro/Support/JsonValue.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"

namespace vidoduro::tools {
namespace {

using Outcome = SettingsRead::Outcome;
using Snapshot = ConfigurationBackups::Snapshot;

constexpr std::string_view program = "vidoduro-settings";
// The name the dock app gives the tab it makes from an older document's shared list.
constexpr std::string_view tabName = "General";
// How long a write waits for the dock app to let go of the settings folder.
constexpr double lockTimeout = 5;
// Backup times count from 2001-01-01 00:00:00 UTC.
constexpr double referenceDateSince1970 = 978307200;

// The exit statuses. refused means the command ran but the answer is no, which includes inspecting
// a file that is not ready; usage means a bad command line or a path that cannot be used.
enum Status { success = 0, refused = 1, usage = 2 };

// A path the user named that cannot be read: told with the path, exit status 2.
struct PathError {
  std::string path;
  std::string why;
};

std::string text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

std::string_view outcomeName(const Outcome& outcome) {
  // The order must follow the alternatives of the outcome's variant, because index() picks the
  // name: index 4 gives "ready". A new alternative needs its name at the same position, or the
  // lookup gives a wrong name or reads past the end.
  static constexpr std::string_view names[] = {
      "recoveryRequired", "unsupportedSchema", "capacityExceeded", "missing", "ready",
      "migrationPending", "upgradePending"};
  return names[outcome.value.index()];
}

// The sentence the dock app shows for an outcome, when it has one.
std::optional<std::string> sentence(const Outcome& outcome) {
  // Three outcomes carry a sentence. For the others the empty result makes printOutcome leave out
  // the reason line and makes the JSON form write null.
  if (const auto* c = std::get_if<Outcome::RecoveryRequired>(&outcome.value)) return c->reason;
  if (const auto* c = std::get_if<Outcome::UnsupportedSchema>(&outcome.value))
    return SettingsReadError::unsupportedSchema(c->version).what();
  if (const auto* c = std::get_if<Outcome::CapacityExceeded>(&outcome.value))
    return SettingsReadError::capacityExceeded(c->bytes).what();
  return std::nullopt;
}

std::string pathOf(const URL& url) {
  std::string path = FileURL::path(url);
  // The size test keeps the root folder "/" from becoming an empty path; "/a/b/" becomes "/a/b".
  if (path.size() > 1 && path.back() == '/') path.pop_back();  // a folder URL's own slash
  return path;
}

// A path the user typed, read from the working folder and standardised as the library does.
std::string absolute(const std::string& path) {
  // The working folder is put in front of a relative path before standardising: in /home/u,
  // "x/../s.json" is first "/home/u/x/../s.json". Making a path absolute this way does not require
  // that the file exists.
  return FilePath::standardized(std::filesystem::absolute(path).string());
}

// The file the user named, made absolute; it must exist and open for reading.
URL readableFile(const std::string& given) {
  if (given.empty()) throw PathError{given, "no path given"};
  const std::string path = absolute(given);
  // Opening the file is itself the test for reading. O_NONBLOCK keeps a named pipe without a
  // writer from hanging the tool, and O_NOCTTY keeps a terminal device from becoming the
  // controlling terminal.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw PathError{path, std::strerror(errno)};
  struct stat status {};
  // A folder also opens with O_RDONLY, so it needs its own test. Asking the descriptor rather than
  // the path examines the very object that was opened.
  const bool isFolder = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
  ::close(fd);
  if (isFolder) throw PathError{path, "a folder, not a settings file"};
  return FileURL::fromPath(path);
}

// The application folder the user named, made absolute; it must be a folder that can be listed.
URL readableFolder(const std::string& given) {
  if (given.empty()) throw PathError{given, "no path given"};
  const std::string path = absolute(given);
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) throw PathError{path, std::strerror(errno)};
  if (!S_ISDIR(status.st_mode)) throw PathError{path, "not a folder"};
  // Listing a folder needs read permission, and reaching the entries inside it needs search
  // permission, so both are asked for.
  if (::access(path.c_str(), R_OK | X_OK) != 0) throw PathError{path, std::strerror(errno)};
  return FileURL::fromPath(path, true);
}

std::string issueLine(const SettingsReadIssue& issue) {
  return fmt::format("{}: {} ({} tiles)", issue.path, issue.reason, issue.droppedItems);
}

// Keeps the order of the issues. No issues give an empty array, not null, so a consumer can loop
// over it without a check.
json::Value issuesValue(const std::vector<SettingsReadIssue>& issues) {
  json::Value list = json::Value::array();
  for (const SettingsReadIssue& issue : issues) {
    json::Value entry = json::Value::object();
    entry.set("path", issue.path);
    entry.set("reason", issue.reason);
    entry.set("droppedItems", static_cast<long long>(issue.droppedItems));
    list.push(std::move(entry));
  }
  return list;
}

// What inspect reports beyond the read: the decoders' own count of what they left out and the
// content that only fits above a limit. A read keeps neither apart, so its bytes are decoded
// once more; bytes that do not decode have neither.
struct DecodeDetails {
  std::int64_t dropped = 0;
  std::vector<SettingsReadIssue> capacity;
};

// Decodes the source bytes a second time and keeps only the dropped count and the capacity issues.
// Without a source, or when decoding throws, the result is 0 and an empty list, so inspect can
// print it without further tests.
DecodeDetails decodeDetails(const SettingsRead& read) {
  DecodeDetails details;
  const auto source = SettingsMigration::readSource(read);
  if (!source) return details;
  try {
    const auto decoded = SettingsReader::decodeDocument(text(source->bytes), source->file, tabName);
    details.dropped = decoded.dropped;
    details.capacity = decoded.capacity;
  } catch (const std::bad_alloc&) {
    // bad_alloc is a std::exception too, so it is caught first and passed on. Otherwise running
    // out of memory would pass for a document that does not decode. The same pair of handlers
    // recurs in migrate and restoreBackup.
    throw;
  } catch (const std::exception&) {
    // The read's outcome already says why these bytes do not decode.
  }
  return details;
}

// Binds the named file itself as the location, where restoreBackup starts from an application
// folder instead. Both pass the same tab name to the reader.
SettingsRead readFile(const URL& file) {
  const SettingsLocation location =
      SettingsLocation::bind(SettingsLocation::Request::explicitFile(file));
  return SettingsReader::read(location, tabName);
}

void printLocation(const SettingsLocation& location, std::ostream& out) {
  out << "settings file: " << pathOf(location.effectiveURL) << "\n";
  if (location.legacySourceURL)
    out << "older settings file: " << pathOf(*location.legacySourceURL) << "\n";
}

void printOutcome(const SettingsRead& read, std::ostream& out) {
  out << "outcome: " << outcomeName(read.outcome) << "\n";
  if (const auto why = sentence(read.outcome)) out << "reason: " << *why << "\n";
}

// Reports one file as lines or as one JSON object. The status depends on the outcome alone: a file
// with a pending migration or upgrade returns 1 even though its settings were read and are shown.
int inspect(const std::string& given, bool asJson, std::ostream& out) {
  const SettingsRead read = readFile(readableFile(given));
  const DecodeDetails details = decodeDetails(read);
  const bool ready = read.outcome.is<Outcome::Ready>();
  if (asJson) {
    json::Value object = json::Value::object();
    object.set("outcome", std::string(outcomeName(read.outcome)));
    const auto why = sentence(read.outcome);
    // A missing value is written as null instead of being left out, so the object has the same
    // keys for every outcome.
    object.set("reason", why ? json::Value(*why) : json::Value());
    object.set("sourceSchema", read.sourceSchema
                                   ? json::Value(static_cast<long long>(*read.sourceSchema))
                                   : json::Value());
    object.set("dropped", static_cast<long long>(details.dropped));
    object.set("audit", issuesValue(read.audit));
    object.set("capacity", issuesValue(details.capacity));
    object.set("documentID",
               read.settings ? json::Value(read.settings->documentID.text()) : json::Value());
    object.set("docks", read.settings
                            ? json::Value(static_cast<long long>(read.settings->docks.size()))
                            : json::Value());
    json::WriterOptions options = json::WriterOptions::exportDocument;
    // Turns off alphabetical order, which would put audit and capacity ahead of outcome.
    options.sortedKeys = false;
    out << json::write(object, options) << "\n";
    return ready ? success : refused;
  }
  printLocation(read.location, out);
  printOutcome(read, out);
  out << "source schema: "
      << (read.sourceSchema ? std::to_string(*read.sourceSchema) : std::string("none")) << "\n";
  out << "dropped: " << details.dropped << "\n";
  // An empty list ends its heading with "none" on the same line; otherwise the issues follow, one
  // indented line each.
  out << "audit:" << (read.audit.empty() ? " none" : "") << "\n";
  for (const SettingsReadIssue& issue : read.audit) out << "  " << issueLine(issue) << "\n";
  out << "capacity:" << (details.capacity.empty() ? " none" : "") << "\n";
  for (const SettingsReadIssue& issue : details.capacity) out << "  " << issueLine(issue) << "\n";
  if (read.settings) {
    out << "document: " << read.settings->documentID.text() << "\n";
    out << "docks: " << read.settings->docks.size() << "\n";
  }
  return ready ? success : refused;
}

// Where a publication over the read writes: a linked settings file is replaced where it lives.
URL writeTarget(const SettingsRead& read) {
  // The resolved path is used only when there is both a binding and existing bytes. The result
  // serves the messages: activate and restore are not given this URL, so it has to agree with
  // where they write.
  return read.targetBinding && read.effectiveBytes ? read.targetBinding->resolvedURL
                                                   : read.location.effectiveURL;
}

// Only prints; the caller still has to return refused itself.
void refuse(const std::string& path, const std::string& why, std::ostream& err) {
  err << program << ": " << path << ": " << why << "\n";
}

// Plans and, with write set, activates a pending migration. The target, the kept copy and the
// planned bytes all derive from a single read, and the same read is handed to activate, so the dry
// run and the real run start from the same state.
int migrate(const std::string& given, bool write, std::ostream& out, std::ostream& err) {
  const URL file = readableFile(given);
  const SettingsRead read = readFile(file);
  printLocation(read.location, out);
  printOutcome(read, out);
  const bool pending =
      read.outcome.is<Outcome::MigrationPending>() || read.outcome.is<Outcome::UpgradePending>();
  if (!pending) {
    // With nothing pending, activate is called for its exception and its result is dropped. A read
    // it refuses is told as an error, and only a call that returns leads to "nothing to migrate".
    try {
      (void)SettingsMigration::activate(read, lockTimeout);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& error) {
      refuse(pathOf(read.location.effectiveURL),
             "cannot be migrated: " + SettingsReader::describe(error), err);
      return refused;
    }
    out << "nothing to migrate\n";
    return success;
  }
  // These are worked out before activation, because they describe the old state: which file is
  // replaced and which source is kept under what name.
  const URL target = writeTarget(read);
  const auto kept = SettingsMigration::keptCopyURL(read);
  const auto source = SettingsMigration::readSource(read);
  Bytes bytes;
  try {
    // Relies on a pending read carrying settings, which are dereferenced without a test.
    const std::string encoded = SettingsStore::encode(*read.settings);
    bytes.assign(encoded.begin(), encoded.end());
    // The encoded bytes are checked before the dry-run branch, so a dry run refuses a document
    // that fails here just as a real run does.
    SettingsMigration::checkStrictly(bytes, read.location);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    refuse(pathOf(target), "cannot be migrated: " + SettingsReader::describe(error), err);
    return refused;
  }
  if (!write) {
    out << "would write: " << pathOf(target) << " (" << bytes.size() << " bytes)\n";
    if (kept && source)
      out << "would keep: " << pathOf(source->file) << " as " << pathOf(*kept) << "\n";
    out << "dry run: nothing was written; --write activates the migration\n";
    return success;
  }
  SettingsRead result;
  try {
    result = SettingsMigration::activate(read, lockTimeout);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    refuse(pathOf(target), "not migrated: " + SettingsReader::describe(error), err);
    return refused;
  }
  // activate returns a read of its own. If its effective bytes equal the ones encoded above, the
  // settings file holds this migration; if they differ, the message must not claim a write.
  if (result.effectiveBytes == bytes) {
    out << "wrote: " << pathOf(target) << " (" << bytes.size() << " bytes)\n";
    if (kept && source) out << "kept: " << pathOf(source->file) << " as " << pathOf(*kept) << "\n";
  } else {
    // Another program made the settings file meanwhile; activation read that one instead.
    out << "not written: " << pathOf(target) << " appeared meanwhile and was read instead\n";
  }
  // Joins the line printOutcome begins, giving for example "new outcome: ready".
  out << "new ";
  printOutcome(result, out);
  // The status follows the outcome read after activation, so settings that are still not ready
  // return 1.
  return result.outcome.is<Outcome::Ready>() ? success : refused;
}

std::string failureText(const ConfigurationBackups::Failure& failure) {
  using Case = ConfigurationBackups::Failure::Case;
  // There is no default label, so a compiler can warn when a new kind lacks a sentence. A value
  // outside the listed kinds falls through to the failure's own text.
  switch (failure.kind) {
    case Case::unsafePath:
      return "not a private folder of this user (mode 0700, no link)";
    case Case::io:
      return "cannot be locked or read; another program may be using it";
    case Case::invalidBackup:
      return "the backup is not valid or changed meanwhile";
    case Case::noAvailableSlot:
      return "no slot may be replaced";
  }
  return failure.what();
}

// Shifts the time to the 1970 epoch before formatting: 86400 becomes 978393600, which is
// 2001-01-02 00:00:00 UTC. A time the formatter refuses is printed as plain seconds, so one odd
// backup does not end the whole listing.
std::string timeText(double since2001) {
  try {
    return formatIso8601(since2001 + referenceDateSince1970, false);
  } catch (const Error&) {
    return fmt::format("{} s after 2001", since2001);
  }
}

// Runs `body` on the backups of an application folder (and the folder itself); a backup folder
// that cannot be used is a refusal told with its path.
template <class Body>
int withBackups(const std::string& given, std::ostream& err, Body&& body) {
  // Stays outside the try block: a bad folder path throws PathError up to runSettingsTool and ends
  // with status 2, while a backup failure below ends with status 1.
  const URL folder = readableFolder(given);
  const ConfigurationBackups backups(folder);
  try {
    return body(backups, folder);
  } catch (const ConfigurationBackups::Failure& failure) {
    refuse(pathOf(backups.directory()), failureText(failure), err);
    return refused;
  }
}

void printNoFolder(const ConfigurationBackups& backups, std::ostream& out) {
  out << "no backups: " << pathOf(backups.directory()) << " does not exist\n";
}

int listBackups(const std::string& given, std::ostream& out, std::ostream& err) {
  return withBackups(given, err, [&](const ConfigurationBackups& backups, const URL&) {
    const std::vector<Snapshot> snapshots = backups.snapshots();
    // An empty list can mean that the backup folder does not exist or that it holds no valid
    // backup. The two get different messages, but both count as success.
    if (snapshots.empty()) {
      if (!SettingsReader::fileIsPresent(backups.directory()))
        printNoFolder(backups, out);
      else
        out << "no valid backups in " << pathOf(backups.directory()) << "\n";
      return int(success);
    }
    out << "backups in " << pathOf(backups.directory()) << ", newest first:\n";
    // The column widths must match those of the row format below, or the headings no longer stand
    // over their values.
    out << fmt::format("{:>10}  {:<13}  {:<12}  {:<20}  {}\n", "generation", "slot", "reason",
                       "created (UTC)", "digest");
    for (const Snapshot& s : snapshots) {
      out << fmt::format("{:>10}  {:<13}  {:<12}  {:<20}  {}\n", s.generation, s.id,
                         caseName(s.reason), timeText(s.createdAt), s.digest);
    }
    return int(success);
  });
}

// Prints a line for each slot checked before deciding the status. Empty slots count neither way:
// with one valid, one empty and one invalid slot, all three lines appear and the result is refused
// because of the single invalid one.
int verifyBackups(const std::string& given, std::ostream& out, std::ostream& err) {
  return withBackups(given, err, [&](const ConfigurationBackups& backups, const URL&) {
    if (!SettingsReader::fileIsPresent(backups.directory())) {
      printNoFolder(backups, out);
      return int(success);
    }
    int valid = 0;
    int invalid = 0;
    for (const ConfigurationBackups::SlotCheck& check : backups.verify()) {
      if (!check.present) {
        out << check.id << ": empty\n";
      } else if (check.snapshot) {
        ++valid;
        out << fmt::format("{}: valid, generation {}, {}, {}\n", check.id,
                           check.snapshot->generation, caseName(check.snapshot->reason),
                           timeText(check.snapshot->createdAt));
      } else {
        ++invalid;
        out << check.id << ": invalid: " << check.problem << "\n";
      }
    }
    if (invalid == 0) {
      out << fmt::format("{} valid backups, none invalid\n", valid);
      return int(success);
    }
    refuse(pathOf(backups.directory()), fmt::format("{} invalid backup files", invalid), err);
    return int(refused);
  });
}

int restoreBackup(std::int64_t generation, const std::string& given, bool write, std::ostream& out,
                  std::ostream& err) {
  return withBackups(given, err, [&](const ConfigurationBackups& backups, const URL& folder) {
    std::optional<Snapshot> chosen;
    // The loop does not stop at a match, so if two snapshots shared a generation, the later one in
    // the list would be chosen.
    for (const Snapshot& s : backups.snapshots())
      if (s.generation == generation) chosen = s;
    if (!chosen) {
      refuse(pathOf(backups.directory()),
             fmt::format("no valid backup of generation {}", generation), err);
      return int(refused);
    }
    const SettingsRead read = SettingsReader::read(SettingsLocation::inFolder(folder), tabName);
    printLocation(read.location, out);
    printOutcome(read, out);
    const URL target = writeTarget(read);
    const auto kept = SettingsMigration::keptCopyURL(read);
    const auto source = SettingsMigration::readSource(read);
    const std::string what = fmt::format("generation {} ({})", chosen->generation, chosen->id);
    try {
      // For these two outcomes the call is made for its error and its result is dropped. A
      // recoveryRequired file is not held back here, so a backup can replace settings that cannot
      // be read.
      if (read.outcome.is<Outcome::UnsupportedSchema>() ||
          read.outcome.is<Outcome::CapacityExceeded>())
        (void)read.requireWritableSettings();
      // The bytes a restore would put in place, needed both for the comparison below and for the
      // size in the dry run.
      const Bytes bytes = SettingsMigration::restorationBytes(backups, *chosen, read.location);
      // Comes before the test of write, so a file that already holds exactly these bytes is left
      // alone even with --write.
      if (read.effectiveBytes == bytes) {
        out << "nothing to restore: " << pathOf(target) << " already holds " << what << "\n";
        return int(success);
      }
      if (!write) {
        out << "would restore: " << what << " to " << pathOf(target) << " (" << bytes.size()
            << " bytes)\n";
        if (kept && source)
          out << "would keep: " << pathOf(source->file) << " as " << pathOf(*kept) << "\n";
        out << "dry run: nothing was written; --write restores the backup\n";
        return int(success);
      }
      const SettingsRead result = SettingsMigration::restore(read, backups, *chosen);
      out << "restored: " << what << " to " << pathOf(target) << "\n";
      if (kept && source)
        out << "kept: " << pathOf(source->file) << " as " << pathOf(*kept) << "\n";
      out << "new ";
      printOutcome(result, out);
      return int(result.outcome.is<Outcome::Ready>() ? success : refused);
    } catch (const ConfigurationBackups::Failure&) {
      // Passed on to withBackups, which names the backup folder. The last handler here would blame
      // the settings file instead, so this one has to stand before it.
      throw;
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& error) {
      refuse(pathOf(target), "not restored: " + SettingsReader::describe(error), err);
      return int(refused);
    }
  });
}

// The deepest subcommand the command line chose: its usage is the one to show.
const CLI::App* chosen(const CLI::App& app) {
  // Follows the parsed subcommands downwards: for "backups restore" it goes from the app to
  // backups to restore. With no subcommand parsed, it returns the app itself.
  const CLI::App* at = &app;
  for (;;) {
    const auto next = at->get_subcommands();
    if (next.empty()) return at;
    at = next.front();
  }
}

}  // namespace

int runSettingsTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  try {
    CLI::App app{"Looks at the dock app's settings and their backups, and mends them.",
                 std::string(program)};
    app.require_subcommand(1);

    // The options write into these variables during parsing, so they have to outlive it.
    // Subcommands share them, as inspect and migrate do with file, which works because one command
    // runs per call.
    std::string file;
    bool asJson = false;
    bool write = false;
    std::string folder;
    std::int64_t generation = 0;

    auto* inspectCommand = app.add_subcommand("inspect", "how the dock app would read FILE");
    inspectCommand->add_option("FILE", file, "a settings file")->required();
    inspectCommand->add_flag("--json", asJson, "one JSON object instead of lines");

    auto* migrateCommand =
        app.add_subcommand("migrate", "what activating FILE's pending migration would write");
    migrateCommand->add_option("FILE", file, "a settings file")->required();
    migrateCommand->add_flag("--write", write, "activate it (without: a dry run)");

    auto* backupsCommand = app.add_subcommand("backups", "the configuration backups of a folder");
    // Makes "backups" alone a usage error; list, verify or restore must follow.
    backupsCommand->require_subcommand(1);
    auto* listCommand = backupsCommand->add_subcommand("list", "the backups, newest first");
    listCommand->add_option("DIR", folder, "the application folder")->required();
    auto* verifyCommand = backupsCommand->add_subcommand("verify", "checks every backup slot");
    verifyCommand->add_option("DIR", folder, "the application folder")->required();
    auto* restoreCommand =
        backupsCommand->add_subcommand("restore", "what restoring generation N would write");
    restoreCommand->add_option("N", generation, "the generation to restore")->required();
    restoreCommand->add_option("DIR", folder, "the application folder")->required();
    restoreCommand->add_flag("--write", write, "restore it (without: a dry run)");

    try {
      app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
      // CLI11 also reports a request for help as a ParseError, with exit code 0. That help goes to
      // out as a success, while real mistakes go to err with status 2.
      if (e.get_exit_code() == 0) {  // --help
        out << chosen(app)->help();
        return success;
      }
      err << program << ": " << e.what() << "\n" << chosen(app)->help();
      return usage;
    }

    try {
      // A subcommand converts to true when the command line named it. The three below backups are
      // tested directly, without testing backups first.
      if (*inspectCommand) return inspect(file, asJson, out);
      if (*migrateCommand) return migrate(file, write, out, err);
      if (*listCommand) return listBackups(folder, out, err);
      if (*verifyCommand) return verifyBackups(folder, out, err);
      if (*restoreCommand) return restoreBackup(generation, folder, write, out, err);
    } catch (const PathError& e) {
      err << program << ": " << e.path << ": " << e.why << "\n";
      return usage;
    } catch (const SettingsReadError& e) {
      // Only an unclassified file is treated as a problem with the given path, status 2. Other
      // kinds are rethrown past this try block to the outer handler, which returns 1.
      if (e.kind != SettingsReadError::Case::unclassifiedFile) throw;
      err << program << ": " << pathOf(e.url) << ": " << e.what() << "\n";
      return usage;
    }
    err << chosen(app)->help();
    return usage;
  } catch (const std::exception& e) {
    // Also catches what the command setup, the parser or a rethrow above lets through, so the
    // caller gets a status and a message instead of an exception.
    err << program << ": " << e.what() << "\n";
    return refused;
  } catch (...) {
    err << program << ": an unexpected failure\n";
    return refused;
  }
}

}  // namespace vidoduro::tools
