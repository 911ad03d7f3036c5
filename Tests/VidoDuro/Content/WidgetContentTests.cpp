/*
 * Pins down how raw readings become what a dock widget shows. Tick and page counts turn into
 * percentages, readings clamp them, and WidgetContent::face combines them with an instant,
 * calendar and locale into a WidgetFace of text, symbol, meter and spoken form. The face's key and
 * the refresh times are checked last. Instants, time zones and nearly all locales are fixed, so
 * expected strings and seconds can be written out exactly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "VidoDuro/Content/SystemLoad.hpp"
#include "VidoDuro/Content/WidgetContent.hpp"

namespace vidoduro {

// GoogleTest looks for PrintTo through the argument's own namespace, so this stands outside the
// unnamed namespace below. Absent text prints as a bare none and empty text as a pair of quotes,
// which keeps the two apart in a failure message.
void PrintTo(const WidgetFace& face, std::ostream* os) {
  const auto text = [](const std::optional<std::string>& t) {
    return t ? "\"" + *t + "\"" : std::string("none");
  };
  *os << caseName(face.widget) << " top " << text(face.top) << " value \"" << face.value
      << "\" bottom " << text(face.bottom) << " symbol " << text(face.symbol) << " meter "
      << (face.meter ? std::to_string(*face.meter) : "none") << " spoken \"" << face.spoken << "\"";
}

namespace {

using W = DockWidget;

const Calendar utc{"gregorian", "UTC"};
// Berlin is one hour ahead of UTC in December, enough to move both the hour and, late in the
// evening, the date.
const Calendar berlin{"gregorian", "Europe/Berlin"};
constexpr double morning = 1797675342;  // 2026-12-19T10:15:42Z, a Saturday
const std::string ellipsis = "\u2026";

TEST(SystemLoadPercent, ProcessorTicks) {
  // The tick counters are 32 bits wide and wrap, so increases have to be taken modulo 2^32: from
  // top - 5 to 5 is an increase of 11.
  constexpr std::uint32_t top = std::numeric_limits<std::uint32_t>::max();
  struct Case {
    const char* name;
    CPUTicks from, to;
    std::optional<int> expected;
  };
  // The third counter is idle time and the others count as busy. Half busy is (30 + 10 + 10) /
  // 100. When every counter wraps, the increases are 1, 1, 3 and 1, so 3 of 6 ticks are busy. One
  // tick of 8 is 12.5 and rounds up to 13. Identical samples have a total of zero and give no
  // percentage, and the all-busy row has a total that does not fit 32 bits.
  const Case cases[] = {
      {"identical samples", {5, 5, 5, 5}, {5, 5, 5, 5}, std::nullopt},
      {"half busy", {0, 0, 0, 0}, {30, 10, 50, 10}, 50},
      {"idle wrapped: an increase of 11", {0, 0, top - 5, 0}, {11, 0, 5, 0}, 50},
      {"every counter wrapped", {top, top, top, top}, {0, 0, 2, 0}, 50},
      {"a half rounds up", {0, 0, 0, 0}, {1, 0, 7, 0}, 13},
      {"a half at the bottom", {0, 0, 0, 0}, {1, 0, 199, 0}, 1},
      {"all busy", {0, 0, 0, 0}, {top, top, 0, top}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SystemLoad::cpuPercent(c.from, c.to), c.expected);
  }
}

TEST(SystemLoadPercent, MemoryPages) {
  constexpr std::uint64_t big = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    const char* name;
    MemoryCounts counts;
    std::optional<int> expected;
  };
  // The first number is the page size and the last the installed bytes. Used pages are internal
  // minus purgeable, not below zero, plus the next two counts: (1000 - 200) + 100 + 100 is 1000 of
  // 2000 pages, or 50. With purgeable at 500 and internal at 100 the difference counts as 0,
  // leaving 500 of 2000, or 25. No installed memory gives no result instead of a division by zero.
  const Case cases[] = {
      {"no installed memory", {4096, 10, 0, 0, 0, 0}, std::nullopt},
      {"half used", {4096, 1000, 200, 100, 100, 4096 * 2000}, 50},
      {"purgeable above internal: no app pages", {4096, 100, 500, 500, 0, 4096 * 2000}, 25},
      {"more than installed: capped", {4096, 5000, 0, 0, 0, 4096 * 2000}, 100},
      {"a half rounds up", {1, 1, 0, 0, 0, 8}, 13},
      {"counts that would overflow an integer sum", {big, big, 0, big, big, big}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SystemLoad::memoryPercent(c.counts), c.expected);
  }
}

TEST(SystemLoadPercent, LevelsAndClampedReadings) {
  using L = SystemLoad::Level;
  // Elevated starts at 70 and high at 90, each tested on both sides of the edge. Values outside 0
  // to 100 fall into the nearest level.
  const std::pair<int, L> levels[] = {{-5, L::normal},   {0, L::normal},    {69, L::normal},
                                      {70, L::elevated}, {89, L::elevated}, {90, L::high},
                                      {100, L::high},    {250, L::high}};
  for (const auto& [percent, level] : levels)
    EXPECT_EQ(SystemLoad::level(percent), level) << percent;
  // The refresh cases for cpu, memory and gpu further down expect this same step of 3 seconds.
  EXPECT_EQ(SystemLoad::interval, 3);

  // Construction clamps percentages to 0 through 100, so code that takes a reading need not check
  // the range again. A missing value stays missing and does not become 0.
  EXPECT_EQ(BatteryReading(120, false).percent, 100);
  EXPECT_EQ(BatteryReading(-5, true).percent, 0);
  const SystemLoadReading load(150, -3);
  EXPECT_EQ(load.cpuPercent, 100);
  EXPECT_EQ(load.memoryPercent, 0);
  EXPECT_EQ(SystemLoadReading(std::nullopt, 42), SystemLoadReading(std::nullopt, 42));
  EXPECT_FALSE(SystemLoadReading(std::nullopt, 42).cpuPercent);
}

TEST(WidgetSymbols, Battery) {
  // Without the bolt, the symbol is the nearest quarter: 12 is closer to 0 and 13 closer to 25,
  // and the other switches fall at 38, 63 and 88. A true flag overrides the level, so even 5
  // percent gets the full battery with a bolt. No reading at all means a power plug.
  const std::pair<std::optional<BatteryReading>, const char*> cases[] = {
      {std::nullopt, "powerplug"},
      {BatteryReading(5, true), "battery.100percent.bolt"},
      {BatteryReading(0, false), "battery.0percent"},
      {BatteryReading(12, false), "battery.0percent"},
      {BatteryReading(13, false), "battery.25percent"},
      {BatteryReading(37, false), "battery.25percent"},
      {BatteryReading(38, false), "battery.50percent"},
      {BatteryReading(62, false), "battery.50percent"},
      {BatteryReading(63, false), "battery.75percent"},
      {BatteryReading(87, false), "battery.75percent"},
      {BatteryReading(88, false), "battery.100percent"},
      {BatteryReading(100, false), "battery.100percent"},
  };
  for (const auto& [reading, symbol] : cases) {
    SCOPED_TRACE(symbol);
    EXPECT_EQ(WidgetContent::batterySymbol(reading), symbol);
  }
}

TEST(WidgetClock, PatternsWithAndWithoutADayPeriod) {
  // The second member tells whether the locale's pattern had a day period, which is cut from the
  // pattern so that it can be shown apart from the digits.
  EXPECT_EQ(WidgetContent::clockPattern("en_US"), (WidgetContent::ClockPattern{"h:mm", true}));
  EXPECT_EQ(WidgetContent::clockPattern("de_DE"), (WidgetContent::ClockPattern{"HH:mm", false}));
  struct Case {
    const char* pattern;
    WidgetContent::ClockPattern expected;
  };
  // The pattern letters a, b and B are removed with the space around them, but only outside
  // quotes: 'a' in quotes is literal text and stays. If nothing is left, the pattern falls back to
  // HH:mm, and the flag still records whether a day period was there, as the rows for "a" and for
  // empty text show.
  const Case cases[] = {
      {"h:mm a", {"h:mm", true}},
      {"a h:mm", {"h:mm", true}},
      {"h:mm\u202F"
       "a",
       {"h:mm", true}},  // a narrow no-break space is a space separator
      {"h:mm 'a'", {"h:mm 'a'", false}},
      {"h 'Uhr' mm", {"h 'Uhr' mm", false}},
      {"HH:mm B", {"HH:mm", true}},
      {"\th:mm b\t", {"h:mm", true}},
      {"a", {"HH:mm", true}},
      {"", {"HH:mm", false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(WidgetContent::withoutDayPeriod(c.pattern), c.expected);
  }
}

TEST(WidgetFaces, ClockAndDate) {
  struct Case {
    const char* name;
    W widget;
    Calendar calendar;
    const char* locale;
    std::optional<std::string> top;
    std::string value;
    std::optional<std::string> bottom;
    std::string spoken;
  };
  // On a 12-hour clock the day period moves to the bottom line, while the spoken text keeps the
  // time whole. Dates put the short weekday in capitals on top and speak the full weekday and
  // month in the locale's language.
  const Case cases[] = {
      {"clock, 12-hour", W::clock, utc, "en_US", std::nullopt, "10:15", "AM", "10:15 AM"},
      {"clock, 24-hour", W::clock, utc, "de_DE", std::nullopt, "10:15", std::nullopt, "10:15"},
      {"clock in the calendar's time zone", W::clock, berlin, "de_DE", std::nullopt, "11:15",
       std::nullopt, "11:15"},
      {"date", W::date, utc, "en_US", "SAT", "19", std::nullopt, "Saturday, December 19"},
      {"calendar, German", W::calendar, utc, "de_DE", "SA", "19", std::nullopt,
       "Samstag, 19. Dezember"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WidgetFace face = WidgetContent::face(c.widget, morning, c.calendar, c.locale,
                                                std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(face, (WidgetFace{c.widget, c.top, c.value, c.bottom, std::nullopt, std::nullopt,
                                c.spoken}));
  }
  // The weekday turns with the calendar's time zone: 23:30 UTC is Sunday in Berlin.
  const WidgetFace late = WidgetContent::face(W::date, 1797721200 + 1800, berlin, "en_US",
                                              std::nullopt, std::nullopt, std::nullopt);
  // 1797721200 is 23:00 UTC and so midnight in Berlin; half an hour later the day there is already
  // the 20th.
  EXPECT_EQ(late.top, "SUN");
  EXPECT_EQ(late.value, "20");
}

TEST(WidgetFaces, ReadingsAndPlaceholders) {
  // 41.6 has to round to 42 in the text, the meter and the spoken form of the codex case.
  const AIUsageReading usage{{AIUsageWindow(41.6, std::nullopt, 300)}, morning - 10};
  struct Case {
    const char* name;
    W widget;
    const char* locale;
    std::optional<BatteryReading> battery;
    std::optional<SystemLoadReading> load;
    std::optional<AIUsageReading> usage;
    WidgetFace expected;
  };
  // The load reading holds two different numbers, 42 and 7, so a mix-up of cpu and memory would
  // show. A missing reading gives an ellipsis with no meter and empty spoken text, so the
  // placeholder is not read aloud; a missing battery instead gives an empty value with the plug
  // symbol. The gpu row stays a placeholder although a load reading is passed. German puts a
  // no-break space before the percent sign.
  const Case cases[] = {
      {"battery",
       W::battery,
       "en_US",
       BatteryReading(42, false),
       std::nullopt,
       std::nullopt,
       {W::battery, std::nullopt, "42%", std::nullopt, "battery.50percent", std::nullopt, "42%"}},
      {"battery, German",
       W::battery,
       "de_DE",
       BatteryReading(88, true),
       std::nullopt,
       std::nullopt,
       {W::battery, std::nullopt, "88\u00A0%", std::nullopt, "battery.100percent.bolt",
        std::nullopt, "88\u00A0%"}},
      {"no battery",
       W::battery,
       "en_US",
       std::nullopt,
       std::nullopt,
       std::nullopt,
       {W::battery, std::nullopt, "", std::nullopt, "powerplug", std::nullopt, ""}},
      {"cpu",
       W::cpu,
       "en_US",
       std::nullopt,
       SystemLoadReading(42, 7),
       std::nullopt,
       {W::cpu, "CPU", "42%", std::nullopt, std::nullopt, 42, "42%"}},
      {"memory",
       W::memory,
       "en_US",
       std::nullopt,
       SystemLoadReading(42, 7),
       std::nullopt,
       {W::memory, "RAM", "7%", std::nullopt, std::nullopt, 7, "7%"}},
      {"memory without its value",
       W::memory,
       "en_US",
       std::nullopt,
       SystemLoadReading(42, std::nullopt),
       std::nullopt,
       {W::memory, "RAM", ellipsis, std::nullopt, std::nullopt, std::nullopt, ""}},
      {"cpu without a reading",
       W::cpu,
       "en_US",
       std::nullopt,
       std::nullopt,
       std::nullopt,
       {W::cpu, "CPU", ellipsis, std::nullopt, std::nullopt, std::nullopt, ""}},
      {"codex",
       W::codex,
       "en_US",
       std::nullopt,
       std::nullopt,
       usage,
       {W::codex, "Codex", "42%", std::nullopt, std::nullopt, 42, "42%"}},
      {"claude without a reading",
       W::claude,
       "en_US",
       std::nullopt,
       std::nullopt,
       std::nullopt,
       {W::claude, "Claude", ellipsis, std::nullopt, std::nullopt, std::nullopt, ""}},
      {"weather",
       W::weather,
       "en_US",
       std::nullopt,
       std::nullopt,
       std::nullopt,
       {W::weather, std::nullopt, ellipsis, std::nullopt, "cloud.sun.fill", std::nullopt, ""}},
      {"gpu",
       W::gpu,
       "en_US",
       std::nullopt,
       SystemLoadReading(42, 7),
       std::nullopt,
       {W::gpu, std::nullopt, ellipsis, std::nullopt, std::nullopt, std::nullopt, ""}},
      {"shelf",
       W::shelf,
       "en_US",
       std::nullopt,
       std::nullopt,
       std::nullopt,
       {W::shelf, std::nullopt, "", std::nullopt, "tray", std::nullopt, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WidgetContent::face(c.widget, morning, utc, c.locale, c.battery, c.load, c.usage),
              c.expected);
  }
  // For these widgets the face is the ellipsis alone, without a label, symbol or meter.
  for (const W widget : {W::bluetoothBattery, W::timer, W::ipAddress}) {
    EXPECT_EQ(
        WidgetContent::face(widget, morning, utc, "en_US", std::nullopt, std::nullopt,
                            std::nullopt),
        (WidgetFace{widget, std::nullopt, ellipsis, std::nullopt, std::nullopt, std::nullopt, ""}));
  }
}

TEST(WidgetFaces, InstantsNoCalendarCanHoldGiveEmptyDates) {
  // 1e300 is finite but far beyond any calendar date, so a check for finite numbers alone would
  // not be enough.
  for (const double bad :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300}) {
    SCOPED_TRACE(bad);
    for (const W widget : {W::clock, W::date}) {
      const WidgetFace face =
          WidgetContent::face(widget, bad, utc, "en_US", std::nullopt, std::nullopt, std::nullopt);
      EXPECT_EQ(face.value, "");
      // The top line may be absent or empty here; value_or accepts both, since the loop covers a
      // clock, which has no top line, as well as a date.
      EXPECT_EQ(face.top.value_or(""), "");
    }
  }
  // Only the presence of text is checked, because the default locale differs between machines.
  EXPECT_EQ(
      WidgetContent::face(W::clock, morning, utc, "", std::nullopt, std::nullopt, std::nullopt)
          .value.empty(),
      false);  // the process's default locale
}

TEST(WidgetFaces, Shelf) {
  struct Case {
    std::int64_t count, missing;
    const char* locale;
    std::string value;
    const char* symbol;
  };
  // A missing item outranks the tray symbols, even when the count is 0. Zero and negative counts
  // show no number, and 12345 is written without a grouping mark although German would normally
  // use one. The spoken text is passed in and comes back unchanged.
  const Case cases[] = {
      {0, 0, "en_US", "", "tray"},
      {0, 2, "en_US", "", "exclamationmark.triangle"},
      {3, 0, "en_US", "3", "tray.full"},
      {3, 1, "en_US", "3", "exclamationmark.triangle"},
      {12345, 0, "de_DE", "12345", "tray.full"},
      {-4, 0, "en_US", "", "tray"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " " + std::to_string(c.missing));
    EXPECT_EQ(WidgetContent::shelfFace(c.count, c.missing, c.locale, "3 items"),
              (WidgetFace{W::shelf, std::nullopt, c.value, std::nullopt, c.symbol, std::nullopt,
                          "3 items"}));
  }
}

TEST(WidgetFaces, Keys) {
  const WidgetFace cpu{W::cpu, "CPU", "42%", std::nullopt, std::nullopt, 42, "forty-two"};
  // The key joins top, value, bottom and symbol with bars, leaving absent ones empty so that
  // positions hold. The meter adds a fifth part only when it is set, so removing it also removes
  // one bar.
  EXPECT_EQ(cpu.key(), "widget:cpu:CPU|42%|||42");
  WidgetFace noMeter = cpu;
  noMeter.meter.reset();
  EXPECT_EQ(noMeter.key(), "widget:cpu:CPU|42%||");
  WidgetFace spoken = cpu;
  spoken.spoken = "other";
  // Spoken text counts for equality but not for the key, so two unequal faces can share one key.
  EXPECT_EQ(spoken.key(), cpu.key());
  EXPECT_NE(spoken, cpu);
  const WidgetFace clock{W::clock, std::nullopt, "10:15", "AM", std::nullopt, std::nullopt, ""};
  EXPECT_EQ(clock.key(), "widget:clock:|10:15|AM|");
  const WidgetFace shelf{W::shelf, std::nullopt, "", std::nullopt, "tray", std::nullopt, ""};
  EXPECT_EQ(shelf.key(), "widget:shelf:|||tray");
}

TEST(WidgetRefresh, NextAndEarliest) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    W widget;
    double after;
    Calendar calendar;
    std::optional<double> expected;
  };
  // The result lies strictly after the given instant: a clock asked exactly on the minute gets the
  // next one, 60 seconds later. Days end by the calendar's zone: 1797719400 is 23:30 in Berlin,
  // and midnight follows 1800 seconds later. Battery, weather and shelf have no timed refresh. NaN
  // gives none even for cpu, which needs no calendar, and an unknown time zone gives none for the
  // clock.
  const Case cases[] = {
      {"clock: the next minute", W::clock, morning, utc, 1797675360},
      {"clock on the minute: the one after", W::clock, 1797675360, utc, 1797675420},
      {"date: the next midnight", W::date, 1797724770, utc, 1797724800},
      {"calendar: midnight in the calendar's time zone", W::calendar, 1797719400, berlin,
       1797721200},
      {"cpu", W::cpu, morning, utc, morning + 3},
      {"memory", W::memory, morning, utc, morning + 3},
      {"gpu", W::gpu, morning, utc, morning + 3},
      {"codex", W::codex, morning, utc, morning + 60},
      {"claude", W::claude, morning, utc, morning + 60},
      {"bluetooth battery", W::bluetoothBattery, morning, utc, morning + 60},
      {"timer", W::timer, morning, utc, morning + 1},
      {"ip address", W::ipAddress, morning, utc, morning + 15},
      {"battery", W::battery, morning, utc, std::nullopt},
      {"weather", W::weather, morning, utc, std::nullopt},
      {"shelf", W::shelf, morning, utc, std::nullopt},
      {"not a number", W::cpu, nan, utc, std::nullopt},
      {"clock at infinity", W::clock, std::numeric_limits<double>::infinity(), utc, std::nullopt},
      {"an unknown time zone", W::clock, morning, Calendar{"gregorian", "Mars/Olympus"},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WidgetContent::nextRefresh(c.widget, c.after, c.calendar), c.expected);
  }
  // The instant is 42 seconds past the minute, so the clock is due in 18 seconds. The cpu step of
  // 3 comes before that, but the codex step of 60 comes after it, and so does midnight.
  EXPECT_EQ(WidgetContent::earliestRefresh({W::cpu, W::clock}, morning, utc), morning + 3);
  EXPECT_EQ(WidgetContent::earliestRefresh({W::date, W::codex, W::clock}, morning, utc),
            1797675360);
  // Widgets without a timed refresh add nothing to the minimum, so a list of only such widgets
  // gives the same empty result as an empty list.
  EXPECT_EQ(WidgetContent::earliestRefresh({W::battery, W::shelf}, morning, utc), std::nullopt);
  const std::vector<W> none;
  EXPECT_EQ(WidgetContent::earliestRefresh(none, morning, utc), std::nullopt);
}

}  // namespace
}  // namespace vidoduro
