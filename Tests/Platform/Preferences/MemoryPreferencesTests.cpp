/*
 * Checks the preference domain that lives in memory, logs its calls and can be switched to fail.
 * It keeps written values apart from stored ones, and `synchronize` carries them over.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Platform/Preferences/MemoryPreferences.hpp"

namespace {

using platform::MemoryPreferenceDomain;
namespace json = vidoduro::json;

TEST(MemoryPreferenceDomain, SwitchesRefuseWritesOrSynchronisation) {
  MemoryPreferenceDomain domain;
  domain.set("a", json::Value(true));
  ASSERT_TRUE(domain.synchronize());

  domain.setSynchronizeFails(true);
  domain.set("a", json::Value(false));
  EXPECT_FALSE(domain.synchronize());
  // Still true: the write of false was accepted, but the refused `synchronize` did not carry it
  // over.
  EXPECT_EQ(domain.stored(), (json::Value::Object{{"a", json::Value(true)}}));

  domain.setSynchronizeFails(false);
  domain.setWritesFail(true);
  EXPECT_FALSE(domain.set("b", json::Value(1)));
  EXPECT_FALSE(domain.remove("a"));
  EXPECT_FALSE(domain.copy("b"));
  // Refused calls are logged too, with a suffix, while `copy` leaves no entry.
  EXPECT_EQ(domain.calls(), (std::vector<std::string>{"set a true", "synchronize", "set a false",
                                                      "synchronize refused", "set b 1 refused",
                                                      "remove a refused"}));
}

TEST(MemoryPreferenceDomain, RefusesWhatTheFileStoreCannotStore) {
  MemoryPreferenceDomain domain;
  const double infinity = std::numeric_limits<double>::infinity();
  // The infinity sits in a list inside an object, so the check has to look into nested values.
  EXPECT_FALSE(
      domain.set("x", json::Value::object().set("a", json::Value::array().push(infinity))));
  EXPECT_FALSE(domain.copy("x"));
  EXPECT_TRUE(domain.set("y", json::Value(1.5)));
  EXPECT_TRUE(domain.synchronize());
  EXPECT_EQ(domain.stored(), (json::Value::Object{{"y", json::Value(1.5)}}));
}

}  // namespace
