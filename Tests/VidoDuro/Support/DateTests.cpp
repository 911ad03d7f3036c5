/*
 * Checks the conversion between ISO 8601 texts and seconds since 1970, held as a double. Parsing
 * is strict and returns an empty result for a bad text, while formatting throws for a moment it
 * cannot write. The later tests join both directions, so that a text or a moment must survive the
 * round trip. Years run from 0000 to 9999, as four digits allow.
 */
#include "VidoDuro/Support/Date.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

#include "VidoDuro/Support/Error.hpp"

namespace vidoduro {
namespace {

TEST(Iso8601Parse, ReadsUtcAndOffsetTexts) {
  struct Case {
    const char* text;
    double seconds;
  };
  // The clock time in a text is local, so the offset is subtracted: 04:44:20+01:00 is 03:44:20
  // UTC, and 22:14:20-05:30 is the same moment on the next day. A fraction counts forward even
  // before 1970: 23:59:59.750 is -1 + 0.75 = -0.25.
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"2026-12-19T03:44:20Z", 1797651860},
      {"2026-12-19T04:44:20+01:00", 1797651860},
      {"2026-12-18T22:14:20-05:30", 1797651860},
      {"2026-12-19T03:44:20+00:00", 1797651860},
      {"2026-12-19T03:44:20-00:00", 1797651860},
      {"2026-12-19T23:59:59+23:59", 1797724799 - (23 * 3600 + 59 * 60)},
      {"2000-02-29T00:00:00Z", 951782400},       // leap year divisible by 400
      {"2024-02-29T12:00:00Z", 1709208000},      // ordinary leap year
      {"1900-03-01T00:00:00Z", -2203891200},     // 1900 is no leap year
      {"1969-12-31T23:59:59Z", -1},
      {"0000-01-01T00:00:00Z", -62167219200},
      {"9999-12-31T23:59:59Z", 253402300799},
      {"2026-12-19T03:44:20.5Z", 1797651860.5},
      {"2026-12-19T03:44:20.123Z", 1797651860.123},
      {"2026-12-19T04:44:20.250+01:00", 1797651860.25},
      {"1970-01-01T00:00:00.000000001Z", 1e-9},
      {"1970-01-01T00:00:00.1234567891234Z", 0.123456789},  // digits past the ninth do not count
      {"1969-12-31T23:59:59.750Z", -0.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto seconds = parseIso8601(c.text);
    ASSERT_TRUE(seconds.has_value());
    // Fractions such as .123 have no exact double, so a tiny difference is allowed.
    EXPECT_DOUBLE_EQ(*seconds, c.seconds);
  }
}

TEST(Iso8601Parse, RefusesInvalidDatesAndForms) {
  // Nothing is repaired or carried over: February 30 does not become March 2, and the whole text
  // must match, with no blanks around it.
  const char* cases[] = {
      "",
      "2026-12-19",
      "2026-12-19T03:44:20",         // no zone
      "2026-12-19 03:44:20Z",        // space for T
      "2026-12-19t03:44:20Z",        // lower-case t
      "2026-12-19T03:44:20z",        // lower-case z
      "2026-02-30T00:00:00Z",        // February 30
      "2025-02-29T00:00:00Z",        // not a leap year
      "1900-02-29T00:00:00Z",        // century, not a leap year
      "2026-04-31T00:00:00Z",        // April has 30 days
      "2026-13-01T00:00:00Z",        // month 13
      "2026-00-10T00:00:00Z",        // month 0
      "2026-12-00T00:00:00Z",        // day 0
      "2026-12-32T00:00:00Z",
      "2026-12-19T24:00:00Z",        // hour 24
      "2026-12-19T23:60:00Z",
      "2026-12-19T23:59:60Z",        // leap second
      "2026-12-19T03:44:20.Z",       // fraction without digits
      "2026-12-19T03:44:20,5Z",      // comma fraction
      "2026-12-19T03:44:20+0100",    // offset without colon
      "2026-12-19T03:44:20+01",      // offset without minutes
      "2026-12-19T03:44:20+24:00",   // offset hour out of range
      "2026-12-19T03:44:20+01:60",
      "2026-12-19T03:44:20Z ",       // trailing space
      " 2026-12-19T03:44:20Z",
      "2026-12-19T03:44:20ZZ",
      "2026-12-19T3:44:20Z",         // one-digit hour
      "26-12-19T03:44:20Z",          // two-digit year
      "+2026-12-19T03:44:20Z",
      "2026-1a-19T03:44:20Z",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parseIso8601(text).has_value());
  }
}

// Without the second argument both forms are read. With false a fraction is refused, with true it
// is required.
TEST(Iso8601Parse, OneFormReaderAcceptsOnlyItsForm) {
  EXPECT_TRUE(parseIso8601("2026-12-19T03:44:20Z", false).has_value());
  EXPECT_FALSE(parseIso8601("2026-12-19T03:44:20.123Z", false).has_value());
  EXPECT_TRUE(parseIso8601("2026-12-19T03:44:20.123Z", true).has_value());
  EXPECT_FALSE(parseIso8601("2026-12-19T03:44:20Z", true).has_value());
  // Asking for one form does not switch off the check of the date.
  EXPECT_FALSE(parseIso8601("2026-02-30T03:44:20.123Z", true).has_value());
}

TEST(Iso8601Format, WritesUtcWithOrWithoutMilliseconds) {
  struct Case {
    double seconds;
    const char* whole;
    const char* fractional;
  };
  // Digits are cut towards the past, never rounded up, so .9999 stays in its second. For -0.25
  // that means second -1 with 750 milliseconds. Yet 1797651860.123 must give .123 although its
  // double may lie slightly below.
  const Case cases[] = {
      {0, "1970-01-01T00:00:00Z", "1970-01-01T00:00:00.000Z"},
      {1797651860, "2026-12-19T03:44:20Z", "2026-12-19T03:44:20.000Z"},
      {1797651860.123, "2026-12-19T03:44:20Z", "2026-12-19T03:44:20.123Z"},
      {1797651860.9999, "2026-12-19T03:44:20Z", "2026-12-19T03:44:20.999Z"},  // cut, not rounded up
      {1797651860.0005, "2026-12-19T03:44:20Z", "2026-12-19T03:44:20.000Z"},
      {-1, "1969-12-31T23:59:59Z", "1969-12-31T23:59:59.000Z"},
      {-0.25, "1969-12-31T23:59:59Z", "1969-12-31T23:59:59.750Z"},         // towards the past
      {951782400, "2000-02-29T00:00:00Z", "2000-02-29T00:00:00.000Z"},
      {951868799.5, "2000-02-29T23:59:59Z", "2000-02-29T23:59:59.500Z"},
      {-2203891200, "1900-03-01T00:00:00Z", "1900-03-01T00:00:00.000Z"},
      {-62167219200, "0000-01-01T00:00:00Z", "0000-01-01T00:00:00.000Z"},
      {253402300799.5, "9999-12-31T23:59:59Z", "9999-12-31T23:59:59.500Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.whole);
    EXPECT_EQ(formatIso8601(c.seconds, false), c.whole);
    EXPECT_EQ(formatIso8601(c.seconds, true), c.fractional);
  }
}

// Simply cutting the double could turn a millisecond into the one before. Near 1797651860
// neighbouring doubles are about 0.00000024 seconds apart, near the end of year 9999 about
// 0.00003, both far below a millisecond, so the intended digit can still be recovered.
TEST(Iso8601Format, RoundTripsEveryMillisecondOfASecond) {
  const double bases[] = {0, 1797651860, -86400 * 365.0, 253402300798};
  for (double base : bases) {
    for (int ms = 0; ms < 1000; ++ms) {
      char fraction[8];
      std::snprintf(fraction, sizeof fraction, ".%03d", ms);
      const std::string whole = formatIso8601(base, false);
      // Drops the final Z, adds the three digits and puts the Z back.
      const std::string text = whole.substr(0, whole.size() - 1) + fraction + "Z";
      SCOPED_TRACE(text);
      auto seconds = parseIso8601(text);
      ASSERT_TRUE(seconds.has_value());
      EXPECT_EQ(formatIso8601(*seconds, true), text);
      EXPECT_EQ(formatIso8601(*seconds, false), whole);
    }
  }
}

TEST(Iso8601Format, RoundTripsEveryDayAcrossLeapYears) {
  // Two full 400-year cycles of days, from 1600 on, read back to the same text.
  const double start = *parseIso8601("1600-01-01T12:34:56Z");
  // 400 years have 400 * 365 + 97 = 146097 days, so the loop covers 292194 days and ends just
  // before 2400-01-01.
  for (int day = 0; day < 2 * 146097; day += 1) {
    const double seconds = start + day * 86400.0;
    const std::string text = formatIso8601(seconds, false);
    auto back = parseIso8601(text);
    ASSERT_TRUE(back.has_value()) << text;
    // Whole seconds of this size are exact in a double, so plain equality is right. ASSERT stops
    // at the first bad day instead of reporting thousands.
    ASSERT_EQ(*back, seconds) << text;
  }
  EXPECT_EQ(formatIso8601(start + 2 * 146097 * 86400.0, false), "2400-01-01T12:34:56Z");
}

TEST(Iso8601Format, RefusesMomentsItCannotWrite) {
  // 253402300800 is the first second of year 10000 and -62167219201 the last one before year 0000,
  // each just one second out of range.
  const double cases[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(), 253402300800.0, -62167219201.0, 1e300};
  for (double seconds : cases) {
    SCOPED_TRACE(seconds);
    EXPECT_THROW(formatIso8601(seconds, false), Error);
    EXPECT_THROW(formatIso8601(seconds, true), Error);
  }
}

}  // namespace
}  // namespace vidoduro
