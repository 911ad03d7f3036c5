#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VidoDuro/Exchange/DisplayProposal.hpp"
#include "VidoDuro/Exchange/ImportContext.hpp"
#include "VidoDuro/Exchange/ImportReport.hpp"
#include "VidoDuro/Exchange/SettingsExport.hpp"
#include "VidoDuro/Settings/DockSettings.hpp"
#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// What happens to an app item that cannot be found on this computer.
enum class MissingAppPolicy { keep, drop };

template <>
struct CaseNames<MissingAppPolicy> {
  static constexpr std::string_view typeName = "MissingAppPolicy";
  static constexpr std::array<std::string_view, 2> names{"keep", "drop"};
};

// Which items outside the usual places (apps outside the application folders, files) stay:
// only those the current settings already hold, or all of them.
enum class UnlistedTargetPolicy { keepKnown, keepAll };

template <>
struct CaseNames<UnlistedTargetPolicy> {
  static constexpr std::string_view typeName = "UnlistedTargetPolicy";
  static constexpr std::array<std::string_view, 2> names{"keepKnown", "keepAll"};
};

// Importing an export document into the settings in use. Pure functions of values: nothing here
// reads or writes a file, and nothing fails; the caller validates and stores the result.
namespace SettingsImport {

// For every display the exported settings refer to (described ones in document order, then the
// undescribed keys ascending), which display here should take over its docks: by the same key,
// as the only built-in display on both sides, by name and rounded size, by a name only one
// display on each side has, and, only when nothing else matched, the exported main display that
// carries docks onto this computer's main display. A display here is taken at most once; every
// other exported display gets `keep`.
std::vector<DisplayProposal> proposeDisplays(const SettingsExport& export_,
                                             const ImportContext& context);

struct Result {
  DockSettings settings;
  ImportReport report;
};

// The export merged onto the current settings. `resolutions` overrides the proposals per
// exported display key (keys no proposal has are ignored); a `display` target that is not
// connected acts as `keep`. Paths are rehomed, bookmarks dropped (a sandboxed import borrows the
// bookmark of an item the current settings hold with the same kind and path), items that cannot
// be placed are dropped or left as they are per the policies, docks are moved to a free edge,
// dropped, or left waiting, this computer's machine values stay, and the `preserving` top-level
// keys keep their current values. Never fails: what cannot be merged is counted in the report.
Result apply(const SettingsExport& export_, const DockSettings& onto,
             const std::map<std::string, DisplayResolution>& resolutions,
             MissingAppPolicy missingApps, UnlistedTargetPolicy unlistedTargets,
             const std::set<std::string>& preserving, const ImportContext& context);

// `target` with each of `keys` taken from `source` through the documents' JSON form: a key the
// source writes gets its value, one it does not write is removed so the reader's default applies.
// On any failure to encode, parse or read, `target` unchanged.
DockSettings keeping(const std::set<std::string>& keys, const DockSettings& source,
                     const DockSettings& target);

// As keeping, with nothing where keeping falls back to `target`.
std::optional<DockSettings> keepingIfPossible(const std::set<std::string>& keys,
                                              const DockSettings& source,
                                              const DockSettings& target);

// The global switches, in DockSettings::globalKeys order, whose JSON values differ between the
// two documents (an absent key counting as null; numbers and Booleans by numeric value). The
// machine-local keys, the presets and the icon assets are not compared. Empty when either
// document does not encode.
std::vector<std::string> changedSwitches(const DockSettings& from, const DockSettings& to);

}  // namespace SettingsImport

}  // namespace vidoduro
