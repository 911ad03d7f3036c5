#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Choosing among a bundle's localizations for the user's preferred languages.
namespace Localization {

// The localizations of `available` (language folder names without ".lproj") that best serve
// `preferences` (language tags, most preferred first), best first; empty when none serves.
// The first preference that any localization serves wins: a localization serves a tag when it
// names the tag itself or one of its shorter forms ("de-AT" is served by "de-AT", then "de";
// "zh-Hant-TW" by "zh-Hant-TW", "zh-Hant", "zh"). Tags compare without regard to case and
// with "_" and "-" alike. So "en-DE" before "de" picks "en", and "de-AT" picks "de".
std::vector<std::string> preferredLocalizations(std::span<const std::string> available,
                                                std::span<const std::string> preferences);

// The tag in the form used for comparing: lower case, "_" written "-".
std::string normalizedTag(std::string_view tag);

}  // namespace Localization
}  // namespace platform
