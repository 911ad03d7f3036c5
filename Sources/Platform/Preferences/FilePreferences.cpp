// Preference domains as JSON files, written atomically so that a crash mid-write leaves either
// the old or the new file, never a torn one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "Platform/Preferences/PreferenceDomain.hpp"
#include "VidoDuro/Support/JsonDecoder.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"

namespace platform {

namespace json = vidoduro::json;

json::Value jsonValue(const json::Decoder& in) {
  switch (in.kind()) {
    case json::Decoder::Kind::null: return json::Value();
    case json::Decoder::Kind::boolean: return json::Value(in.boolValue());
    case json::Decoder::Kind::signedInteger: return json::Value(in.int64Value());
    case json::Decoder::Kind::unsignedInteger: return json::Value(in.uint64Value());
    case json::Decoder::Kind::number: return json::Value(in.doubleValue());
    case json::Decoder::Kind::string: return json::Value(in.stringValue());
    case json::Decoder::Kind::array: {
      json::Value out = json::Value::array();
      in.forEachElement([&](const json::Decoder& element) { out.push(jsonValue(element)); });
      return out;
    }
    case json::Decoder::Kind::object: {
      json::Value out = json::Value::object();
      in.forEachMember([&](std::string_view key, const json::Decoder& member) { out.set(std::string(key), jsonValue(member)); });
      return out;
    }
  }
  return json::Value();
}

namespace {

// What is on disk for a domain.
struct DomainFile {
  enum class State { missing, object, damaged, unreadable };
  State state = State::missing;
  json::Value::Object values;  // the file's keys when it is an object, else empty
  std::string text;            // the bytes read
};

bool readWhole(const std::string& path, std::string& text, int& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return false;
  }
  char buffer[16384];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      ok = false;
    }
    break;
  }
  ::close(fd);
  return ok;
}

// A file that cannot be read now (no permission, an I/O error, a folder in its place) is not
// the same as no file: what it holds must not be replaced by only the changes made here.
DomainFile readDomainFile(const std::string& path) {
  DomainFile file;
  int error = 0;
  if (!readWhole(path, file.text, error)) {
    file.state = error == ENOENT ? DomainFile::State::missing : DomainFile::State::unreadable;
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

bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool makeFolders(const std::string& path) {
  std::string prefix;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    prefix = path.substr(0, slash == std::string::npos ? path.size() : slash);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool writeAtomically(const std::string& folder, const std::string& path, const std::string& text) {
  if (!makeFolders(folder)) return false;
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  const bool synced = ::fsync(dir) == 0;
  ::close(dir);
  return synced;
}

class FileDomain final : public PreferenceDomain {
 public:
  FileDomain(std::string folder, std::string path) : folder_(std::move(folder)), path_(std::move(path)) {
    view_ = readDomainFile(path_).values;
  }

  std::optional<json::Value> copy(std::string_view key) override {
    std::lock_guard lock(mutex_);
    for (const auto& [name, value] : view_) {
      if (name == key) return value;
    }
    return std::nullopt;
  }

  bool set(std::string_view key, json::Value value) override {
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
    // Changes go onto what is on disk now, so that keys others stored meanwhile survive.
    DomainFile onDisk = readDomainFile(path_);
    if (onDisk.state == DomainFile::State::unreadable) return false;  // the changes stay pending
    json::Value::Object merged = std::move(onDisk.values);
    if (!changes_.empty()) {
      // A damaged file is replaced, but its bytes are kept beside it for whoever wants them back.
      if (onDisk.state == DomainFile::State::damaged &&
          !writeAtomically(folder_, path_ + ".damaged", onDisk.text)) {
        return false;
      }
      for (auto& [key, value] : changes_) apply(merged, key, value ? &*value : nullptr);
      json::Value document{merged};
      std::string text;
      try {
        text = json::write(document, json::WriterOptions::settings);
      } catch (const std::exception&) {
        return false;  // a non-finite number: keep the changes pending, store nothing
      }
      if (!writeAtomically(folder_, path_, text + "\n")) return false;
      changes_.clear();
    }
    view_ = std::move(merged);
    return true;
  }

 private:
  static void apply(json::Value::Object& object, std::string_view key, const json::Value* value) {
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

  std::mutex mutex_;
  std::string folder_, path_;
  json::Value::Object view_;
  std::vector<std::pair<std::string, std::optional<json::Value>>> changes_;
};

}  // namespace

FilePreferences::FilePreferences(std::string root) : root_(std::move(root)) {}

std::optional<std::string> FilePreferences::defaultRoot() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
    return std::string(config) + "/Pelmora";
  }
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::string(home) + "/.config/Pelmora";
  return std::nullopt;
}

std::shared_ptr<PreferenceDomain> FilePreferences::domain(std::string_view name) {
  if (!isValidDomainName(name)) return nullptr;
  return std::make_shared<FileDomain>(root_, root_ + "/" + std::string(name) + ".json");
}

}  // namespace platform
