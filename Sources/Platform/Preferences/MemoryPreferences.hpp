#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Preferences/PreferenceDomain.hpp"

namespace platform {

// A domain kept in memory, for tests and the simulated desktop: it records the calls it
// received, and switches make its writes or its synchronisation fail. It refuses what the file
// store refuses.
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

// Domains in memory, one object per name for the life of this store.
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
