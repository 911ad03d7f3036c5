// Preference domains as JSON files, written atomically so that a crash mid-write leaves either
// the old or the new file, never a torn one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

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

// The domain's file as an object; empty when missing or unreadable as one.
json::Value::Object readDomainFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  try {
    const auto document = json::Document::parse(text.str());
    const json::Decoder root = document.root();
    if (root.kind() != json::Decoder::Kind::object) return {};
    return jsonValue(root).asObject();
  } catch (const std::exception&) {
    return {};
  }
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
    view_ = readDomainFile(path_);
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
    json::Value::Object merged = readDomainFile(path_);
    if (!changes_.empty()) {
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
