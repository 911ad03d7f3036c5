/*
 * Checks the texts and equality of settings read errors, and which read outcomes let settings be
 * written. The first test builds errors through their factories and compares what() with fixed
 * sentences. The second runs a table: each row fills a fresh SettingsRead with an outcome and, in
 * all rows but one, settings, then expects either a matching error or those settings back.
 */
#include <gtest/gtest.h>

#include "VidoDuro/Storage/SettingsRead.hpp"
#include "VidoDuro/Storage/SettingsReadError.hpp"

namespace vidoduro {
namespace {

using Outcome = SettingsRead::Outcome;

TEST(SettingsReadError, Texts) {
  EXPECT_STREQ(SettingsReadError::unsupportedSchema(6).what(),
               "The settings use tabs schema 6 of a later version of Pelmora; they are left as "
               "they are.");
  EXPECT_STREQ(SettingsReadError::recoveryRequired("Damaged.").what(), "Damaged.");
  EXPECT_STREQ(SettingsReadError::capacityExceeded(5000000).what(),
               "The settings would be 5000000 bytes; at most 4194304 can be written.");
  // The path is shown decoded, so %20 reads as a space, and its trailing slash stays.
  EXPECT_STREQ(SettingsReadError::unclassifiedFile(*URL::parse("file:///tmp/a%20b/")).what(),
               "/tmp/a b/ cannot name a settings file.");
  EXPECT_EQ(SettingsReadError::capacityExceeded(1), SettingsReadError::capacityExceeded(1));
  EXPECT_FALSE(SettingsReadError::capacityExceeded(1) == SettingsReadError::capacityExceeded(2));
}

TEST(SettingsRead, RequireWritableSettings) {
  struct Case {
    const char* name;
    Outcome outcome;
    bool withSettings;
    std::optional<SettingsReadError> error;
  };
  // The first three outcomes must refuse even though settings are present; the fourth refuses
  // because there are none, although its outcome is ready. The last three hand the settings over.
  const std::vector<Case> cases{
      {"recovery", Outcome::recoveryRequired("Broken."), true,
       SettingsReadError::recoveryRequired("Broken.")},
      {"later schema", Outcome::unsupportedSchema(7), true,
       SettingsReadError::unsupportedSchema(7)},
      {"too large", Outcome::capacityExceeded(9), true, SettingsReadError::capacityExceeded(9)},
      {"ready without settings", Outcome::ready(), false,
       SettingsReadError::recoveryRequired("No readable settings.")},
      {"missing", Outcome::missing(), true, std::nullopt},
      {"migration", Outcome::migrationPending(), true, std::nullopt},
      {"upgrade", Outcome::upgradePending(), true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsRead read;
    read.outcome = c.outcome;
    if (c.withSettings) read.settings = DockSettings();
    if (c.error) {
      try {
        read.requireWritableSettings();
        // Reached only when a call that must throw returns instead; without it such a row would
        // pass unnoticed.
        ADD_FAILURE() << "no error";
      } catch (const SettingsReadError& e) {
        EXPECT_EQ(e, *c.error);
      }
    } else {
      EXPECT_EQ(read.requireWritableSettings(), *read.settings);
    }
  }
}

}  // namespace
}  // namespace vidoduro
