/*
 * Checks when the minute and the local day containing an instant end, in seconds since 1970. Ends
 * are exclusive: an instant on a boundary belongs to the interval it starts. Where no end can be
 * worked out the result is empty.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "VidoDuro/Support/Calendar.hpp"

namespace vidoduro {
namespace {

TEST(CalendarIntervals, EndsOfMinutesAndDays) {
  const Calendar utc{"gregorian", "UTC"};
  const Calendar berlin{"gregorian", "Europe/Berlin"};
  const Calendar santiago{"gregorian", "America/Santiago"};
  struct Case {
    const char* name;
    Calendar calendar;
    double instant;
    std::optional<double> minute, day;
  };
  // Berlin's day runs from 1774738800 to 1774821600, which is 82800 seconds or 23 hours, so adding
  // 86400 to its start would be wrong. Half a second before the epoch ends at 0, so rounding goes
  // up, not away from zero.
  const Case cases[] = {
      {"inside a minute", utc, 1797675342.25, 1797675360, 1797724800},
      {"on a minute", utc, 1797675360, 1797675420, 1797724800},
      {"before the epoch", utc, -0.5, 0, 0},
      {"Berlin: a 23-hour day", berlin, 1774744200, 1774744260, 1774821600},
      {"Berlin: just after midnight", berlin, 1774738800, 1774738860, 1774821600},
      // Santiago skips the midnight that starts its summer time: the day ends at 01:00.
      {"Santiago: a skipped midnight", santiago, 1788624000, 1788624060, 1788667200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.calendar.endOfMinute(c.instant), c.minute);
    EXPECT_EQ(c.calendar.endOfDay(c.instant), c.day);
  }
}

TEST(CalendarIntervals, NoneForWhatCannotBeCounted) {
  const Calendar utc;
  EXPECT_TRUE(utc.hasKnownTimeZone());
  for (const double bad :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), 1e300}) {
    EXPECT_EQ(utc.endOfMinute(bad), std::nullopt) << bad;
    EXPECT_EQ(utc.endOfDay(bad), std::nullopt) << bad;
  }
  // An unknown zone gives no result instead of quietly counting in UTC.
  const Calendar nowhere{"gregorian", "Nowhere/Atlantis"};
  EXPECT_FALSE(nowhere.hasKnownTimeZone());
  EXPECT_EQ(nowhere.endOfDay(0), std::nullopt);
}

}  // namespace
}  // namespace vidoduro
