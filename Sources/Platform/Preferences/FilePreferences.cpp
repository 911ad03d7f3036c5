// Preference domains as JSON files. Writers in every process serialise on a lock file beside the
// domain's file and replace the file atomically, so that a crash mid-write leaves either the old
// or the new file, never a torn one, and no writer's keys are lost.
#include "Platform/Preferences/FilePreferences.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

#include "Platform/Preferences/PreferenceValues.hpp"
#include "VidoDuro/Storage/WriteBeside.hpp"
#include "VidoDuro/Support/JsonDecoder.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"
#include "VidoDuro/Support/SystemCalls.hpp"
#include "VidoDuro/Support/Uuid.hpp"

namespace platform {

namespace json = vidoduro::json;

namespace {

using UniqueFd = vidoduro::UniqueDescriptor;

// Every call that touches the file system goes through the storage seam, so tests can break any
// single step.
vidoduro::SystemCalls& sys() { return vidoduro::SystemCalls::current(); }

constexpr std::size_t legacyTemporarySuffixLength = 6;
constexpr std::size_t uuidTextLength = 36;

// What is on disk for a domain.
struct DomainFile {
  enum class State { missing, object, damaged, unreadable };
  State state = State::missing;
  json::Value::Object values;  // the file's keys when it is an object, else empty
  std::string text;            // the bytes read
};

bool readAll(int fd, std::string& text) {
  char buffer[16384];
  for (;;) {
    const ssize_t n = sys().read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return true;
    } else if (errno != EINTR) {
      return false;
    }
  }
}

// The root folder, never through a symbolic link in its own place; errno tells why not.
UniqueFd openRoot(const std::string& root) {
  return UniqueFd(sys().open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool syncFolder(const std::string& path) {
  UniqueFd folder(sys().open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return folder && sys().fsync(folder.get()) == 0;
}

std::string parentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the folders of `root` that are missing, each flushed into its parent so that a crash
// cannot lose a folder whose files were already flushed, then opens the root.
UniqueFd makeRoot(const std::string& root) {
  if (UniqueFd folder = openRoot(root); folder || errno != ENOENT) return folder;
  std::size_t start = 0;
  while (start <= root.size()) {
    const std::size_t slash = root.find('/', start);
    const std::string prefix = root.substr(0, slash == std::string::npos ? root.size() : slash);
    if (!prefix.empty()) {
      if (sys().mkdirat(AT_FDCWD, prefix.c_str(), 0700) == 0) {
        if (!syncFolder(parentOf(prefix))) return UniqueFd();
      } else if (errno != EEXIST) {
        return UniqueFd();
      }
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return openRoot(root);
}

// A file that cannot be read now (no permission, an I/O error, a folder or a link in its place)
// is not the same as no file: what it holds must not be replaced by only the changes made here.
DomainFile readDomainFile(int folder, const std::string& name) {
  DomainFile file;
  UniqueFd fd(sys().openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!fd) {
    file.state = errno == ENOENT ? DomainFile::State::missing : DomainFile::State::unreadable;
    return file;
  }
  if (sys().fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      !readAll(fd.get(), file.text)) {
    file.state = DomainFile::State::unreadable;
    file.text.clear();
    return file;
  }
  try {
    const auto document = json::Document::parse(file.text);
    const json::Decoder root = document.root();
    if (root.kind() != json::Decoder::Kind::object) {
      file.state = DomainFile::State::damaged;
      return file;
    }
    file.values = jsonValue(root).asObject();
    file.state = DomainFile::State::object;
  } catch (const std::exception&) {
    file.state = DomainFile::State::damaged;
  }
  return file;
}

DomainFile readDomainFile(const std::string& root, const std::string& name) {
  UniqueFd folder = openRoot(root);
  if (!folder) {
    DomainFile file;
    file.state = errno == ENOENT ? DomainFile::State::missing : DomainFile::State::unreadable;
    return file;
  }
  return readDomainFile(folder.get(), name);
}

// Temporaries of `name` in either form a writer of this store ever used: "<name>." and six
// letters or digits (earlier versions), and ".<name>.<pid>-<UUID>.tmp" (replaceAtomically).
bool isTemporaryOf(std::string_view entry, std::string_view name) {
  auto alnum = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  if (entry.size() == name.size() + 1 + legacyTemporarySuffixLength && entry.starts_with(name) &&
      entry[name.size()] == '.') {
    const std::string_view suffix = entry.substr(name.size() + 1);
    return std::all_of(suffix.begin(), suffix.end(), alnum);
  }
  if (!entry.starts_with('.') || !entry.ends_with(".tmp")) return false;
  entry.remove_prefix(1);
  entry.remove_suffix(4);
  if (!entry.starts_with(name) || entry.size() <= name.size() || entry[name.size()] != '.')
    return false;
  const std::string_view rest = entry.substr(name.size() + 1);  // "<pid>-<UUID>"
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || rest.size() - dash - 1 != uuidTextLength)
    return false;
  const std::string_view pid = rest.substr(0, dash);
  return std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
         vidoduro::Uuid::parse(rest.substr(dash + 1)).has_value();
}

// Replaces `name` in `folder` durably with the storage's one atomic replace (mode 0600); on
// failure the old file is untouched and no temporary is left.
bool replaceFile(int folder, const std::string& name, const std::string& text) {
  try {
    vidoduro::SettingsMigration::replaceAtomically(folder, name,
                                                   vidoduro::SettingsMigration::byteSpan(text));
    return true;
  } catch (const vidoduro::Error&) {
    return false;
  }
}

// Removes temporaries of `names` that a killed writer left behind. Only those at least
// `minimumAge` old go: a younger one may belong to a writer that takes no lock.
void removeStaleTemporaries(int folder, const std::vector<std::string>& names, double minimumAge) {
  const int listing = ::dup(folder);
  if (listing < 0) return;
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return;
  }
  ::rewinddir(dir);
  std::vector<std::string> stale;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entryName = entry->d_name;
    bool ours = false;
    for (const std::string& name : names) ours = ours || isTemporaryOf(entryName, name);
    struct stat info {};
    if (ours && sys().fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && static_cast<double>(now - info.st_mtime) >= minimumAge) {
      stale.emplace_back(entryName);
    }
  }
  ::closedir(dir);
  for (const std::string& name : stale) sys().unlinkat(folder, name.c_str(), 0);
}

// Holds an exclusive flock on the lock file of a domain, shared by every process of the user.
class DomainLock {
 public:
  DomainLock(int folder, const std::string& name)
      : fd_(sys().openat(folder, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)) {
    if (!fd_) return;
    int result = 0;
    while ((result = sys().flock(fd_.get(), LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (result != 0) fd_.reset();
  }
  explicit operator bool() const { return static_cast<bool>(fd_); }

 private:
  UniqueFd fd_;  // closing it releases the lock
};

void apply(json::Value::Object& object, std::string_view key, const json::Value* value) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (it->first == key) {
      if (value) {
        it->second = *value;
      } else {
        object.erase(it);
      }
      return;
    }
  }
  if (value) object.emplace_back(std::string(key), *value);
}

class FileDomain final : public PreferenceDomain {
 public:
  FileDomain(std::string root, std::string name)
      : root_(std::move(root)),
        file_(std::move(name) + ".json"),
        view_(readDomainFile(root_, file_).values) {}

  std::optional<json::Value> copy(std::string_view key) override {
    std::lock_guard lock(mutex_);
    for (const auto& [name, value] : view_) {
      if (name == key) return value;
    }
    return std::nullopt;
  }

  bool set(std::string_view key, json::Value value) override {
    // Refused here rather than at the write: a value that can never be written would keep every
    // later synchronisation of the domain failing.
    if (!isStorableValue(value)) return false;
    std::lock_guard lock(mutex_);
    apply(view_, key, &value);
    changes_.emplace_back(std::string(key), std::move(value));
    return true;
  }

  bool remove(std::string_view key) override {
    std::lock_guard lock(mutex_);
    apply(view_, key, nullptr);
    changes_.emplace_back(std::string(key), std::nullopt);
    return true;
  }

  bool synchronize() override {
    std::lock_guard lock(mutex_);
    if (changes_.empty()) {
      DomainFile onDisk = readDomainFile(root_, file_);
      if (onDisk.state == DomainFile::State::unreadable) return false;
      view_ = std::move(onDisk.values);
      return true;
    }
    // Every failure below keeps the changes pending for the next call.
    const UniqueFd folder = makeRoot(root_);
    if (!folder) return false;
    const DomainLock domainLock(folder.get(), file_ + ".lock");
    if (!domainLock) return false;
    // Changes go onto what is on disk now, so that keys others stored meanwhile survive.
    DomainFile onDisk = readDomainFile(folder.get(), file_);
    if (onDisk.state == DomainFile::State::unreadable) return false;
    const std::string damaged = file_ + ".damaged";
    removeStaleTemporaries(folder.get(), {file_, damaged}, FilePreferences::staleTemporarySeconds);
    // A damaged file is replaced, but its bytes are kept beside it for whoever wants them back.
    if (onDisk.state == DomainFile::State::damaged &&
        !replaceFile(folder.get(), damaged, onDisk.text))
      return false;
    json::Value::Object merged = std::move(onDisk.values);
    for (auto& [key, value] : changes_) apply(merged, key, value ? &*value : nullptr);
    std::string text;
    try {
      text = json::write(json::Value{merged}, json::WriterOptions::settings);
    } catch (const std::exception&) {
      return false;
    }
    if (!replaceFile(folder.get(), file_, text + "\n")) return false;
    changes_.clear();
    view_ = std::move(merged);
    return true;
  }

 private:
  std::mutex mutex_;
  const std::string root_, file_;
  json::Value::Object view_;
  std::vector<std::pair<std::string, std::optional<json::Value>>> changes_;
};

// The live domain objects of this process, by file path: two callers asking for one domain share
// its pending changes and its lock instead of racing each other.
std::shared_ptr<PreferenceDomain> sharedDomain(const std::string& root, std::string_view name) {
  static std::mutex mutex;
  static std::map<std::string, std::weak_ptr<FileDomain>, std::less<>> domains;
  const std::string path = root + "/" + std::string(name) + ".json";
  std::lock_guard lock(mutex);
  for (auto it = domains.begin(); it != domains.end();) {
    it = it->second.expired() ? domains.erase(it) : std::next(it);
  }
  if (auto it = domains.find(path); it != domains.end()) {
    if (auto domain = it->second.lock()) return domain;
  }
  auto domain = std::make_shared<FileDomain>(root, std::string(name));
  domains[path] = domain;
  return domain;
}

}  // namespace

FilePreferences::FilePreferences(std::string root) : root_(std::move(root)) {}

std::optional<std::string> FilePreferences::defaultRoot() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
    return std::string(config) + "/Pelmora";
  }
  if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    return std::string(home) + "/.config/Pelmora";
  return std::nullopt;
}

std::shared_ptr<PreferenceDomain> FilePreferences::domain(std::string_view name) {
  if (!isValidDomainName(name)) return nullptr;
  return sharedDomain(root_, name);
}

}  // namespace platform
