#pragma once

#include <optional>
#include <string>

namespace vidoduro {

// A calendar as the caller chose it: the calendar system and the time zone its days and minutes are
// counted in. A plain value; the date work is done with the platform's locale data (ICU). Instants
// are seconds since 1970-01-01 00:00 UTC.
struct Calendar {
  std::string identifier =
      "gregorian";               // a calendar system ("gregorian", "buddhist", "japanese"...)
  std::string timeZone = "UTC";  // an IANA time zone identifier ("Europe/Berlin")

  bool operator==(const Calendar&) const = default;

  // Whether the platform knows the time zone.
  bool hasKnownTimeZone() const;

  // The start of the minute after the one that holds `instant`; none for an instant that is not a
  // finite date the calendar can hold or an unknown time zone.
  std::optional<double> endOfMinute(double instant) const;
  // The start of the day after the one that holds `instant` (the next midnight in the time zone, or
  // the first moment of that day where midnight is skipped); none as for endOfMinute.
  std::optional<double> endOfDay(double instant) const;
};

}  // namespace vidoduro
