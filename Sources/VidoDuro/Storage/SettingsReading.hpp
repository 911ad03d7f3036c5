#pragma once

#include <string_view>

#include "VidoDuro/Content/URL.hpp"
#include "VidoDuro/Storage/SettingsLocation.hpp"
#include "VidoDuro/Storage/SettingsRead.hpp"
#include "VidoDuro/Storage/TargetEvaluation.hpp"
#include "VidoDuro/Support/Bytes.hpp"

// Where the app learns what its settings are: one read of a bound location, classified into one
// outcome with a sentence that names the file and the cause. Reading never changes a file; a
// damaged, newer or foreign file is reported and left alone.
namespace vidoduro::SettingsReader {

// Reads the effective file when anything stands at its path (the older source is then never
// looked at, whatever the effective file holds), else the older source when one stands, else
// offers a new default document whose first shared tab bears `defaultTabName` (cleaned, at most
// 200 bytes). Never fails: every problem is an outcome.
SettingsRead read(const SettingsLocation& location, std::string_view defaultTabName);

// Classifies bytes that come from elsewhere as if they came from `legacySourceURL`: a tabs
// document (or one that needs a tabs header) as the effective file — the URL itself when it is
// named like a tabs file, else its tabs sibling — and anything else as an older source. Bytes
// above DockSettings::maxFileSize are refused unread. Never fails.
SettingsRead decode(const Bytes& bytes, const URL& legacySourceURL,
                    std::string_view defaultTabName);

// Classifies the bytes of an older source at `sourceURL` (no schema header: to be migrated).
SettingsRead evaluateLegacy(const Bytes& bytes, const SettingsLocation& location,
                            const URL& sourceURL, std::string_view defaultTabName);

}  // namespace vidoduro::SettingsReader
