#pragma once

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include <memory>
#include <optional>
#include <string>

#include "VidoDuro/Support/Calendar.hpp"

// For the library's own sources that collate texts or format and count dates with ICU; not part of
// the interface, which names locales by their identifiers and calendars by the Calendar value.
namespace vidoduro::icusupport {

// The locale an identifier names ("de_DE"); the empty identifier names the process's default
// locale. An identifier ICU has no data for gets the root locale's conventions.
icu::Locale locale(const std::string& identifier);

// An instant in seconds as ICU milliseconds, when it is a finite number ICU's calendars can hold
// and step a day from (about ±250 000 years); none otherwise.
std::optional<UDate> milliseconds(double instant);

// An ICU calendar of the calendar's system and time zone for `locale`'s other conventions (first
// day of the week...). An unknown time zone gives ICU's unknown zone (which counts as GMT). Null
// when ICU cannot make one.
std::unique_ptr<icu::Calendar> calendar(const Calendar& calendar, const icu::Locale& locale);

}  // namespace vidoduro::icusupport
