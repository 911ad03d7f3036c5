/*
 * Converts between date-time texts and seconds since 1970 with integer day arithmetic. Reading
 * walks a cursor through the text with readDigits and expect, checks the ranges, and has
 * daysFromCivil turn the date into a day count. Writing splits the moment into whole seconds and
 * milliseconds, and civilFromDays turns the day count back into a date.
 */
#include "VidoDuro/Support/Date.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "VidoDuro/Support/Error.hpp"

namespace vidoduro {

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian), valid for all years used here.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // January and February count as the last months of the year before, so a leap day ends the
  // shifted year and later days need no correction.
  year -= month <= 2;
  // Integer division cuts towards zero; taking 399 off a negative year first makes it a floor, so
  // year -1 falls in era -1, not 0.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  // Months count from March as 0. The formula gives the days before each: 0 for March, 31 for
  // April, 61 for May.
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era of 400 years has 146097 days, and 719468 is the day number of 1970-01-01 counted from
  // 0000-03-01. That date gives era 4 and day 135080 of the era: 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

struct CivilDate {
  std::int64_t year;
  unsigned month, day;
};

// The inverse of daysFromCivil, with the same eras and years starting in March.
CivilDate civilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
  // Takes out the leap days before dividing by 365. On the last day of an era, 146096 - 100 + 4 -
  // 1 = 145999 gives year 399; without the last term it would give 400.
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Reverses the month formula: day 31 of the shifted year gives 157 / 153 = 1, April, and then
  // day 31 - 31 + 1 = 1.
  const unsigned mp = (5 * dayOfYear + 2) / 153;
  const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2);
  return {year, month, day};
}

bool isLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned daysInMonth(std::int64_t year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Reads exactly `count` decimal digits at `pos`, advancing it.
bool readDigits(std::string_view text, std::size_t& pos, std::size_t count, unsigned& value) {
  if (pos + count > text.size()) return false;
  value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  // The cursor moves only once all the digits have been read; after a failure it stays put, though
  // value may hold a partial number.
  pos += count;
  return true;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

enum class Fraction { optional, required, forbidden };

std::optional<double> parse(std::string_view text, Fraction fraction) {
  std::size_t pos = 0;
  unsigned year, month, day, hour, minute, second;
  if (!readDigits(text, pos, 4, year) || !expect(text, pos, '-') || !readDigits(text, pos, 2, month) ||
      !expect(text, pos, '-') || !readDigits(text, pos, 2, day) || !expect(text, pos, 'T') ||
      !readDigits(text, pos, 2, hour) || !expect(text, pos, ':') || !readDigits(text, pos, 2, minute) ||
      !expect(text, pos, ':') || !readDigits(text, pos, 2, second)) {
    return std::nullopt;
  }
  // The month must be checked before daysInMonth runs, because that function indexes its table
  // with month - 1.
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 59) {
    return std::nullopt;
  }

  std::uint32_t nanoseconds = 0;
  if (pos < text.size() && text[pos] == '.') {
    if (fraction == Fraction::forbidden) return std::nullopt;
    ++pos;
    std::size_t digits = 0;
    // The first digit is worth 100,000,000 nanoseconds and each later one a tenth of that, so
    // ".123" gives 123,000,000. The limit of nine digits also keeps the sum within 32 bits.
    std::uint32_t scale = 100'000'000;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      if (digits < 9) {
        nanoseconds += static_cast<std::uint32_t>(text[pos] - '0') * scale;
        scale /= 10;
      }
      ++digits;
      ++pos;
    }
    if (digits == 0) return std::nullopt;
  } else if (fraction == Fraction::required) {
    return std::nullopt;
  }

  std::int64_t offsetSeconds = 0;
  if (pos >= text.size()) return std::nullopt;
  if (text[pos] == 'Z') {
    ++pos;
  } else if (text[pos] == '+' || text[pos] == '-') {
    const bool negative = text[pos] == '-';
    ++pos;
    unsigned offsetHours, offsetMinutes;
    if (!readDigits(text, pos, 2, offsetHours) || !expect(text, pos, ':') ||
        !readDigits(text, pos, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59) {
      return std::nullopt;
    }
    // The offset is how far local time is ahead of UTC, so it is subtracted below: 12:00 at
    // "+02:00" takes off 7200 seconds and gives 10:00 UTC.
    offsetSeconds = (std::int64_t{offsetHours} * 60 + offsetMinutes) * 60;
    if (negative) offsetSeconds = -offsetSeconds;
  } else {
    return std::nullopt;
  }
  // Text left over after the offset makes the whole input invalid.
  if (pos != text.size()) return std::nullopt;

  const std::int64_t wholeSeconds = daysFromCivil(year, month, day) * 86400 + std::int64_t{hour} * 3600 +
                                    std::int64_t{minute} * 60 + second - offsetSeconds;
  return static_cast<double>(wholeSeconds) + static_cast<double>(nanoseconds) / 1e9;
}

// Writes the lowest `width` digits, padded with zeros. The value must not be negative, and width
// may be at most 8, the size of the buffer.
void appendDigits(std::string& out, std::int64_t value, int width) {
  char buffer[8];
  for (int i = width - 1; i >= 0; --i) {
    buffer[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(buffer, static_cast<std::size_t>(width));
}

// The first and last whole seconds that still fall in the years 0000 to 9999.
constexpr double kEarliest = -62167219200.0;  // 0000-01-01T00:00:00Z
constexpr double kLatest = 253402300800.0;    // 10000-01-01T00:00:00Z (exclusive)

}  // namespace

std::optional<double> parseIso8601(std::string_view text) { return parse(text, Fraction::optional); }

std::optional<double> parseIso8601(std::string_view text, bool fractional) {
  return parse(text, fractional ? Fraction::required : Fraction::forbidden);
}

std::string formatIso8601(double secondsSince1970, bool fractional) {
  // This range keeps the year to the four digits appendDigits writes; 10000 would come out as
  // "0000".
  if (!std::isfinite(secondsSince1970) || secondsSince1970 < kEarliest || secondsSince1970 >= kLatest) {
    throw Error("a date outside the years 0000 to 9999 cannot be written");
  }
  // Floor, not truncation, so that the fraction is never negative: -0.5 becomes -1 and 500
  // milliseconds, written as 1969-12-31T23:59:59.500Z.
  const double whole = std::floor(secondsSince1970);
  // The millisecond is the last one whose moment, as a reader of the text computes it
  // (whole + milliseconds / 1000), is not after the given moment. Far from 1970 a double cannot hold
  // every millisecond exactly, so a plain floor of the fraction could write the one before.
  auto momentOf = [whole](std::int64_t ms) { return whole + static_cast<double>(ms) / 1000.0; };
  auto milliseconds = static_cast<std::int64_t>(std::floor((secondsSince1970 - whole) * 1000.0));
  // For a tiny negative moment the difference rounds to a full second and gives 1000, which would
  // not fit in three digits.
  milliseconds = std::clamp<std::int64_t>(milliseconds, 0, 999);
  while (milliseconds > 0 && momentOf(milliseconds) > secondsSince1970) --milliseconds;
  while (milliseconds < 999 && momentOf(milliseconds + 1) <= secondsSince1970) ++milliseconds;

  const auto seconds = static_cast<std::int64_t>(whole);
  std::int64_t days = seconds / 86400;
  std::int64_t secondOfDay = seconds % 86400;
  // The remainder takes the sign of the dividend: second -1 gives day 0 and remainder -1,
  // corrected here to day -1 and second 86399.
  if (secondOfDay < 0) {
    secondOfDay += 86400;
    days -= 1;
  }
  const CivilDate date = civilFromDays(days);

  std::string out;
  out.reserve(24);
  appendDigits(out, date.year, 4);
  out.push_back('-');
  appendDigits(out, date.month, 2);
  out.push_back('-');
  appendDigits(out, date.day, 2);
  out.push_back('T');
  appendDigits(out, secondOfDay / 3600, 2);
  out.push_back(':');
  appendDigits(out, secondOfDay / 60 % 60, 2);
  out.push_back(':');
  appendDigits(out, secondOfDay % 60, 2);
  if (fractional) {
    out.push_back('.');
    appendDigits(out, milliseconds, 3);
  }
  out.push_back('Z');
  return out;
}

}  // namespace vidoduro
