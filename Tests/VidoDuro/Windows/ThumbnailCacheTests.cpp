/*
 * Checks a cache that ages its pictures against the time passed with the calls, so the tests need
 * no real clock. freshness() grades an entry and leaves it in place, while value() returns it,
 * counts as a use for eviction and drops it once it is too old. Storing beyond 40 entries evicts
 * one, and expire() and remove() can clear out several. Each case starts with a new cache, because
 * reads and stores alter what later calls find.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "VidoDuro/Windows/ThumbnailCache.hpp"

namespace vidoduro {
namespace {

using Cache = ThumbnailCache<int, std::string>;
using Freshness = Cache::Freshness;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// A picture stored at 100 is fresh up to 102 and stale up to 160, both ends included. A time
// before the store, 99, still counts as fresh.
TEST(ThumbnailCacheFreshness, TwoAndSixtySecondsInclusive) {
  struct Case {
    double now;
    Freshness freshness;
  };
  const std::vector<Case> cases = {
      {99, Freshness::fresh},      {100, Freshness::fresh},   {102, Freshness::fresh},
      {102.5, Freshness::stale},   {160, Freshness::stale},   {160.5, Freshness::missing},
      {1e300, Freshness::missing}, {nan, Freshness::missing}, {inf, Freshness::missing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    Cache cache;
    cache.store("picture", 7, 100);
    EXPECT_EQ(cache.freshness(7, c.now), c.freshness);
    EXPECT_EQ(cache.freshness(8, c.now), Freshness::missing);
    EXPECT_EQ(cache.count(), 1u);  // asking changes nothing
  }
}

TEST(ThumbnailCacheRead, ReturnsUsablePicturesAndForgetsTooOldOnes) {
  struct Case {
    double now;
    std::optional<std::string> value;
    // Tells a removal from a mere refusal: both return no picture, but a time that is not finite
    // leaves the entry in.
    std::size_t countAfter;
  };
  const std::vector<Case> cases = {
      {102, "picture", 1},      {160, "picture", 1},
      {160.5, std::nullopt, 0},  // a read that finds it too old removes it
      {nan, std::nullopt, 1},    // a broken clock forgets nothing
      {-inf, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    Cache cache;
    cache.store("picture", 7, 100);
    EXPECT_EQ(cache.value(7, c.now), c.value);
    EXPECT_EQ(cache.count(), c.countAfter);
    EXPECT_EQ(cache.value(8, c.now), std::nullopt);
  }
}

TEST(ThumbnailCacheStore, ReplacesAndRestartsTheAge) {
  Cache cache;
  cache.store("old", 1, 100);
  cache.store("new", 1, 150);
  EXPECT_EQ(cache.count(), 1u);
  EXPECT_EQ(cache.freshness(1, 152), Freshness::fresh);
  // Usable because the age counts from the second store: 210 - 150 = 60, against 110 from the
  // first.
  EXPECT_EQ(cache.value(1, 210), "new");
  // A picture whose store time is NaN is not kept.
  cache.store("never", 2, nan);
  EXPECT_EQ(cache.count(), 1u);
}

TEST(ThumbnailCacheStore, EvictsTheLeastRecentlyUsedAboveForty) {
  struct Case {
    std::string name;
    int readBeforeOverflow;  // a key read just before the 41st store, or -1
    int evicted;
  };
  const std::vector<Case> cases = {
      {"the earliest stored goes first", -1, 0},
      {"a read keeps a picture in; the next oldest goes", 0, 1},
      {"a read of a later key changes nothing for the first", 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cache cache;
    // Each key is stored at a time equal to itself, which gives the keys a clear order of use. At
    // 46 the oldest is 46 s old, so a key missing there was evicted and not too old.
    for (int key = 0; key < 40; ++key) cache.store(std::to_string(key), key, key);
    EXPECT_EQ(cache.count(), 40u);
    if (c.readBeforeOverflow >= 0) {
      EXPECT_TRUE(cache.value(c.readBeforeOverflow, 45).has_value());
    }
    cache.store("41st", 40, 46);
    EXPECT_EQ(cache.count(), 40u);
    for (int key = 0; key <= 40; ++key) {
      SCOPED_TRACE(key);
      EXPECT_EQ(cache.freshness(key, 46) == Freshness::missing, key == c.evicted);
    }
  }
}

// At 110 the ages are 110, 60 and 10 s, so key 0 alone goes. The read at 100 leaves key 1 at an
// age of 60, measured from its store.
TEST(ThumbnailCacheExpire, ByIdlenessAndByAge) {
  struct Case {
    std::string name;
    double lastReadAt;  // a successful read of key 1 at this time, or NaN for none
    double expireAt;
    std::vector<int> kept;
  };
  // Key 0 stored at 0, key 1 at 50, key 2 at 100.
  const std::vector<Case> cases = {
      {"pictures older than 60 s go; 60 s stays", nan, 110, {1, 2}},
      {"a read does not make a picture younger", 100, 110, {1, 2}},
      {"more than 120 s after the last store every picture goes", nan, 220.5, {}},
      {"a clock that went back forgets nothing", nan, -5, {0, 1, 2}},
      {"a broken clock forgets nothing", nan, nan, {0, 1, 2}},
      {"an infinite time forgets nothing", nan, inf, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cache cache;
    cache.store("a", 0, 0);
    cache.store("b", 1, 50);
    cache.store("c", 2, 100);
    // NaN marks a case without a read, and isnan() is needed because NaN compares unequal even to
    // itself.
    if (!std::isnan(c.lastReadAt)) {
      ASSERT_TRUE(cache.value(1, c.lastReadAt).has_value());
    }
    cache.expire(c.expireAt);
    std::vector<int> kept;
    for (int key = 0; key < 3; ++key) {
      // Read back by freshness at the time the pictures were stored, so age does not hide them.
      if (cache.freshness(key, key * 50) != Freshness::missing) kept.push_back(key);
    }
    EXPECT_EQ(kept, c.kept);
  }
}

TEST(ThumbnailCacheRemove, ByKeyTestAndAll) {
  Cache cache;
  for (int key = 0; key < 6; ++key) cache.store(std::to_string(key), key, 10);
  std::vector<int> tested;
  cache.remove([&](const int& key) {
    tested.push_back(key);
    return key % 2 == 0;
  });
  // Sorted because the order in which the keys are visited is not part of the check.
  std::sort(tested.begin(), tested.end());
  EXPECT_EQ(tested, (std::vector<int>{0, 1, 2, 3, 4, 5}));  // each key once
  EXPECT_EQ(cache.count(), 3u);
  EXPECT_EQ(cache.value(1, 11), "1");
  EXPECT_EQ(cache.value(2, 11), std::nullopt);
  cache.removeAll();
  EXPECT_EQ(cache.count(), 0u);
  EXPECT_EQ(cache.value(1, 11), std::nullopt);
}

}  // namespace
}  // namespace vidoduro
