/*
 * Turns a bundle's launch agents into systemd user units by editing two directory entries, the
 * unit file and its link in default.target.wants, and reads the status back from those entries
 * instead of asking systemd. Registering builds the whole unit text first, checks the status, then
 * writes the unit, links it and has systemctl reload and start it. Unregistering stops the unit,
 * then removes the link and the file. Both first pass the name through one check, which is why
 * they can dereference the optional paths. Nothing is cached, so changes the user makes to the
 * files count at the next call.
 */
#include "Platform/LaunchAgent/SystemdUserAgents.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

#include "Platform/Bundle/PropertyList.hpp"
#include "VidoDuro/Storage/WriteBeside.hpp"

extern char** environ;

namespace platform {
namespace fs = std::filesystem;
namespace json = vidoduro::json;

namespace {

constexpr std::string_view plistSuffix = ".plist";
constexpr std::string_view unitSuffix = ".service";
// Marks a unit as written for a launch agent, so that only such units are ever removed.
constexpr std::string_view markerKey = "X-LaunchAgentPlist=";

// Maps "com.example.agent.plist" to "com.example.agent.service". The allowed characters leave out
// the slash, so the result is a single file name that cannot lead out of the units folder, and
// leave out spaces and line breaks, so it can be written into the unit text as it is.
std::optional<std::string> unitName(std::string_view plistName) {
  // A bare ".plist" is refused here, so the stem has at least one character and front() below is
  // valid.
  if (plistName.size() <= plistSuffix.size() || !plistName.ends_with(plistSuffix))
    return std::nullopt;
  const std::string_view stem = plistName.substr(0, plistName.size() - plistSuffix.size());
  // A leading "-" would make systemctl read the name as an option, and a leading "." would make a
  // hidden file. With at most 200 characters in the stem, the unit name has at most 208.
  if (stem.size() > 200 || stem.front() == '.' || stem.front() == '-') return std::nullopt;
  for (char c : stem) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' || c == ':';
    if (!allowed) return std::nullopt;
  }
  return std::string(stem) + std::string(unitSuffix);
}

// The throwing form of the name check, for operations that change something; the lookups use the
// optional form and answer nothing.
std::string requireUnitName(std::string_view plistName) {
  std::optional<std::string> name = unitName(plistName);
  if (!name)
    throw LaunchAgentError("Not a launch agent property list name: " + std::string(plistName));
  return *name;
}

// One word of an ExecStart line: quoted, with systemd's escapes, "%" and "$" doubled so that
// neither specifiers nor variables are expanded. Control characters cannot be written.
std::string execWord(std::string_view word) {
  std::string quoted = "\"";
  for (char c : word) {
    // Where char is signed, the bytes of a non-ASCII UTF-8 character are negative and would pass
    // for control characters; as unsigned values they are 0x80 or more and go through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F)
      throw LaunchAgentError("The launch agent's command line holds a control character.");
    // The escape goes in before the character itself, so the word 5%$a"b becomes "5%%$$a\"b" with
    // its outer quotes.
    if (c == '"' || c == '\\') quoted.push_back('\\');
    if (c == '%') quoted.push_back('%');
    if (c == '$') quoted.push_back('$');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

// Looks at the entry itself without following links, so a dangling link, or a unit masked by a
// link to /dev/null, still counts as present.
bool entryExists(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Looks for the marker line that unitText writes. The whole line must match, so a unit written for
// another property list does not count, and a file that cannot be read answers false, which makes
// unregistering leave it alone.
bool isOurUnit(const fs::path& file, std::string_view plistName) {
  std::ifstream in(file);
  std::string line;
  const std::string marker = std::string(markerKey) + std::string(plistName);
  while (std::getline(in, line)) {
    if (line == marker) return true;
  }
  return false;
}

// A unit file replaced with the storage's one durable replace: a fresh temporary file beside it,
// flushed, renamed over it, the folder flushed. systemd reads units as other users may, so 0644.
void writeAtomically(const fs::path& file, const std::string& text) {
  try {
    vidoduro::SettingsMigration::replaceAtomically(
        file.parent_path().string(), file.filename().string(),
        vidoduro::SettingsMigration::byteSpan(text), {.mode = 0644});
  } catch (const vidoduro::SettingsFileLock::Failure& failure) {
    // The storage failure carries an errno value; it is turned into the one error type that
    // callers of the interface are told to expect.
    throw LaunchAgentError("Cannot write " + file.string() + ": " + std::strerror(failure.code));
  }
}

bool runRealSystemctl(const std::vector<std::string>& arguments) {
  std::vector<std::string> words{"systemctl", "--user"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers refer to the strings inside words, so the list must be complete before this loop:
  // a later insertion could move the strings and leave argv dangling.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // All three streams go to /dev/null, so systemctl can neither wait for input nor mix its
  // messages into the program's output. The exit status is the only answer used.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, "systemctl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int result = 0;
  // A signal can interrupt the wait before the child has ended; the wait is then repeated, so the
  // call does not return while systemctl is still running.
  while (::waitpid(child, &result, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // A child ended by a signal has no exit status of its own and counts as failed.
  return WIFEXITED(result) && WEXITSTATUS(result) == 0;
}

// Relative values of either variable are passed over, since the units folder would then depend on
// the current directory. The password database is asked only when neither variable helps, and the
// last resort keeps the path absolute even for a user without a known home.
fs::path userConfigHome() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
    return config;
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
    return fs::path(home) / ".config";
  if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return fs::path(entry->pw_dir) / ".config";
  }
  return fs::path("/nonexistent") / ".config";
}

}  // namespace

SystemdUserAgents::Options SystemdUserAgents::defaultOptions(fs::path bundle) {
  return Options{std::move(bundle), userConfigHome(), &runRealSystemctl, &std::cout};
}

std::optional<fs::path> SystemdUserAgents::unitFile(std::string_view plistName) const {
  std::optional<std::string> name = unitName(plistName);
  if (!name) return std::nullopt;
  return unitsFolder() / *name;
}

std::optional<fs::path> SystemdUserAgents::wantsLink(std::string_view plistName) const {
  std::optional<std::string> name = unitName(plistName);
  if (!name) return std::nullopt;
  return unitsFolder() / "default.target.wants" / *name;
}

bool SystemdUserAgents::runSystemctl(const std::vector<std::string>& arguments) const {
  // Calling an empty std::function would throw, so a missing runner is answered as a failed
  // command instead.
  return options_.systemctl ? options_.systemctl(arguments) : false;
}

std::string SystemdUserAgents::unitText(std::string_view plistName) const {
  const std::string name = requireUnitName(plistName);
  const fs::path plistFile =
      options_.bundle / "Contents" / "Library" / "LaunchAgents" / std::string(plistName);
  const std::optional<json::Value> plist = PropertyList::readDictionary(plistFile);
  if (!plist)
    throw LaunchAgentError("The launch agent property list " + std::string(plistName) +
                           " is missing.");
  const json::Value* program = plist->find("BundleProgram");
  if (program == nullptr || program->kind() != json::Value::Kind::string) {
    throw LaunchAgentError("The launch agent property list names no BundleProgram.");
  }
  // The program must stay inside the bundle: a relative path without "..".
  const fs::path relative = fs::path(program->asString()).lexically_normal();
  // Normalising has already cancelled inner "..", so one that climbs out can only stand at the
  // front: "a/../../b" becomes "../b" and is refused, while "a/../b" becomes "b" and is accepted.
  // This check looks at the text alone and does not resolve links.
  if (relative.empty() || relative.is_absolute() || *relative.begin() == "..") {
    throw LaunchAgentError("The launch agent's BundleProgram lies outside the bundle.");
  }
  std::string exec = execWord((options_.bundle / relative).string());
  if (const json::Value* arguments = plist->find("ProgramArguments"); arguments != nullptr) {
    if (!arguments->isArray())
      throw LaunchAgentError("The launch agent's ProgramArguments is not a list.");
    const json::Value::Array& list = arguments->asArray();
    // Starts at 1 because the first entry is the program's own name, whose place the bundle path
    // has already taken. The list ["agent", "--quiet"] adds only "--quiet"; an empty list adds
    // nothing.
    for (std::size_t index = 1; index < list.size(); ++index) {
      if (list[index].kind() != json::Value::Kind::string) {
        throw LaunchAgentError(
            "The launch agent's ProgramArguments holds a value that is not a text.");
      }
      exec += " " + execWord(list[index].asString());
    }
  }
  std::ostringstream text;
  text << "[Unit]\n"
       << "Description=" << name.substr(0, name.size() - unitSuffix.size()) << "\n"
       << markerKey << plistName << "\n\n"
       << "[Service]\n"
       << "Type=simple\n"
       << "ExecStart=" << exec << "\n\n"
       << "[Install]\n"
       << "WantedBy=default.target\n";
  return text.str();
}

int SystemdUserAgents::status(std::string_view plistName) {
  const std::optional<fs::path> unit = unitFile(plistName);
  // A malformed name is answered as notFound here, whereas registering and unregistering throw for
  // it.
  if (!unit) return AppServiceStatus::notFound;
  const fs::path plistFile =
      options_.bundle / "Contents" / "Library" / "LaunchAgents" / std::string(plistName);
  if (!PropertyList::readDictionary(plistFile)) return AppServiceStatus::notFound;
  if (!entryExists(*unit)) return AppServiceStatus::notRegistered;
  std::error_code error;
  const fs::path link = *wantsLink(plistName);
  // Enabled needs a real link that leads to this very unit. A masked unit fails the regular file
  // test, because that test follows the link to /dev/null, and a link to some other file fails the
  // comparison. An error on the way also ends in requiresApproval, never in enabled.
  if (fs::is_symlink(fs::symlink_status(link, error)) && fs::is_regular_file(*unit, error) &&
      fs::equivalent(link, *unit, error) && !error) {
    return AppServiceStatus::enabled;
  }
  return AppServiceStatus::requiresApproval;
}

void SystemdUserAgents::registerAgent(std::string_view plistName) {
  // Built before anything is written: a bad name, a missing property list or an unusable program
  // throws here and leaves the disk as it was.
  const std::string text = unitText(plistName);
  const fs::path unit = *unitFile(plistName);
  const fs::path link = *wantsLink(plistName);
  const int current = status(plistName);
  if (current == AppServiceStatus::enabled) return;
  // A unit file without its link is taken as the user's decision, so it is neither rewritten nor
  // linked again.
  if (current == AppServiceStatus::requiresApproval) {
    throw LaunchAgentError("Operation not permitted: the login item " + unit.filename().string() +
                           " is disabled; allow it with systemctl --user enable " +
                           unit.filename().string());
  }
  std::error_code error;
  // The wants folder lies inside the units folder, so creating it creates both.
  fs::create_directories(link.parent_path(), error);
  if (error)
    throw LaunchAgentError("Cannot create " + link.parent_path().string() + ": " + error.message());
  writeAtomically(unit, text);
  // A link can be left over from a unit file that was deleted by hand. Creating a symbolic link
  // fails when the name is taken, so the old entry goes first.
  if (entryExists(link)) fs::remove(link, error);
  fs::create_symlink(unit, link, error);
  if (error) {
    fs::remove(unit, error);
    throw LaunchAgentError("Cannot enable " + unit.filename().string() + ": " + error.message());
  }
  // The unit counts from the next login on whatever systemd says now; starting it at once
  // is a courtesy.
  runSystemctl({"daemon-reload"});
  // Comes after the reload, so that systemd has read the new file before it is told to start it.
  // Neither result is checked.
  runSystemctl({"start", unit.filename().string()});
}

void SystemdUserAgents::unregisterAgent(std::string_view plistName) {
  const std::string name = requireUnitName(plistName);
  const fs::path unit = *unitFile(plistName);
  const fs::path link = *wantsLink(plistName);
  std::error_code error;
  // A unit the user masked (a link to /dev/null) is the user's own: it stays, and so does its
  // effect of keeping the agent from running.
  const bool masked = fs::is_symlink(fs::symlink_status(unit, error));
  // Kept for the steps below, so that stopping, deleting and reloading all apply to the same case.
  // The ownership check comes next, before the first change, so a foreign unit keeps its link as
  // well.
  const bool unitPresent = entryExists(unit) && !masked;
  if (unitPresent && !isOurUnit(unit, plistName)) {
    throw LaunchAgentError("The unit " + unit.string() + " was not written for " +
                           std::string(plistName) + "; it is left alone.");
  }
  // Stopping waits for the agent to end: it restores what it changed on SIGTERM.
  if (unitPresent) runSystemctl({"stop", name});
  // Also runs when the unit is absent or masked, which clears a leftover link; with neither entry
  // there, the whole call does nothing. Removing the link before the unit means that a failure in
  // between leaves the agent disabled.
  if (entryExists(link)) {
    fs::remove(link, error);
    if (error) throw LaunchAgentError("Cannot disable " + name + ": " + error.message());
  }
  // The reload follows the deletion, so that systemd drops the unit it had read from the file.
  if (unitPresent) {
    fs::remove(unit, error);
    if (error) throw LaunchAgentError("Cannot remove " + unit.string() + ": " + error.message());
    runSystemctl({"daemon-reload"});
  }
}

void SystemdUserAgents::openLoginItemsSettings() {
  if (options_.out == nullptr) return;
  *options_.out << "Login items are systemd user units in " << unitsFolder().string() << ".\n"
                << "List them with: systemctl --user list-unit-files --state=enabled,disabled\n"
                << "Allow one with: systemctl --user enable <unit>\n";
}

}  // namespace platform
