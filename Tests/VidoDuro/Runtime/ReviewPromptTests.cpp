/*
 * Checks when the app may ask for a review, from a small state of days and counts. `recordingUse`
 * returns a new state for each day of use, `shouldAsk` judges that state against today and the
 * version, and `daysBetween` and `dayString` supply the date arithmetic and the day text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "VidoDuro/Runtime/ReviewPrompt.hpp"

namespace vidoduro::ReviewPrompt {
namespace {

// The members in order are first day, last day, active days and the version already asked for.
State empty() { return State{std::nullopt, std::nullopt, 0, std::nullopt}; }

TEST(ReviewPromptRecording, CountsADayOnceInARow) {
  State s = recordingUse("2025-03-01", empty());
  EXPECT_EQ(s, (State{"2025-03-01", "2025-03-01", 1, std::nullopt}));
  EXPECT_EQ(recordingUse("2025-03-01", s), s);
  s = recordingUse("2025-03-02", s);
  EXPECT_EQ(s, (State{"2025-03-01", "2025-03-02", 2, std::nullopt}));
  // Only a repeat of the last day is not counted.
  s = recordingUse("2025-03-01", s);
  EXPECT_EQ(s, (State{"2025-03-01", "2025-03-01", 3, std::nullopt}));
}

// A negative count is taken as zero, so -5 becomes 1 after one use. At INT64_MAX the count stays
// put, since adding one would overflow. The days "d" and "e" show that recording does not read
// them as dates.
TEST(ReviewPromptRecording, KeepsAskedVersionAndCountsFromZeroOrSaturates) {
  EXPECT_EQ(recordingUse("d", State{std::nullopt, std::nullopt, -5, "1.2"}),
            (State{"d", "d", 1, "1.2"}));
  EXPECT_EQ(recordingUse("e", State{"a", "d", INT64_MAX, std::nullopt}).activeDays, INT64_MAX);
}

TEST(ReviewPromptAsking, EachRefusalInTurn) {
  const State ready{"2025-03-01", "2025-03-05", 3, std::nullopt};
  struct Case {
    const char* name;
    State state;
    const char* today;
    const char* version;
    bool ask;
  };
  // `ready` sits on both limits: three active days, and first used seven days before 2025-03-08.
  // Each refusing row breaks one condition. The last day may be "x", as it has no say in the
  // answer.
  const Case table[] = {
      {"seven days after", ready, "2025-03-08", "2.0", true},
      {"six days after", ready, "2025-03-07", "2.0", false},
      {"two active days", State{"2025-03-01", "2025-03-05", 2, std::nullopt}, "2026-01-01", "2.0",
       false},
      {"empty version", ready, "2025-03-08", "", false},
      {"asked this version", State{"2025-03-01", "x", 3, "2.0"}, "2025-03-08", "2.0", false},
      {"asked another version", State{"2025-03-01", "x", 3, "1.0"}, "2025-03-08", "2.0", true},
      {"no first day", State{std::nullopt, "x", 3, std::nullopt}, "2025-03-08", "2.0", false},
      {"first day a word", State{"yesterday", "x", 3, std::nullopt}, "2025-03-08", "2.0", false},
      {"first day two numbers", State{"2025-03", "x", 3, std::nullopt}, "2025-03-08", "2.0", false},
      {"today no date", ready, "soon", "2.0", false},
  };
  for (const Case& row : table) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(shouldAsk(row.state, row.today, row.version), row.ask);
  }
}

TEST(ReviewPromptDays, ReadsLenientlyAndNormalises) {
  struct Case {
    const char* from;
    const char* to;
    std::optional<long long> days;
  };
  // The text is split at the hyphens, pieces that are empty or no integer are dropped, and exactly
  // three must remain. Day 30 of February 2025 is two days past the 28th, so it counts as 2 March;
  // day 0 of March is 28 February. Numbers out of range give no answer.
  const Case table[] = {
      {"2025-03-08", "2025-03-01", -7},
      {"2025-3-1", "2025-03-08", 7},
      {"2025--03-01", "2025-03-08", 7},
      {"2025-03", "2025-03-08", std::nullopt},
      {"2025-03-01-02", "2025-03-08", std::nullopt},
      {"2025-x-03-01", "2025-03-08", 7},  // a piece that is no integer is dropped
      {"2025-02-30", "2025-03-02", 0},    // day overflow rolls into March
      {"2025-13-01", "2026-01-01", 0},    // month overflow rolls into the next year
      {"2025-00-01", "2024-12-01", 0},
      {"2025-03-00", "2025-02-28", 0},
      {"2024-02-28", "2024-03-01", 2},  // a leap year
      {"1900-02-28", "1900-03-01", 1},  // not one
      {"1970-01-01", "2025-03-01", 20148},
      {"32768-01-01", "2025-03-01", std::nullopt},
      {"99999999999999999999-01-01", "2025-03-01", std::nullopt},
      {"2025-9223372036854775807-01", "2025-03-01", std::nullopt},
      {"2025-01-9223372036854775807", "2025-03-01", std::nullopt},
      {"", "2025-03-01", std::nullopt},
  };
  for (const Case& row : table) {
    SCOPED_TRACE(std::string(row.from) + " to " + row.to);
    EXPECT_EQ(daysBetween(row.from, row.to), row.days);
  }
}

TEST(ReviewPromptDays, DayTextInTheCallersCalendar) {
  EXPECT_EQ(dayString(1740787200.0, Calendar{}), "2025-03-01");  // 2025-03-01 00:00 UTC
  EXPECT_EQ(dayString(1740787199.0, Calendar{"gregorian", "UTC"}), "2025-02-28");
  // One second before midnight UTC is already 00:59:59 on 1 March in Berlin, so the time zone
  // decides the day.
  EXPECT_EQ(dayString(1740787199.0, Calendar{"gregorian", "Europe/Berlin"}), "2025-03-01");
  const std::string early = dayString(-31020000000.0, Calendar{});  // in the year 987
  EXPECT_EQ(early.substr(0, 5), "0987-");
  // Infinity has no date, so it gives a fixed text of zeros in the usual shape.
  EXPECT_EQ(dayString(std::numeric_limits<double>::infinity(), Calendar{}), "0000-00-00");
}

}  // namespace
}  // namespace vidoduro::ReviewPrompt
