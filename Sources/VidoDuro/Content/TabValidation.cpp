/*
 * Walks a settings document from its top-level fields down to single tiles and throws a TabError
 * at the first broken rule, so a normal return means that each check passed.
 * DockSettings::validateTabs runs the document-wide checks and hands the live docks, then each
 * preset's content, to validateArrangement. That gathers the tab sets and gives each to
 * validateSet, which sends the tiles through checkTile. Error paths are built as strings on the
 * way down, and the order of the checks decides which of several faults is reported. Uniqueness is
 * tracked in local sets whose lifetime fixes the scope: one tab, one tab set, one arrangement or
 * the whole document.
 */
#include "VidoDuro/Content/TabValidation.hpp"

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "VidoDuro/Content/DockLink.hpp"
#include "VidoDuro/Exchange/AppIconAssets.hpp"
#include "VidoDuro/Settings/DockSettings.hpp"
#include "VidoDuro/Settings/TextHygiene.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro {

namespace TabValidation {

namespace {

using unicode::GeneralCategory;

// Tab to carriage return and U+0085 have the category control, so they are tested by number; the
// category test covers the rest, such as the no-break space U+00A0.
bool isWhitespaceOrNewline(char32_t c) {
  if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
  const auto category = unicode::generalCategory(c);
  return category == GeneralCategory::spaceSeparator ||
         category == GeneralCategory::lineSeparator ||
         category == GeneralCategory::paragraphSeparator;
}

// at("docks", 2) gives "docks[2]"; indexes in error paths count from zero.
std::string at(const std::string& path, std::size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

// Counts UTF-8 bytes, not characters: a precomposed "é" counts as two.
std::int64_t bytes(std::string_view text) { return static_cast<std::int64_t>(text.size()); }

// The identities already used in one tab, tiles and members together.
using SeenIDs = std::set<Uuid>;

// Checks the optional fields whatever the kind of the item, so even a separator fails if it
// carries a bad bundleID. Absent fields pass.
void validateItemCommon(const DockItem& item, const std::string& x) {
  if (item.name) checkText(*item.name, x + ".name");
  if (const auto& place = item.weatherLocation) {
    // The limits themselves are allowed: latitude 90 passes, 90.5 does not. A blank name fails
    // here under the path of the whole location, while an unclean or overlong one fails below
    // under the path of the name.
    const bool plausible = std::isfinite(place->latitude) && std::isfinite(place->longitude) &&
                           std::fabs(place->latitude) <= 90 && std::fabs(place->longitude) <= 180 &&
                           !isBlank(place->name);
    if (!plausible) throw TabError::invalidStructure(x + ".weatherLocation");
    checkText(place->name, x + ".weatherLocation.name");
  }
  if (item.bundleID) {
    // A missing bundleID is fine, but one that is present must not be empty.
    if (item.bundleID->empty()) throw TabError::invalidStructure(x + ".bundleID");
    checkText(*item.bundleID, x + ".bundleID");
  }
  if (item.bookmark &&
      static_cast<std::int64_t>(item.bookmark->size()) > DockSettings::maxBookmarkSize) {
    throw TabError::capacityExceeded(x + ".bookmark", DockSettings::maxBookmarkSize,
                                     static_cast<std::int64_t>(item.bookmark->size()));
  }
}

// For items that point at something on disk: the path is required, absolute, limited in bytes and
// free of ASCII control characters. Nothing here looks at the disk, so a target that no longer
// exists still passes.
void checkTarget(const DockItem& item, const std::string& x) {
  const std::string path = x + ".path";
  // The empty test must come before front(), which is undefined on an empty string.
  if (!item.path || item.path->empty() || item.path->front() != '/')
    throw TabError::invalidStructure(path);
  if (bytes(*item.path) > DockSettings::maxPathLength) {
    throw TabError::capacityExceeded(path, DockSettings::maxPathLength, bytes(*item.path));
  }
  for (const char c : *item.path) {
    // Where char is signed, a byte such as 0xC3 would be negative and count as below 0x20, so
    // without the cast each non-ASCII path would be refused.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) throw TabError::invalidStructure(path);
  }
}

// An empty member list counts as no members here, whereas a member inside a group may not have the
// list at all.
void requireNoMembers(const DockItem& item, const std::string& i) {
  if (item.members && !item.members->empty()) throw TabError::invalidStructure(i + ".members");
}

bool isAudio(DockActionKind kind) {
  return kind == DockActionKind::audioOutput || kind == DockActionKind::audioInput;
}

void checkDevice(const DockAction& action, const std::string& path) {
  if (!action.deviceUID || isBlank(*action.deviceUID)) throw TabError::invalidStructure(path);
  checkText(*action.deviceUID, path);
}

// Only lower-case ASCII letters, digits and dots pass: "tray.full" does, "Tray" does not. A symbol
// that is too long is reported as invalidStructure, not as capacityExceeded.
void checkSymbol(const std::string& symbol, const std::string& path) {
  if (symbol.empty() || bytes(symbol) > DockSettings::maxSymbolLength)
    throw TabError::invalidStructure(path);
  for (const char c : symbol) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.'))
      throw TabError::invalidStructure(path);
  }
}

// Returns the number of group members the tile adds to its set.
std::int64_t checkTile(const DockItem& item, const std::string& i, SeenIDs& seen) {
  // The id is claimed before anything else is looked at. The set is shared with group members, so
  // a tile also clashes with a member of an earlier group in the same tab.
  if (!seen.insert(item.id).second) throw TabError::invalidStructure(i + ".id");
  validateItemCommon(item, i);
  switch (item.kind) {
    case DockItemKind::app:
    case DockItemKind::folder:
    case DockItemKind::file:
      requireNoMembers(item, i);
      checkTarget(item, i);
      return 0;
    case DockItemKind::separator:
    case DockItemKind::trash:
    case DockItemKind::spacer:
      requireNoMembers(item, i);
      return 0;
    case DockItemKind::widget:
      requireNoMembers(item, i);
      if (!item.widget) throw TabError::invalidStructure(i + ".widget");
      return 0;
    case DockItemKind::link: {
      requireNoMembers(item, i);
      const auto url = item.url ? DockLink::url(*item.url) : std::nullopt;
      // The link must be written exactly as its parsed form writes itself; text that parses but
      // comes back spelled differently is refused.
      if (!url || url->absoluteString() != *item.url) throw TabError::invalidStructure(i + ".url");
      return 0;
    }
    case DockItemKind::group: {
      if (item.symbol) checkSymbol(*item.symbol, i + ".symbol");
      const std::vector<DockItem> members = item.groupMembers();
      const auto count = static_cast<std::int64_t>(members.size());
      if (count > DockSettings::maxGroupMembers) {
        throw TabError::capacityExceeded(i + ".members", DockSettings::maxGroupMembers, count);
      }
      for (std::size_t n = 0; n < members.size(); ++n) {
        const DockItem& member = members[n];
        const std::string m = at(i + ".members", n);
        // Members claim their ids in the same set as the tiles, so no member can repeat its own
        // group's id or that of another tile in the tab.
        if (!seen.insert(member.id).second) throw TabError::invalidStructure(m + ".id");
        // Since a member can only be an app, file or folder, groups never nest, and checkTarget
        // below fits each member that gets past this test.
        if (member.kind != DockItemKind::app && member.kind != DockItemKind::file &&
            member.kind != DockItemKind::folder) {
          throw TabError::invalidStructure(m + ".kind");
        }
        if (member.members) throw TabError::invalidStructure(m + ".members");
        validateItemCommon(member, m);
        checkTarget(member, m);
      }
      // The count goes back to validateSet, which adds it to the total for the whole set; the
      // group tile itself is counted there as a tile.
      return count;
    }
    case DockItemKind::action: {
      requireNoMembers(item, i);
      if (!item.action) throw TabError::invalidStructure(i + ".action");
      const DockAction& action = *item.action;
      if (isAudio(action.kind)) checkDevice(action, i + ".action.deviceUID");
      if (action.kind == DockActionKind::sequence) {
        const std::vector<DockActionStep> steps = action.sequenceSteps();
        const auto count = static_cast<std::int64_t>(steps.size());
        if (count > static_cast<std::int64_t>(DockAction::maximumSteps)) {
          throw TabError::capacityExceeded(
              i + ".action.steps", static_cast<std::int64_t>(DockAction::maximumSteps), count);
        }
        for (std::size_t n = 0; n < steps.size(); ++n) {
          const std::string st = at(i + ".action.steps", n);
          const DockActionStep& step = steps[n];
          // A step may not be a sequence itself, which keeps sequences one level deep and spares
          // this check any recursion.
          if (step.action.kind == DockActionKind::sequence) throw TabError::invalidStructure(st);
          // Both bounds are allowed and a missing pause passes. Because the range test is negated
          // as a whole, a value that compares false with everything, such as NaN, is refused.
          if (step.pause && !(*step.pause >= DockActionStep::minimumPause &&
                              *step.pause <= DockActionStep::maximumPause)) {
            throw TabError::invalidStructure(st);
          }
          if (isAudio(step.action.kind)) checkDevice(step.action, st + ".action.deviceUID");
        }
      }
      return 0;
    }
  }
  // Each case above returns or throws, so only a kind that matches none of them gets here.
  return 0;
}

}  // namespace

bool isBlank(std::string_view text) {
  bool blank = true;
  // The walk visits each scalar, but once a visible one is found the short-circuit keeps the
  // result false. With no scalars the starting true stands.
  unicode::forEachScalar(text, [&](char32_t c) { blank = blank && isWhitespaceOrNewline(c); });
  return blank;
}

void checkText(std::string_view text, const std::string& path) {
  if (!TextHygiene::isClean(text)) throw TabError::invalidStructure(path);
  if (bytes(text) > DockSettings::maxNameLength)
    throw TabError::capacityExceeded(path, DockSettings::maxNameLength, bytes(text));
}

void validateSet(const DockTabSet& set, const std::string& s) {
  const auto tabCount = static_cast<std::int64_t>(set.tabs.size());
  if (tabCount == 0) throw TabError::invalidStructure(s + ".tabs");
  if (tabCount > DockSettings::maxTabsPerSet)
    throw TabError::capacityExceeded(s + ".tabs", DockSettings::maxTabsPerSet, tabCount);
  std::set<Uuid> tabIDs;
  // Both totals run over all tabs of the set and are compared with their limits only after the
  // loop, so a faulty tile is reported before an exceeded total. Three tabs of 40 tiles count as
  // 120.
  std::int64_t tiles = 0, members = 0;
  for (std::size_t t = 0; t < set.tabs.size(); ++t) {
    const DockTab& tab = set.tabs[t];
    const std::string tp = at(s + ".tabs", t);
    if (!tabIDs.insert(tab.id).second) throw TabError::invalidStructure(tp + ".id");
    checkText(tab.name, tp + ".name");
    // A fresh set for each tab: an id may come back in another tab, but not twice in the same one.
    SeenIDs seen;
    const std::string items = tp + ".layout.items";
    for (std::size_t i = 0; i < tab.layout.items.size(); ++i)
      members += checkTile(tab.layout.items[i], at(items, i), seen);
    tiles += static_cast<std::int64_t>(tab.layout.items.size());
  }
  // This has to wait until all tabs are read, because the primary tab may be any of them.
  if (tabIDs.count(set.primaryTabID) == 0) throw TabError::invalidStructure(s + ".primaryTabID");
  if (tiles > DockSettings::maxItemsPerList)
    throw TabError::capacityExceeded(s + ".items", DockSettings::maxItemsPerList, tiles);
  if (members > DockSettings::maxGroupMembersPerList) {
    throw TabError::capacityExceeded(s + ".members", DockSettings::maxGroupMembersPerList, members);
  }
}

namespace {

// The prefix p is either empty or ends with a dot: "" leads to "docks[0]", and
// "presets[1].content." to "presets[1].content.docks[0]".
void validateArrangement(const DockTabSet& shared, const std::vector<DockConfig>& docks,
                         const std::string& p) {
  const auto dockCount = static_cast<std::int64_t>(docks.size());
  if (dockCount > DockSettings::maxDocks)
    throw TabError::capacityExceeded(p + "docks", DockSettings::maxDocks, dockCount);
  std::set<Uuid> dockIDs;
  std::set<std::pair<std::string, DockEdge>>
      edgePlaces;  // zone-less docks: (display key in NFC, edge)
  // Holds pointers to the caller's tab sets rather than copies. The shared set goes in first, so a
  // dock's own set that repeats its id is the one reported.
  std::vector<std::pair<const DockTabSet*, std::string>> sets{{&shared, p + "sharedTabs"}};
  for (std::size_t d = 0; d < docks.size(); ++d) {
    const DockConfig& dock = docks[d];
    const std::string dp = at(p + "docks", d);
    if (!dockIDs.insert(dock.id).second) throw TabError::invalidStructure(dp + ".id");
    checkText(dock.displayUUID, dp + ".displayUUID");
    // Two docks without a zone may not share a display and an edge. Docks with a zone skip the
    // test and leave no entry. NFC makes canonically equal spellings of the display key collide.
    if (!dock.zone && !edgePlaces.emplace(unicode::nfc(dock.displayUUID), dock.edge).second) {
      throw TabError::invalidStructure(dp + ".edge");
    }
    if (const DockTabSet* own = dock.ownTabs.set()) sets.emplace_back(own, dp + ".ownTabs.set");
  }
  // Tab set ids must differ within one arrangement only; a preset may reuse the ids of the live
  // docks, since this set is new on each call.
  std::set<Uuid> setIDs;
  for (const auto& [set, path] : sets) {
    if (!setIDs.insert(set->id).second) throw TabError::invalidStructure(path + ".id");
    validateSet(*set, path);
  }
}

}  // namespace

}  // namespace TabValidation

void DockSettings::validateTabs() const {
  using namespace TabValidation;
  // The remembered display arrangements and the icon asset budgets are checked first, by the
  // rules of their own owners.
  displayArrangements.validate();
  AppIconAssets::validateLocalStructure(appIconAssets, appIconReferences());
  if (schema != schemaName) throw TabError::invalidStructure("schema");
  // The version must match exactly, so a lower number fails just as a higher one does.
  if (schemaVersion != currentSchemaVersion) throw TabError::invalidStructure("schemaVersion");
  // The map is ordered by key bytes, so the first fault reported is always the same one.
  for (const auto& [key, name] : knownDisplays) {
    checkText(key, "knownDisplays[" + key + "].key");
    checkText(name, "knownDisplays[" + key + "]");
  }
  for (const auto& [key, identity] : displayIdentities) {
    checkText(key, "displayIdentities.key");
    checkText(identity.name, "displayIdentities.name");
    // Zero is accepted; only negative sizes fail.
    if (identity.pixelWidth < 0 || identity.pixelHeight < 0)
      throw TabError::invalidStructure("displayIdentities.pixelSize");
  }
  const auto presetCount = static_cast<std::int64_t>(presets.size());
  if (presetCount > maxPresets)
    throw TabError::capacityExceeded("presets", maxPresets, presetCount);
  std::set<std::int64_t> slots;
  // All slots are checked before the arrangements and before presetOrder() is called below. Slots
  // may have gaps and stand in any order, but none may appear twice.
  for (std::size_t i = 0; i < presets.size(); ++i) {
    const std::int64_t slot = presets[i].slot;
    if (slot < firstPresetSlot || slot > lastPresetSlot || !slots.insert(slot).second) {
      throw TabError::invalidStructure(at("presets", i) + ".slot");
    }
  }
  validateArrangement(sharedTabs, docks, "");
  // Lives across all presets, so one combination of displays can belong to a single preset only,
  // and only once within it.
  std::set<std::vector<std::string>> displaySetsSeen;
  // The presets are visited in the order presetOrder() gives, but i is still the index in the
  // stored list, so the paths point at the stored position.
  for (const std::size_t i : presetOrder()) {
    const DockPreset& preset = presets[i];
    const std::string pp = at("presets", i);
    checkText(preset.name, pp + ".name");
    const auto setCount = static_cast<std::int64_t>(preset.displaySets.size());
    if (setCount > maxDisplaySetsPerPreset) {
      throw TabError::capacityExceeded(pp + ".displaySets", maxDisplaySetsPerPreset, setCount);
    }
    for (std::size_t n = 0; n < preset.displaySets.size(); ++n) {
      const auto& keys = preset.displaySets[n];
      const std::string np = at(pp + ".displaySets", n);
      if (keys.empty()) throw TabError::invalidStructure(np);
      const auto keyCount = static_cast<std::int64_t>(keys.size());
      if (keyCount > maxDisplaysPerSet)
        throw TabError::capacityExceeded(np, maxDisplaysPerSet, keyCount);
      for (std::size_t m = 0; m < keys.size(); ++m) {
        checkText(keys[m], at(np, m));
        // Keys must rise strictly in canonical order, which also rules out duplicates: {"A", "B"}
        // passes, while {"B", "A"} and {"A", "A"} both fail at index 1.
        if (m > 0 && unicode::canonicalCompare(keys[m], keys[m - 1]) <= 0)
          throw TabError::invalidStructure(at(np, m));
      }
      // As the keys are already known to be sorted, equal combinations give equal vectors once
      // each key is in NFC, and the plain comparison in the set is enough.
      std::vector<std::string> canonicalKeys;
      canonicalKeys.reserve(keys.size());
      for (const auto& key : keys) canonicalKeys.push_back(unicode::nfc(key));
      if (!displaySetsSeen.insert(std::move(canonicalKeys)).second)
        throw TabError::invalidStructure(np);
    }
    validateArrangement(preset.content.sharedTabs, preset.content.docks, pp + ".content.");
  }
}

}  // namespace vidoduro
