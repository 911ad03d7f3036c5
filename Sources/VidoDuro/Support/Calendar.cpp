/*
 * Finds the next minute or day boundary after an instant by leaving the field arithmetic to ICU.
 * Both public lookups go through startOfNext, which converts seconds to ICU's milliseconds, builds
 * a fresh ICU calendar for the caller's system and zone, moves it one unit on and clears the
 * smaller fields. A failed step ends in an empty optional.
 */
#include "VidoDuro/Support/Calendar.hpp"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>

#include "VidoDuro/Support/IcuSupport.hpp"

namespace vidoduro {

namespace {

std::unique_ptr<icu::TimeZone> zone(const std::string& identifier) {
  return std::unique_ptr<icu::TimeZone>(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(identifier)));
}

// ICU answers an identifier it does not know with its "unknown" zone rather than null, so a null
// check alone would miss it.
bool isUnknown(const icu::TimeZone& tz) { return tz == icu::TimeZone::getUnknown(); }

enum class Unit { minute, day };

std::optional<double> startOfNext(const Calendar& calendar, double instant, Unit unit) {
  const auto ms = icusupport::milliseconds(instant);
  if (!ms || !calendar.hasKnownTimeZone()) return std::nullopt;
  const auto cal = icusupport::calendar(calendar, icu::Locale::getRoot());
  if (!cal) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(*ms, status);
  if (unit == Unit::day) {
    // Day first, then the clock fields: a midnight the time zone skips resolves to the day's first
    // moment instead of the day before.
    cal->add(UCAL_DATE, 1, status);
    cal->set(UCAL_HOUR_OF_DAY, 0);
    cal->set(UCAL_MINUTE, 0);
  } else {
    cal->add(UCAL_MINUTE, 1, status);
  }
  cal->set(UCAL_SECOND, 0);
  cal->set(UCAL_MILLISECOND, 0);
  const UDate next = cal->getTime(status);
  // ICU calls do nothing once status holds a failure, so this one check covers the steps above.
  if (U_FAILURE(status) || !(next > *ms)) return std::nullopt;
  return next / 1000.0;
}

}  // namespace

namespace icusupport {

std::optional<UDate> milliseconds(double instant) {
  // In milliseconds this is 8.0e15, still below 2^53, so a double holds each whole millisecond
  // exactly.
  constexpr double limit = 8.0e12;  // seconds
  if (!std::isfinite(instant) || std::fabs(instant) > limit) return std::nullopt;
  return instant * 1000.0;
}

icu::Locale locale(const std::string& identifier) {
  return identifier.empty() ? icu::Locale::getDefault() : icu::Locale(identifier.c_str());
}

std::unique_ptr<icu::Calendar> calendar(const Calendar& calendar, const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale withSystem(locale);
  withSystem.setKeywordValue("calendar", calendar.identifier.c_str(), status);
  if (U_FAILURE(status)) return nullptr;
  // createInstance adopts the zone, hence release().
  std::unique_ptr<icu::Calendar> out(
      icu::Calendar::createInstance(zone(calendar.timeZone).release(), withSystem, status));
  if (U_FAILURE(status)) return nullptr;
  return out;
}

}  // namespace icusupport

bool Calendar::hasKnownTimeZone() const {
  const auto tz = zone(timeZone);
  return tz && !isUnknown(*tz);
}

std::optional<double> Calendar::endOfMinute(double instant) const {
  return startOfNext(*this, instant, Unit::minute);
}

std::optional<double> Calendar::endOfDay(double instant) const {
  return startOfNext(*this, instant, Unit::day);
}

}  // namespace vidoduro
