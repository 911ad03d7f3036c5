/*
 * Works out what a widget tile shows and speaks at a given instant. The face function picks the
 * content by widget, shelfFace builds the shelf tile from its counts, and nextRefresh tells when a
 * tile is due again. Clock and date texts take a locale pattern from bestPattern and run it
 * through formatted, while the percent widgets share percentFace. When ICU fails, a fallback or an
 * empty text takes the place of an error. The only state kept between calls is the mutex-guarded
 * pattern table in bestPattern.
 */
#include "VidoDuro/Content/WidgetContent.hpp"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "VidoDuro/Content/AIUsage.hpp"
#include "VidoDuro/Content/SystemLoad.hpp"
#include "VidoDuro/Support/IcuSupport.hpp"

namespace vidoduro::WidgetContent {

namespace {

// The value of a face that has nothing to show yet.
constexpr const char* ellipsis = "\u2026";

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// The instant formatted with a fixed pattern in the calendar's system and time zone.
std::string formatted(double at, const std::string& pattern, const Calendar& calendar,
                      const icu::Locale& locale) {
  const auto ms = icusupport::milliseconds(at);
  // An instant that has no millisecond form gives an empty text, as does a formatter that cannot
  // be built.
  if (!ms) return std::string();
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat formatter(icu::UnicodeString::fromUTF8(pattern), locale, status);
  if (U_FAILURE(status)) return std::string();
  // If no calendar can be made, the formatter keeps its own default one for the locale.
  if (const auto cal = icusupport::calendar(calendar, locale)) formatter.setCalendar(*cal);
  icu::UnicodeString out;
  formatter.format(*ms, out);
  return utf8(out);
}

// The locale's best pattern for a skeleton, or the fallback when its data has none.
std::string lookUpBestPattern(const icu::Locale& locale, const char* skeleton,
                              const char* fallback) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status) || !generator) return fallback;
  const icu::UnicodeString pattern =
      generator->getBestPattern(icu::UnicodeString(skeleton), UDATPG_MATCH_NO_OPTIONS, status);
  if (U_FAILURE(status) || pattern.isEmpty()) return fallback;
  return utf8(pattern);
}

// The locale's best pattern for a skeleton, or the fallback when its data has none. Loading a
// locale's pattern data costs about a millisecond, so the answers (fixed for the life of the
// process) are kept; a handful of locales and three skeletons ever meet here, and the table starts
// over should it ever grow past a bound.
std::string bestPattern(const icu::Locale& locale, const char* skeleton, const char* fallback) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, std::string>, std::string> known;
  constexpr std::size_t bound = 256;
  // The fallback is not part of the key, and a fallback that was used is kept like any other
  // answer. Each skeleton must therefore always come with the same fallback, as it does in this
  // code.
  std::pair<std::string, std::string> key{locale.getName(), skeleton};
  {
    const std::lock_guard<std::mutex> lock(mutex);
    if (const auto found = known.find(key); found != known.end()) return found->second;
  }
  // The slow lookup runs without the lock, so two threads may both do it for the same key. That
  // only costs time: emplace keeps the first entry, and both threads return their own copy.
  std::string pattern = lookUpBestPattern(locale, skeleton, fallback);
  const std::lock_guard<std::mutex> lock(mutex);
  if (known.size() >= bound) known.clear();
  known.emplace(std::move(key), pattern);
  return pattern;
}

std::string percentText(int percent, const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> formatter(
      icu::NumberFormat::createPercentInstance(locale, status));
  if (U_SUCCESS(status) && formatter) {
    formatter->setMaximumFractionDigits(0);
    icu::UnicodeString out;
    // The percent formatter multiplies by 100, so 42 has to go in as 0.42.
    formatter->format(static_cast<double>(percent) / 100.0, out);
    if (!out.isEmpty()) return utf8(out);
  }
  return std::to_string(percent) + " %";
}

// Plain digits of the locale, no grouping.
std::string countText(std::int64_t count, const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> formatter(icu::NumberFormat::createInstance(locale, status));
  if (U_SUCCESS(status) && formatter) {
    formatter->setGroupingUsed(false);
    icu::UnicodeString out;
    formatter->format(static_cast<int64_t>(count), out);
    if (!out.isEmpty()) return utf8(out);
  }
  return std::to_string(count);
}

// Trims the tab and the Unicode space separators (general category Zs) from both ends.
std::string trimmedSpaces(const std::string& text) {
  // Indexes count UTF-16 units here, so moveIndex32 is used to step over a surrogate pair as one
  // character.
  icu::UnicodeString unicodeText = icu::UnicodeString::fromUTF8(text);
  int32_t start = 0;
  int32_t end = unicodeText.length();
  const auto isSpace = [](UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; };
  while (start < end && isSpace(unicodeText.char32At(start)))
    start = unicodeText.moveIndex32(start, 1);
  while (end > start && isSpace(unicodeText.char32At(unicodeText.moveIndex32(end, -1)))) {
    end = unicodeText.moveIndex32(end, -1);
  }
  return utf8(unicodeText.tempSubStringBetween(start, end));
}

// A percent to show, kept within the gauge's range whatever the reading held.
std::optional<int> gauge(std::optional<int> percent) {
  // A reading of 130 becomes 100 and one of -5 becomes 0; a missing reading stays missing rather
  // than turning into 0.
  if (percent) return std::clamp(*percent, 0, 100);
  return std::nullopt;
}

// Without a reading the face keeps the ellipsis, no meter and nothing to speak. With one, text and
// meter come from the same clamped number and cannot disagree.
WidgetFace percentFace(DockWidget widget, const char* caption, std::optional<int> percent,
                       const icu::Locale& locale) {
  // The values are given by position, so they must follow the order of WidgetFace's fields.
  WidgetFace face{widget,       std::string(caption), ellipsis,     std::nullopt,
                  std::nullopt, std::nullopt,         std::string()};
  if (const auto shown = gauge(percent)) {
    face.value = percentText(*shown, locale);
    face.meter = *shown;
    face.spoken = face.value;
  }
  return face;
}

WidgetFace plainFace(DockWidget widget, std::string value) {
  return WidgetFace{widget,       std::nullopt, std::move(value), std::nullopt,
                    std::nullopt, std::nullopt, std::string()};
}

}  // namespace

ClockPattern clockPattern(const std::string& locale) {
  // In a skeleton "j" asks for the hour form the locale prefers, so the pattern may be a 12-hour
  // one with a day period to take out.
  return withoutDayPeriod(bestPattern(icusupport::locale(locale), "jmm", "HH:mm"));
}

// Drops day-period fields but keeps quoted text, where the same letters are literal. "h:mm a"
// becomes "h:mm " and, once trimmed, "h:mm" with hasDayPeriod set.
ClockPattern withoutDayPeriod(const std::string& pattern) {
  std::string kept;
  bool quoted = false;
  bool hasDayPeriod = false;
  // Day-period fields and the apostrophe are ASCII, so a byte walk never splits a character.
  for (const char c : pattern) {
    if (c == '\'') {
      // A doubled apostrophe flips the state twice and so leaves it as it was.
      quoted = !quoted;
      kept += c;
    } else if (!quoted && (c == 'a' || c == 'b' || c == 'B')) {
      hasDayPeriod = true;
    } else {
      kept += c;
    }
  }
  std::string time = trimmedSpaces(kept);
  // A pattern made up of nothing but day-period fields and spaces would leave an empty time.
  if (time.empty()) time = "HH:mm";
  return ClockPattern{std::move(time), hasDayPeriod};
}

// Charging takes precedence over the level. The limits lie about halfway between the 25 percent
// steps, so each level gets the nearest symbol: 37 gives the 25 percent one and 38 the 50 percent
// one.
std::string batterySymbol(const std::optional<BatteryReading>& battery) {
  if (!battery) return "powerplug";
  if (battery->isCharging) return "battery.100percent.bolt";
  const int percent = battery->percent;
  if (percent <= 12) return "battery.0percent";
  if (percent <= 37) return "battery.25percent";
  if (percent <= 62) return "battery.50percent";
  if (percent <= 87) return "battery.75percent";
  return "battery.100percent";
}

WidgetFace face(DockWidget widget, double at, const Calendar& calendar, const std::string& locale,
                const std::optional<BatteryReading>& battery,
                const std::optional<SystemLoadReading>& load,
                const std::optional<AIUsageReading>& usage) {
  const icu::Locale where = icusupport::locale(locale);
  switch (widget) {
    case DockWidget::clock: {
      const ClockPattern pattern = clockPattern(locale);
      WidgetFace face = plainFace(widget, formatted(at, pattern.time, calendar, where));
      face.spoken = face.value;
      // The day period goes to the bottom line on its own, while the spoken text joins both parts,
      // as in "9:41 AM".
      if (pattern.hasDayPeriod) {
        face.bottom = formatted(at, "a", calendar, where);
        face.spoken += ' ';
        face.spoken += *face.bottom;
      }
      return face;
    }
    case DockWidget::date:
    case DockWidget::calendar: {
      icu::UnicodeString weekday =
          icu::UnicodeString::fromUTF8(formatted(at, "ccc", calendar, where));
      // Upper-casing follows the locale's rules: in Turkish, "i" becomes a dotted capital.
      weekday.toUpper(where);
      WidgetFace face =
          plainFace(widget, formatted(at, bestPattern(where, "d", "d"), calendar, where));
      face.top = utf8(weekday);
      face.spoken = formatted(at, bestPattern(where, "EEEEdMMMM", "EEEE d MMMM"), calendar, where);
      return face;
    }
    case DockWidget::weather: {
      WidgetFace face = plainFace(widget, ellipsis);
      face.symbol = "cloud.sun.fill";
      return face;
    }
    case DockWidget::battery: {
      // With no battery reading the value is empty rather than an ellipsis, and batterySymbol
      // supplies the plug.
      WidgetFace face = plainFace(
          widget, battery ? percentText(std::clamp(battery->percent, 0, 100), where) : "");
      face.symbol = batterySymbol(battery);
      face.spoken = face.value;
      return face;
    }
    case DockWidget::cpu:
      // The reading as a whole may be missing, or only its percent; both end in the ellipsis.
      return percentFace(widget, "CPU", load ? load->cpuPercent : std::nullopt, where);
    case DockWidget::memory:
      return percentFace(widget, "RAM", load ? load->memoryPercent : std::nullopt, where);
    case DockWidget::codex:
      return percentFace(widget, "Codex", AIUsage::shownPercent(usage, at), where);
    case DockWidget::claude:
      return percentFace(widget, "Claude", AIUsage::shownPercent(usage, at), where);
    case DockWidget::shelf: {
      WidgetFace face = plainFace(widget, "");
      face.symbol = "tray";
      return face;
    }
    // These kinds get no content of their own here and fall through to the plain ellipsis below.
    case DockWidget::bluetoothBattery:
    case DockWidget::gpu:
    case DockWidget::timer:
    case DockWidget::ipAddress:
      break;
  }
  return plainFace(widget, ellipsis);
}

WidgetFace shelfFace(std::int64_t count, std::int64_t missing, const std::string& locale,
                     std::string spoken) {
  // A count below one shows no number at all.
  WidgetFace face = plainFace(
      DockWidget::shelf, count < 1 ? std::string() : countText(count, icusupport::locale(locale)));
  // Missing entries outrank the count: with count 3 and missing 1 the triangle is shown, not the
  // full tray.
  face.symbol = missing >= 1 ? "exclamationmark.triangle" : (count >= 1 ? "tray.full" : "tray");
  face.spoken = std::move(spoken);
  return face;
}

std::optional<double> nextRefresh(DockWidget widget, double after, const Calendar& calendar) {
  // No next time can be worked out from an infinite or NaN instant.
  if (!std::isfinite(after)) return std::nullopt;
  switch (widget) {
    // Clock and dates wait for the calendar's own boundary, when their text changes, and not for a
    // fixed span after the last refresh.
    case DockWidget::clock:
      return calendar.endOfMinute(after);
    case DockWidget::date:
    case DockWidget::calendar:
      return calendar.endOfDay(after);
    case DockWidget::cpu:
    case DockWidget::memory:
    case DockWidget::gpu:
      return after + SystemLoad::interval;
    case DockWidget::codex:
    case DockWidget::claude:
    case DockWidget::bluetoothBattery:
      return after + AIUsage::interval;
    case DockWidget::timer:
      return after + 1;
    case DockWidget::ipAddress:
      return after + 15;
    // Nothing in these three faces depends on the instant, so they ask for no timed refresh.
    case DockWidget::weather:
    case DockWidget::battery:
    case DockWidget::shelf:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace vidoduro::WidgetContent
