// Bringing a document within the ranges and text rules of the record, in place and never failing.
#include <algorithm>
#include <cmath>

#include "VidoDuro/Settings/DockSettings.hpp"
#include "VidoDuro/Settings/TextHygiene.hpp"

namespace vidoduro {
namespace {

using Range = DockAppearanceOverrides::Range;

// Goes through the same normalized() that later limits a dock's own icon size, so global options
// and dock sizes follow one rule for values outside their range.
void clamp(double& value, Range range) {
  value = DockAppearanceOverrides::normalized(value, range);
}

// Entries sorted by stored key; each key cleaned and clipped, the first for a cleaned key wins.
template <class T, class CleanValue>
std::map<std::string, T> rekeyed(const std::map<std::string, T>& in, CleanValue cleanValue) {
  // try_emplace leaves an existing entry alone: if the stored keys k1 < k2 both clean to k, out[k]
  // holds the value of k1 and that of k2 is dropped. Assigning through operator[] would let the
  // last one win instead.
  std::map<std::string, T> out;
  // std::map already iterates in ascending byte order of the stored keys.
  for (const auto& [key, value] : in) out.try_emplace(TextHygiene::limited(key), cleanValue(value));
  return out;
}

}  // namespace

// The count in the type has to match the names: one name too many fails to compile, but one too
// few compiles and leaves an empty view at the end.
const std::array<std::string_view, 25> DockSettings::globalKeys{"version",
                                                                "schema",
                                                                "schemaVersion",
                                                                "documentID",
                                                                "knownDisplays",
                                                                "displayIdentities",
                                                                "showMenuBarIcon",
                                                                "appIconAssets",
                                                                "displayArrangements",
                                                                "offerLoginAtFirstSetup",
                                                                "addDockForNewDisplays",
                                                                "toggleShortcut",
                                                                "focusShortcut",
                                                                "windowSwitcherShortcut",
                                                                "launcherShortcut",
                                                                "assistantAccess",
                                                                "avoidSystemDock",
                                                                "hideSystemDock",
                                                                "pinSystemDock",
                                                                "pinSystemDockDisplayUUID",
                                                                "systemDockEdgeChoice",
                                                                "presetSwitching",
                                                                "presets",
                                                                "didInitialImport",
                                                                "didOnboard"};

// The ranges are spelled out instead of using isalnum, so the locale has no influence and any byte
// of a non-ASCII character is refused. The length is counted in bytes, and a text of exactly
// maxNameLength still passes.
bool DockSettings::isValidBadgeBundleID(std::string_view text) {
  if (text.empty() || static_cast<std::int64_t>(text.size()) > maxNameLength) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
  });
}

// The order matters at the end: the icon assets are reclaimed last, so that this step sees docks
// and presets as the other passes left them.
void DockSettings::normalize() {
  normalizeOptions();
  normalizeStoredValues();
  normalizePresets();
  reclaimAppIconAssets();
}

// The icon size is clamped first because two later steps build on it: the magnified size is raised
// to cover it, and the captured overrides are found by comparing with it.
void DockSettings::normalizeOptions() {
  clamp(iconSize, iconSizeRange);
  if (windowPlacementDisplayUUID)
    windowPlacementDisplayUUID = TextHygiene::limited(*windowPlacementDisplayUUID);
  if (pinSystemDockDisplayUUID) {
    // A pin that cleans to nothing becomes no pin at all, so a present value is not empty after
    // this step.
    std::string cleaned = TextHygiene::limited(*pinSystemDockDisplayUUID);
    pinSystemDockDisplayUUID =
        cleaned.empty() ? std::nullopt : std::optional<std::string>(std::move(cleaned));
  }
  if (systemDockEdgeChoice == DockEdge::top) systemDockEdgeChoice.reset();

  // A dock's own size is clamped without touching its overrides, which assigning the size would
  // otherwise rewrite for a dock that uses its own size.
  for (DockConfig& d : docks) {
    // The copy may be empty, and restoring it empty is what lets the later loops still recognise
    // the dock as one without overrides.
    const auto overrides = d.appearanceOverrides;
    d.setIconSize(DockAppearanceOverrides::normalized(d.iconSize(), iconSizeRange));
    d.appearanceOverrides = overrides;
  }

  // Docks still without overrides show their own size, which the magnified size must cover.
  double largestOwnIconSize = 0;
  // This has to be asked before the capture loop below, which gives every dock overrides. When
  // normalize() runs again on the result the answer is false, and own sizes no longer raise the
  // magnified size.
  const bool anyWithoutOverrides = std::any_of(
      docks.begin(), docks.end(), [](const DockConfig& d) { return !d.appearanceOverrides; });
  if (anyWithoutOverrides) {
    for (const DockConfig& d : docks) {
      if (d.usesOwnIconSize()) largestOwnIconSize = std::max(largestOwnIconSize, d.iconSize());
    }
  }
  clamp(magnifiedSize, magnifiedSizeRange);
  // Follows the clamp, which could otherwise push the value below an icon size again. With 60
  // after clamping, an icon size of 72 and a largest own size of 90, the result is 90; a largest
  // own size of 0 has no effect.
  magnifiedSize = std::max({magnifiedSize, iconSize, largestOwnIconSize});

  clamp(spacing, spacingRange);
  clamp(edgeMargin, edgeMarginRange);
  clamp(roundness, roundnessRange);
  clamp(backgroundOpacity, opacityRange);
  clamp(autohideDelay, autohideDelayRange);
  clamp(autohideHideDelay, autohideHideDelayRange);

  // Sorting comes first because std::unique removes just neighbouring equals, and the cut comes
  // last so that duplicates use up no places. For example "b", "a", "b", "a b" becomes "a", "b",
  // since the space makes the last one invalid. A list that is too long keeps its smallest IDs in
  // byte order.
  std::vector<std::string> badges;
  for (const std::string& id : disabledBadgeBundleIDs) {
    if (isValidBadgeBundleID(id)) badges.push_back(id);
  }
  std::sort(badges.begin(), badges.end());
  badges.erase(std::unique(badges.begin(), badges.end()), badges.end());
  if (static_cast<std::int64_t>(badges.size()) > maxItemsPerList) badges.resize(maxItemsPerList);
  disabledBadgeBundleIDs = std::move(badges);

  clamp(windowPreviewDelay, windowPreviewDelayRange);
  clamp(windowPreviewSize, windowPreviewSizeRange);
  clamp(stackIconSize, stackIconSizeRange);

  // Docks without overrides get them, holding only what differs from the global options, so
  // that their look no longer depends on the older size fields.
  for (DockConfig& d : docks) {
    if (d.appearanceOverrides) continue;
    // Read before the dock gets its overrides, and after the global options are clamped. With a
    // global icon size of 48 and an effective one of 64, 64 is captured; an equal magnification
    // stays unset and so keeps following the global option.
    const EffectiveDockAppearance effective = effectiveAppearance(d.id);
    DockAppearanceOverrides captured;
    if (effective.iconSize != iconSize) captured.iconSize = effective.iconSize;
    if (effective.magnification != magnification) captured.magnification = effective.magnification;
    d.appearanceOverrides = captured;
  }
  // The dereference relies on the loop above, after which no dock is without overrides.
  for (DockConfig& d : docks) d.appearanceOverrides->normalize();
}

// Fields other than the name are copied unchanged. Records whose keys clean to the same text
// collapse into one.
void DockSettings::normalizeDisplayIdentities() {
  displayIdentities = rekeyed(displayIdentities, [](const DisplayDeviceIdentity& identity) {
    DisplayDeviceIdentity out = identity;
    out.name = TextHygiene::limited(identity.name);
    return out;
  });
}

// Dock keys, identity keys and registry keys all pass through the same TextHygiene::limited, so a
// dock whose key changes here still finds its records under the cleaned key.
void DockSettings::normalizeStoredValues() {
  for (DockConfig& d : docks) {
    d.displayUUID = TextHygiene::limited(d.displayUUID);
    if (const DockTabSet* own = d.ownTabs.set())
      d.ownTabs = OwnTabs::initialized(own->withCleanValues());
  }
  sharedTabs = sharedTabs.withCleanValues();
  normalizeDisplayIdentities();
  // The registry is rebuilt only if some key or name would change; an empty one counts as clean.
  const bool knownClean =
      std::all_of(knownDisplays.begin(), knownDisplays.end(), [](const auto& e) {
        return TextHygiene::limited(e.first) == e.first &&
               TextHygiene::limited(e.second) == e.second;
      });
  if (!knownClean)
    knownDisplays =
        rekeyed(knownDisplays, [](const std::string& v) { return TextHygiene::limited(v); });
}

}  // namespace vidoduro
