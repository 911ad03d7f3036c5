#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "VidoDuro/Content/AIUsageReading.hpp"
#include "VidoDuro/Content/DockWidget.hpp"
#include "VidoDuro/Content/WidgetFace.hpp"
#include "VidoDuro/Content/WidgetReadings.hpp"
#include "VidoDuro/Support/Calendar.hpp"

namespace vidoduro {

// The faces of the widget tiles and when each has to be rebuilt. Pure: the caller passes the
// instant, the calendar (with its time zone), the locale and the latest readings; nothing is read
// from the system. Dates and numbers follow the locale's data (ICU): `locale` is an ICU locale
// identifier ("en_US", "de_DE"; empty: the process's default); instants are seconds since
// 1970-01-01 00:00 UTC.
namespace WidgetContent {

// The face of a widget at an instant. Missing readings give fixed placeholders ("…", an empty text
// or an absent field), never an error.
WidgetFace face(DockWidget widget, double at, const Calendar& calendar, const std::string& locale,
                const std::optional<BatteryReading>& battery,
                const std::optional<SystemLoadReading>& load,
                const std::optional<AIUsageReading>& usage);

// The shelf's face: the item count in the locale's digits (empty below 1) and a tray symbol that
// warns when items are missing.
WidgetFace shelfFace(std::int64_t count, std::int64_t missing, const std::string& locale,
                     std::string spoken);

struct ClockPattern {
  std::string time;   // the locale's hour and minutes, without a day period
  bool hasDayPeriod;  // the locale's clock names a day period ("AM"), shown apart from the time
  bool operator==(const ClockPattern&) const = default;
};
// The locale's pattern for the skeleton "jmm" with its day-period fields taken out (quoted text
// kept as it is) and the ends trimmed; "HH:mm" when nothing is left.
ClockPattern clockPattern(const std::string& locale);
// The same rule over a pattern already chosen: day-period fields ("a", "b", "B") outside quoted
// runs taken out, apostrophes and quoted text kept, tab and space separators trimmed from the ends.
ClockPattern withoutDayPeriod(const std::string& pattern);

// "powerplug" without a reading, the charging bolt while charging, else the gauge nearest the
// charge.
std::string batterySymbol(const std::optional<BatteryReading>& battery);

// When the face shown at `after` has to be rebuilt: the next minute for the clock, the next day for
// the date faces, a fixed step for the live readings, none for faces that change only with their
// readings; none for an instant that is not finite or a calendar that cannot count it.
std::optional<double> nextRefresh(DockWidget widget, double after, const Calendar& calendar);

// The earliest nextRefresh of the widgets, or none.
template <class Widgets>
std::optional<double> earliestRefresh(const Widgets& widgets, double after,
                                      const Calendar& calendar) {
  std::optional<double> earliest;
  for (const DockWidget widget : widgets) {
    const auto next = nextRefresh(widget, after, calendar);
    if (next && (!earliest || *next < *earliest)) earliest = next;
  }
  return earliest;
}
inline std::optional<double> earliestRefresh(std::initializer_list<DockWidget> widgets,
                                             double after, const Calendar& calendar) {
  return earliestRefresh<std::initializer_list<DockWidget>>(widgets, after, calendar);
}

}  // namespace WidgetContent

}  // namespace vidoduro
