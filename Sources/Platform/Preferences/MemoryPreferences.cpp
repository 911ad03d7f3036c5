/*
 * Keeps each preference domain as two lists of key-value pairs in memory: a view that `set` and
 * `remove` change and `copy` reads, and the stored values, which take those changes over at
 * `synchronize`. Writes, removals and synchronisations are logged, refused ones too, while reads
 * leave no trace. One mutex per domain guards the values, the log and the failure switches, and
 * the store hands out the same object for a name each time.
 */
#include "Platform/Preferences/MemoryPreferences.hpp"

#include "Platform/Preferences/PreferenceValues.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"

namespace platform {

namespace json = vidoduro::json;

namespace {

// The pointer leads into `object`, so it holds only until members are next added or erased.
json::Value* findMember(json::Value::Object& object, std::string_view key) {
  for (auto& [name, value] : object) {
    if (name == key) return &value;
  }
  return nullptr;
}

// A known key keeps its place in the order; a new one goes to the end.
void putMember(json::Value::Object& object, std::string_view key, json::Value value) {
  if (auto* existing = findMember(object, key)) {
    *existing = std::move(value);
  } else {
    object.emplace_back(std::string(key), std::move(value));
  }
}

bool eraseMember(json::Value::Object& object, std::string_view key) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (it->first == key) {
      object.erase(it);
      return true;
    }
  }
  return false;
}

// `set` builds its log text before it checks the value, so a value the writer throws on must still
// give a text.
std::string compact(const json::Value& value) {
  try {
    return json::write(value, json::WriterOptions::journal);
  } catch (const std::exception&) {
    return "<unwritable>";
  }
}

}  // namespace

std::optional<json::Value> MemoryPreferenceDomain::copy(std::string_view key) {
  std::lock_guard lock(mutex_);
  if (auto* value = findMember(pending_, key)) return *value;
  return std::nullopt;
}

bool MemoryPreferenceDomain::set(std::string_view key, json::Value value) {
  std::lock_guard lock(mutex_);
  std::string call = "set " + std::string(key) + " " + compact(value);
  if (writesFail_ || !isStorableValue(value)) {
    calls_.push_back(call + " refused");
    return false;
  }
  calls_.push_back(std::move(call));
  putMember(pending_, key, std::move(value));
  dirty_ = true;
  return true;
}

bool MemoryPreferenceDomain::remove(std::string_view key) {
  std::lock_guard lock(mutex_);
  if (writesFail_) {
    calls_.push_back("remove " + std::string(key) + " refused");
    return false;
  }
  calls_.push_back("remove " + std::string(key));
  // Removing an absent key also succeeds and marks the domain dirty.
  eraseMember(pending_, key);
  dirty_ = true;
  return true;
}

bool MemoryPreferenceDomain::synchronize() {
  std::lock_guard lock(mutex_);
  if (syncFails_) {
    calls_.push_back("synchronize refused");
    return false;
  }
  calls_.push_back("synchronize");
  // The whole view replaces the stored values here. Nothing `store` put in is lost by that,
  // because `store` writes to both lists.
  if (dirty_) stored_ = pending_;
  pending_ = stored_;
  dirty_ = false;
  return true;
}

void MemoryPreferenceDomain::setWritesFail(bool fail) {
  std::lock_guard lock(mutex_);
  writesFail_ = fail;
}

void MemoryPreferenceDomain::setSynchronizeFails(bool fail) {
  std::lock_guard lock(mutex_);
  syncFails_ = fail;
}

json::Value::Object MemoryPreferenceDomain::stored() const {
  std::lock_guard lock(mutex_);
  return stored_;
}

std::vector<std::string> MemoryPreferenceDomain::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void MemoryPreferenceDomain::clearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

void MemoryPreferenceDomain::store(std::string_view key, json::Value value) {
  std::lock_guard lock(mutex_);
  // This copies the value, as the next line moves it away. A pending change to the same key is
  // overwritten.
  putMember(stored_, key, value);
  putMember(pending_, key, std::move(value));
}

std::shared_ptr<PreferenceDomain> MemoryPreferences::domain(std::string_view name) {
  return memoryDomain(name);
}

std::shared_ptr<MemoryPreferenceDomain> MemoryPreferences::memoryDomain(std::string_view name) {
  if (!isValidDomainName(name)) return nullptr;
  std::lock_guard lock(mutex_);
  for (auto& [key, domain] : domains_) {
    if (key == name) return domain;
  }
  auto domain = std::make_shared<MemoryPreferenceDomain>();
  domains_.emplace_back(std::string(name), domain);
  return domain;
}

}  // namespace platform
