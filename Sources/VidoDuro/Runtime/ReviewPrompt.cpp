#include "VidoDuro/Runtime/ReviewPrompt.hpp"

#include <fmt/format.h>
#include <unicode/calendar.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdint>
#include <vector>

#include "VidoDuro/Support/IcuSupport.hpp"

namespace vidoduro::ReviewPrompt {

namespace {

// A piece of a day text read as a decimal integer (an optional "+" and digits), or nothing.
std::optional<std::int64_t> integer(std::string_view piece) {
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc{} || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

// The years <chrono> holds; outside them a day text gives no date.
constexpr std::int64_t minimumYear = -32767;
constexpr std::int64_t maximumYear = 32767;

std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Days since 1970-01-01 of the start of a day text's day, month and day overflowing into the next
// units as a lenient calendar does.
std::optional<std::int64_t> dayNumber(std::string_view text) {
  std::vector<std::int64_t> numbers;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t dash = text.find('-', start);
    const std::size_t end = dash == std::string_view::npos ? text.size() : dash;
    const std::string_view piece = text.substr(start, end - start);
    if (!piece.empty()) {
      if (const auto value = integer(piece)) numbers.push_back(*value);
    }
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  if (numbers.size() != 3) return std::nullopt;
  const std::int64_t year = numbers[0], month = numbers[1], day = numbers[2];
  // Bounds far beyond the supported years keep the arithmetic below from overflowing.
  constexpr std::int64_t bound = 1'000'000'000;
  if (year < minimumYear || year > maximumYear || month < -bound || month > bound ||
      day < -bound * 10 || day > bound * 10)
    return std::nullopt;
  const std::int64_t monthIndex = month - 1;
  const std::int64_t carriedYear = year + floorDivide(monthIndex, 12);
  if (carriedYear < minimumYear || carriedYear > maximumYear) return std::nullopt;
  const auto monthOfYear = static_cast<unsigned>(monthIndex - floorDivide(monthIndex, 12) * 12 + 1);
  using namespace std::chrono;
  const sys_days first{year_month_day{std::chrono::year{static_cast<int>(carriedYear)},
                                      std::chrono::month{monthOfYear}, std::chrono::day{1}}};
  const std::int64_t number = first.time_since_epoch().count() + (day - 1);
  // The day must land in a year the calendar holds.
  const sys_days result{days{number}};
  const year_month_day landed{result};
  if (int(landed.year()) < minimumYear || int(landed.year()) > maximumYear) return std::nullopt;
  return number;
}

}  // namespace

State recordingUse(std::string_view day, const State& state) {
  State out = state;
  if (!out.firstUseDay) out.firstUseDay = std::string(day);
  if (out.lastActiveDay && *out.lastActiveDay == day) return out;
  const std::int64_t counted = std::max<std::int64_t>(out.activeDays, 0);
  // A stored record may hold any number; the count stops at its largest value.
  out.activeDays = counted == INT64_MAX ? INT64_MAX : counted + 1;
  out.lastActiveDay = std::string(day);
  return out;
}

bool shouldAsk(const State& state, std::string_view today, std::string_view version) {
  if (version.empty()) return false;
  if (state.askedVersion && *state.askedVersion == version) return false;
  if (state.activeDays < minimumActiveDays) return false;
  if (!state.firstUseDay) return false;
  const auto days = daysBetween(*state.firstUseDay, today);
  return days && *days >= minimumDaysSinceFirstUse;
}

std::string dayString(double instant, const Calendar& calendar) {
  int year = 0, month = 0, day = 0;
  const auto ms = icusupport::milliseconds(instant);
  const auto cal = icusupport::calendar(calendar, icu::Locale::getRoot());
  if (ms && cal) {
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(*ms, status);
    if (U_SUCCESS(status)) {
      UErrorCode fieldStatus = U_ZERO_ERROR;
      // The year within its era, as the platform's year component gives it.
      const int y = cal->get(UCAL_YEAR, fieldStatus);
      const int m = cal->get(UCAL_MONTH, fieldStatus);
      const int d = cal->get(UCAL_DATE, fieldStatus);
      if (U_SUCCESS(fieldStatus)) {
        year = y;
        month = m + 1;
        day = d;
      }
    }
  }
  return fmt::format("{:04d}-{:02d}-{:02d}", year, month, day);
}

std::optional<long long> daysBetween(std::string_view from, std::string_view to) {
  const auto a = dayNumber(from);
  const auto b = dayNumber(to);
  if (!a || !b) return std::nullopt;
  return *b - *a;
}

}  // namespace vidoduro::ReviewPrompt
