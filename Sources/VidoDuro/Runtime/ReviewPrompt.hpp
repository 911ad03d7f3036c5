#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "VidoDuro/Support/Calendar.hpp"

namespace vidoduro {

// When to ask the user for a review of the app: at most once per app version, after use on at least
// three days and at least seven days after the first. Keeps nothing: the caller stores the record
// and passes in its day texts ("%04d-%02d-%02d").
namespace ReviewPrompt {

struct State {
  std::optional<std::string> firstUseDay;
  std::optional<std::string> lastActiveDay;
  std::int64_t activeDays;  // distinct days of use recorded
  std::optional<std::string> askedVersion;
  bool operator==(const State&) const = default;
};

inline constexpr int minimumActiveDays = 3;
inline constexpr int minimumDaysSinceFirstUse = 7;

// The record after use on `day`. Only a repeat of the last recorded day is not counted; days are
// told apart by their texts alone. The count saturates instead of wrapping.
State recordingUse(std::string_view day, const State& state);

// Whether to ask now, for the running app version `version`.
bool shouldAsk(const State& state, std::string_view today, std::string_view version);

// The day text of `instant` (seconds since 1970) in `calendar`; a component the calendar does not
// give is written as 0.
std::string dayString(double instant, const Calendar& calendar);

// Whole days from the first day text to the second (negative when the second is earlier), counted
// in the Gregorian calendar in UTC. Pieces between "-" that are not decimal integers are dropped
// and exactly three must remain; out-of-range months and days roll over into the next ones
// ("2025-02-30" is 2025-03-02). None for a text that is no date or a year outside -32767 to 32767.
std::optional<long long> daysBetween(std::string_view from, std::string_view to);

}  // namespace ReviewPrompt

}  // namespace vidoduro
