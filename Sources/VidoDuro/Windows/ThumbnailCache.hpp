#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// How usable a kept window picture is.
enum class ThumbnailFreshness {
  fresh,    // shown without a new capture
  stale,    // shown while a new capture is taken (when the capture gate allows it)
  missing,  // nothing to show
};

template <>
struct CaseNames<ThumbnailFreshness> {
  static constexpr std::string_view typeName = "ThumbnailCache.Freshness";
  static constexpr std::array<std::string_view, 3> names{"fresh", "stale", "missing"};
};

// The window pictures taken for previews, keyed by window: whether a kept picture is fresh enough
// to show without a new capture, and forgetting pictures by age, by disuse and by count.
//
// Time is seconds from the caller, one clock throughout. A call whose `now` is not a finite number
// finds nothing, keeps nothing and forgets nothing: an age computed from it means nothing.
//
// Reads hand out a copy of the kept value, so `Value` should be a cheap handle to the picture (a
// shared_ptr to an image, say) rather than the pixels themselves.
//
// A plain value, mutated from one thread at a time.
template <class Key, class Value, class Hash = std::hash<Key>, class KeyEqual = std::equal_to<Key>>
class ThumbnailCache {
 public:
  using Freshness = ThumbnailFreshness;

  static constexpr double freshFor = 2;     // seconds a picture is fresh, inclusive
  static constexpr double usableFor = 60;   // seconds a picture can be shown at all, inclusive
  static constexpr double idleLimit = 120;  // seconds of disuse after which expire forgets all
  static constexpr std::size_t capacity = 40;

  ThumbnailCache() = default;

  std::size_t count() const { return entries_.size(); }

  // fresh up to 2 seconds after the capture, stale up to 60, missing after that or without an
  // entry. Changes nothing.
  Freshness freshness(const Key& key, double now) const {
    const auto found = entries_.find(key);
    if (found == entries_.end() || !std::isfinite(now)) return Freshness::missing;
    const double age = now - found->second.captured;
    if (age <= freshFor) return Freshness::fresh;
    if (age <= usableFor) return Freshness::stale;
    return Freshness::missing;
  }

  // The kept picture when it is fresh or stale; reading it counts as use. A picture too old to
  // show is forgotten, and that read does not count as use.
  std::optional<Value> value(const Key& key, double now) {
    if (!std::isfinite(now)) return std::nullopt;
    const auto found = entries_.find(key);
    if (found == entries_.end()) return std::nullopt;
    if (freshness(key, now) == Freshness::missing) {
      entries_.erase(found);
      return std::nullopt;
    }
    found->second.used = now;
    lastUse_ = now;
    return found->second.value;
  }

  // Keeps `value` for `key`, captured now, replacing an earlier picture; then forgets the least
  // recently stored or read pictures while more than `capacity` are kept.
  void store(Value value, const Key& key, double now) {
    if (!std::isfinite(now)) return;
    entries_.insert_or_assign(key, Entry{std::move(value), now, now});
    lastUse_ = now;
    while (entries_.size() > capacity) {
      auto oldest = entries_.begin();
      for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->second.used < oldest->second.used) oldest = it;
      }
      entries_.erase(oldest);
    }
  }

  // Forgets the pictures whose key passes `test`; each key is tested once.
  template <class Test>
  void remove(Test&& test) {
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (test(static_cast<const Key&>(it->first))) {
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Forgets everything after more than `idleLimit` seconds without a store or a successful read,
  // else every picture more than `usableFor` seconds old.
  void expire(double now) {
    if (!std::isfinite(now)) return;
    if (now - lastUse_ > idleLimit) {
      entries_.clear();
      return;
    }
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (now - it->second.captured > usableFor) {
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Forgets every picture; the time of last use stays.
  void removeAll() { entries_.clear(); }

 private:
  struct Entry {
    Value value;
    double captured;  // when it was stored
    double used;      // when it was last stored or read
  };

  std::unordered_map<Key, Entry, Hash, KeyEqual> entries_;
  double lastUse_ = -std::numeric_limits<double>::infinity();
};

}  // namespace vidoduro
