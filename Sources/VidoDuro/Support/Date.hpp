#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vidoduro {

// Internet date-time texts (RFC 3339, the ISO 8601 profile used in documents and logs), converted to
// and from seconds since 1970-01-01T00:00:00Z on the proleptic Gregorian calendar. No locale, no time
// zone database: the text carries its own offset and written texts are always UTC.
//
// Accepted form: "YYYY-MM-DDTHH:MM:SS" with an optional "." and one or more fraction digits, then "Z" or
// a "+HH:MM" / "-HH:MM" offset. Upper-case "T" and "Z" only; years 0000 to 9999; the day must exist in
// its month (February 29 only in leap years); hours 00-23, minutes and seconds 00-59 (no leap second);
// offsets up to 23:59. Fraction digits beyond the ninth are read but do not count.

// Either form, with or without fractional seconds.
std::optional<double> parseIso8601(std::string_view text);

// Exactly one form: `fractional` true requires a fraction ("2026-12-19T03:44:20.123Z"), false refuses
// one ("2026-12-19T03:44:20Z"), like a reader set to one of the two forms that formatIso8601 writes.
std::optional<double> parseIso8601(std::string_view text, bool fractional);

// The UTC text of a moment: "2026-12-19T03:44:20Z", or with `fractional` "2026-12-19T03:44:20.123Z"
// (always three digits). Seconds and milliseconds are cut towards the past, never rounded up; a moment
// read from a text with milliseconds writes that same text again.
// Throws vidoduro::Error for a non-finite moment or one outside the years 0000 to 9999.
std::string formatIso8601(double secondsSince1970, bool fractional);

}  // namespace vidoduro
