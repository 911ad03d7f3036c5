#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VidoDuro/Support/JsonDecoder.hpp"
#include "VidoDuro/Support/JsonValue.hpp"

namespace platform {

// The macOS Dock's preference domain.
inline constexpr std::string_view dockPreferenceDomain = "com.apple.dock";

// One preference domain of the current user: keys with property-list-like values (Booleans,
// numbers, texts, lists, dictionaries). Changes are made in memory and stored by `synchronize`,
// which also takes up what others stored meanwhile. Thread-safe.
class PreferenceDomain {
 public:
  virtual ~PreferenceDomain() = default;
  virtual std::optional<vidoduro::json::Value> copy(std::string_view key) = 0;
  // Answers whether the change was taken (a domain that cannot be written refuses it).
  virtual bool set(std::string_view key, vidoduro::json::Value value) = 0;
  virtual bool remove(std::string_view key) = 0;
  // Stores pending changes and re-reads the domain; answers whether that succeeded.
  virtual bool synchronize() = 0;
};

// Opens the domains of the current user.
class Preferences {
 public:
  virtual ~Preferences() = default;
  // The domain with this name; nothing for a name that cannot be a domain (empty, "." or "..",
  // or holding "/" or a NUL).
  virtual std::shared_ptr<PreferenceDomain> domain(std::string_view name) = 0;
};

// A read JSON value as a value to store (objects keep their order).
vidoduro::json::Value jsonValue(const vidoduro::json::Decoder& in);

// Whether a text can name a domain (and so a file of its own).
bool isValidDomainName(std::string_view name);

// The domains as JSON files, one per domain, "<root>/<domain>.json", pretty and sorted. The
// default root is $XDG_CONFIG_HOME/Pelmora, or ~/.config/Pelmora when that is not set (an
// absolute path only). Writes are atomic: a temporary file beside the domain's file, flushed to
// disk, renamed over it, and the folder flushed. A file that cannot be read as a JSON object reads
// as an empty domain and is replaced only by a successful write.
class FilePreferences final : public Preferences {
 public:
  explicit FilePreferences(std::string root);
  // The default root; nothing when neither $XDG_CONFIG_HOME nor $HOME is an absolute path.
  static std::optional<std::string> defaultRoot();

  std::shared_ptr<PreferenceDomain> domain(std::string_view name) override;
  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

// Domains kept in memory, for tests: each records the calls it received, and switches make its
// writes or its synchronisation fail.
class MemoryPreferenceDomain final : public PreferenceDomain {
 public:
  std::optional<vidoduro::json::Value> copy(std::string_view key) override;
  bool set(std::string_view key, vidoduro::json::Value value) override;
  bool remove(std::string_view key) override;
  bool synchronize() override;

  // Refuse `set` and `remove` (nothing changes).
  void setWritesFail(bool fail);
  // `synchronize` answers false and nothing pending is stored.
  void setSynchronizeFails(bool fail);
  // The stored values, as synchronised.
  vidoduro::json::Value::Object stored() const;
  // The calls so far as "set KEY VALUE", "remove KEY", "synchronize" ("refused" appended when the
  // call failed), VALUE in compact JSON.
  std::vector<std::string> calls() const;
  void clearCalls();
  // Puts a value straight into the stored domain, as another process would.
  void store(std::string_view key, vidoduro::json::Value value);

 private:
  mutable std::mutex mutex_;
  vidoduro::json::Value::Object stored_;
  vidoduro::json::Value::Object pending_;  // the view: stored plus changes not yet synchronised
  bool dirty_ = false;
  bool writesFail_ = false, syncFails_ = false;
  std::vector<std::string> calls_;
};

class MemoryPreferences final : public Preferences {
 public:
  std::shared_ptr<PreferenceDomain> domain(std::string_view name) override;
  // The same domain as `domain`, typed for scripting.
  std::shared_ptr<MemoryPreferenceDomain> memoryDomain(std::string_view name);

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::shared_ptr<MemoryPreferenceDomain>>> domains_;
};

}  // namespace platform
