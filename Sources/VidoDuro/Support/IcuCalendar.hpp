#pragma once

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include <memory>

#include "VidoDuro/Support/Calendar.hpp"

// For the library's own sources that format or count dates with ICU; not part of the interface.
namespace vidoduro::icucalendar {

// An ICU calendar of the calendar's system and time zone for `locale`'s other conventions (first
// day of the week...). An unknown time zone gives ICU's unknown zone (which counts as GMT). Null
// when ICU cannot make one.
std::unique_ptr<icu::Calendar> make(const Calendar& calendar, const icu::Locale& locale);

}  // namespace vidoduro::icucalendar
