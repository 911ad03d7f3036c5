// Repairs of documents from before tab sets: what the older forms allowed and a current document
// does not is repaired in place, with identities derived from the file and the entry's place so
// that every read of one file gives the same document, and every change is recorded.
#include <algorithm>
#include <limits>
#include <map>

#include "VidoDuro/Displays/DisplaySet.hpp"
#include "VidoDuro/Settings/DockSettings.hpp"
#include "VidoDuro/Settings/TextHygiene.hpp"
#include "VidoDuro/Storage/LegacyIdentityContext.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro {
namespace {

// Passed to sanitize in place of the limits, so that the app's other rules can be applied alone
// and their losses counted apart from those caused by capacity.
constexpr std::int64_t unlimited = std::numeric_limits<std::int64_t>::max();
// A threshold more than a hard cap: above it, displays that nothing refers to are dropped, but
// referenced ones are kept even if they number more than 256.
constexpr std::int64_t maxKnownDisplays = 256;

// Builds the path of an entry for the records: the prefix "presets[1].content.", the key "docks"
// and the index 2 give "presets[1].content.docks[2]".
std::string indexed(std::string_view prefix, std::string_view key, std::size_t index) {
  return std::string(prefix) + std::string(key) + "[" + std::to_string(index) + "]";
}

std::string capacityReason(std::size_t count, std::string_view what, std::int64_t limit) {
  return "holds " + std::to_string(count) + " " + std::string(what) + "; at most " +
         std::to_string(limit) + " fit. Nothing is cut for a writable state.";
}

std::int64_t tiles(const DockLayout& layout) {
  return static_cast<std::int64_t>(layout.allItems().size());
}

// The number of tiles lost when this dock is left out. A dock without an own set counts 0, since
// the shared tabs it shows are not lost with it.
std::int64_t ownTiles(const DockConfig& dock) {
  std::int64_t count = 0;
  if (const DockTabSet* own = dock.ownTabs.set()) {
    for (const DockTab& tab : own->tabs) count += tiles(tab.layout);
  }
  return count;
}

std::int64_t contentTiles(const PresetContent& content) {
  std::int64_t count = 0;
  for (const DockLayout& layout : content.layouts()) count += tiles(layout);
  return count;
}

// The unique name of a preset against the lower-cased names taken so far, which it joins (an
// empty name stays empty and joins nothing).
std::string uniqueName(std::string_view stored, DockSettings::LowercasedNames& taken) {
  // Names are compared in lower case, so "Work" and "work" clash. The result depends on the order
  // of calls: the earlier preset has first claim to a name.
  std::string name = DockSettings::uniquePresetName(stored, taken);
  if (!name.empty()) taken.insert(unicode::lower(name));
  return name;
}

// Serves for comparison only: two spellings of the same characters in Unicode give one key, while
// the set that is stored keeps its own spelling.
std::vector<std::string> canonicalKey(const std::vector<std::string>& set) {
  std::vector<std::string> out;
  out.reserve(set.size());
  for (const std::string& key : set) out.push_back(unicode::nfc(key));
  return out;
}

// A preset's display sets made canonical, each bound by one preset only (the first to claim it),
// at most 8 per preset; a set skipped for the count claims nothing.
std::vector<std::vector<std::string>> claimedDisplaySets(
    const std::vector<std::vector<std::string>>& stored,
    std::set<std::vector<std::string>>& claimed) {
  std::vector<std::vector<std::string>> kept;
  for (const auto& set : stored) {
    std::vector<std::string> canonical = DisplaySet::canonical(set);
    // The count is tested before the set is claimed. The other way round, a ninth set would be
    // lost to a later preset that still has room for it.
    if (canonical.empty() ||
        static_cast<std::int64_t>(kept.size()) >= DockSettings::maxDisplaySetsPerPreset)
      continue;
    // A set is also skipped if this same preset has already claimed it, so repeats within one
    // preset disappear too.
    if (!claimed.insert(canonicalKey(canonical)).second) continue;
    kept.push_back(std::move(canonical));
  }
  return kept;
}

bool validSlot(std::int64_t slot) {
  return slot >= DockSettings::firstPresetSlot && slot <= DockSettings::lastPresetSlot;
}

// The docks kept by the one-dock-per-edge rule, with their stored positions; the docks left out
// are reported to `dropped`.
template <class OnDropped>
std::vector<std::pair<DockConfig, std::size_t>> onePerEdge(const std::vector<DockConfig>& docks,
                                                           OnDropped dropped) {
  // The first dock stored for a display and edge wins. For docks at A bottom, A bottom and A left,
  // positions 0 and 2 are kept and 1 goes to `dropped`. A dock with a zone is exempt and claims
  // nothing. Display keys must be cleaned beforehand, or two spellings of one display would both
  // pass.
  std::vector<std::pair<DockConfig, std::size_t>> kept;
  std::set<std::string> claimed;
  for (std::size_t i = 0; i < docks.size(); ++i) {
    const DockConfig& d = docks[i];
    if (!d.zone && !claimed.insert(d.displayUUID + "|" + std::string(caseName(d.edge))).second) {
      dropped(d, i);
      continue;
    }
    kept.emplace_back(d, i);
  }
  return kept;
}

// Whether two tiles are equal with their members set aside (members are entries of their own).
bool sameEntry(const DockItem& a, const DockItem& b) {
  // Works on copies, so the tiles passed in keep their members. With members left in, one changed
  // member would count twice: once for itself and once for its group.
  DockItem left = a;
  DockItem right = b;
  if (left.kind == DockItemKind::group) left.members.reset();
  if (right.kind == DockItemKind::group) right.members.reset();
  return left == right;
}

}  // namespace

// The unrecorded counterpart of the preset steps in finalizeLegacyDocument, for reads without a
// context. Changes to slots, names and display sets follow the same rules in both.
void DockSettings::normalizeLegacyPresets() {
  std::vector<DockPreset> kept;
  std::set<std::int64_t> slots;
  for (const DockPreset& preset : presets) {
    // The range is tested first, so an invalid slot is not entered in `slots`. Of several presets
    // with one slot, the first stored is kept.
    if (validSlot(preset.slot) && slots.insert(preset.slot).second) kept.push_back(preset);
  }
  // Sorting comes before the names and display sets are settled, so the lower slot has first claim
  // to both, whatever the stored order was.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const DockPreset& a, const DockPreset& b) { return a.slot < b.slot; });
  DockSettings::LowercasedNames names;
  std::set<std::vector<std::string>> claimed;
  for (DockPreset& preset : kept) {
    preset.name = uniqueName(preset.name, names);
    preset.displaySets = claimedDisplaySets(preset.displaySets, claimed);
  }
  for (DockPreset& preset : kept) {
    preset.content = preset.content.normalized();
    preset.openOnLoad = DockPreset::cleanedTargets(preset.openOnLoad);
  }
  presets = std::move(kept);
}

// Repairs the presets, then the current arrangement, then each preset's arrangement, and the known
// displays last, recording the changes in the context. Slots have to be settled first because they
// form part of the namespace from which preset identities are derived.
void DockSettings::finalizeLegacyDocument(LegacyIdentityContext& context) {
  // The stored positions are used only if there is one for each preset. Otherwise a preset's place
  // in the list it was read into stands in for its position in the file.
  const bool sourceIndicesFit = context.presetSourceIndices.size() == presets.size();
  // Ties a preset to its stored position, which filtering and sorting would otherwise lose; the
  // paths in the records need it.
  struct Kept {
    DockPreset preset;
    std::int64_t source;
  };
  std::vector<Kept> kept;
  std::set<std::int64_t> slots;
  for (std::size_t k = 0; k < presets.size(); ++k) {
    const std::int64_t source =
        sourceIndicesFit ? context.presetSourceIndices[k] : static_cast<std::int64_t>(k);
    const DockPreset& preset = presets[k];
    if (validSlot(preset.slot) && slots.insert(preset.slot).second) {
      kept.push_back({preset, source});
      continue;
    }
    context.repairs.push_back({indexed("", "presets", source),
                               "a preset with an invalid or repeated slot (" +
                                   std::to_string(preset.slot) + ") is left out",
                               contentTiles(preset.content)});
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const Kept& a, const Kept& b) { return a.preset.slot < b.preset.slot; });

  DockSettings::LowercasedNames names;
  for (Kept& k : kept) {
    std::string name = uniqueName(k.preset.name, names);
    // A repair is recorded only for an actual change, so a clean document yields no entries here.
    if (name != k.preset.name) {
      k.preset.name = std::move(name);
      context.repairs.push_back({indexed("", "presets", k.source) + ".name",
                                 "the preset name was cleaned or made unique", 0});
    }
  }
  std::set<std::vector<std::string>> claimed;
  for (Kept& k : kept) {
    auto sets = claimedDisplaySets(k.preset.displaySets, claimed);
    if (sets != k.preset.displaySets) {
      k.preset.displaySets = std::move(sets);
      context.repairs.push_back({indexed("", "presets", k.source) + ".displaySets",
                                 "monitor sets were brought into their stored form", 0});
    }
  }

  repairLegacyArrangement("current", "", context);
  for (Kept& k : kept) {
    // The arrangement repairs work on a DockSettings, so each preset's content passes through a
    // temporary one. The scope uses the slot, which is unique by now, so identities derived for
    // two presets have different keys. The path uses the stored position, which is where a reader
    // of the file will look.
    DockSettings document;
    k.preset.content.apply(document);
    document.repairLegacyArrangement("preset:" + std::to_string(k.preset.slot),
                                     indexed("", "presets", k.source) + ".content.", context);
    k.preset.content = PresetContent(document);
  }
  presets.clear();
  for (Kept& k : kept) presets.push_back(std::move(k.preset));

  // Kept for comparison, since normalizeLegacyKnownDisplays does not say whether it changed
  // anything.
  const auto before = knownDisplays;
  normalizeLegacyKnownDisplays();
  if (knownDisplays != before)
    context.repairs.push_back({"knownDisplays", "the known monitors were limited or cleaned", 0});
}

void DockSettings::repairLegacyArrangement(std::string_view scope, std::string_view pathPrefix,
                                           LegacyIdentityContext& context) {
  // Cleaning comes before the edge rule: two display keys that differ only by an invisible
  // character become equal here, and their docks must then compete for the same edge.
  for (std::size_t k = 0; k < docks.size(); ++k) {
    std::string cleaned = TextHygiene::limited(docks[k].displayUUID);
    if (cleaned == docks[k].displayUUID) continue;
    docks[k].displayUUID = std::move(cleaned);
    context.repairs.push_back(
        {indexed(pathPrefix, "docks", k) + ".displayUUID",
         "the monitor ID was cleaned of invisible characters or cut to its length", 0});
  }
  auto kept = onePerEdge(docks, [&](const DockConfig& d, std::size_t i) {
    context.repairs.push_back(
        {indexed(pathPrefix, "docks", i),
         "a second dock at the same edge of the same monitor is left out with its own list",
         ownTiles(d)});
  });
  // Docks beyond the limit are recorded as capacity and not as a repair, with the sum of their own
  // tiles as the loss. This follows the edge rule, so a dock already left out takes up no place
  // and is not counted again.
  if (static_cast<std::int64_t>(kept.size()) > maxDocks) {
    std::int64_t cut = 0;
    for (std::size_t i = maxDocks; i < kept.size(); ++i) cut += ownTiles(kept[i].first);
    context.capacity.push_back(
        {std::string(pathPrefix) + "docks", capacityReason(kept.size(), "docks", maxDocks), cut});
    kept.erase(kept.begin() + maxDocks, kept.end());
  }
  // The first dock with an ID keeps it; later ones get an ID derived from the scope and their
  // stored position, such as "current/dock:2". The IDs seen so far are handed over along with the
  // key.
  std::set<Uuid> seen;
  for (auto& [dock, i] : kept) {
    if (seen.count(dock.id) != 0) {
      dock.id = context.replacementID(std::string(scope) + "/dock:" + std::to_string(i), seen);
      context.repairs.push_back({indexed(pathPrefix, "docks", i) + ".id",
                                 "repeated dock ID replaced deterministically", 0});
    }
    seen.insert(dock.id);
  }
  docks.clear();
  // Copied, not moved, because `kept` is still needed: docks[k] and kept[k] are the same dock, and
  // kept[k].second gives its stored position for the paths below.
  for (auto& entry : kept) docks.push_back(entry.first);

  sharedTabs = finishLegacySet(sharedTabs, std::string(scope) + "/shared",
                               std::string(pathPrefix) + "sharedLayout", context);
  for (std::size_t k = 0; k < docks.size(); ++k) {
    DockConfig& d = docks[k];
    if (const DockTabSet* own = d.ownTabs.set()) {
      // The dock's ID is part of the namespace, so this has to follow the repair of repeated IDs;
      // otherwise two docks would derive the same IDs for their own sets.
      d.ownTabs = OwnTabs::initialized(
          finishLegacySet(*own, std::string(scope) + "/own:" + d.id.text(),
                          indexed(pathPrefix, "docks", kept[k].second) + ".items", context));
    }
  }
  normalizeOptions();
  normalizeStoredValues();
}

DockTabSet DockSettings::finishLegacySet(const DockTabSet& set, std::string_view ns,
                                         std::string_view path, LegacyIdentityContext& context) {
  // Only sets listed as placeholders are rebuilt. Any other set, or one without tabs, is returned
  // unchanged.
  if (context.placeholders.count(set.id) == 0 || set.tabs.empty()) return set;
  const std::string base(ns);
  const std::string at(path);

  DockLayout a = set.tabs.front().layout;
  // Shared by top-level tiles and group members, so an ID may occur once in the whole list. The
  // tile met first in stored order keeps it.
  std::set<Uuid> seen;
  const auto unique = [&](DockItem& item, const std::string& key, const std::string& where) {
    if (seen.count(item.id) != 0) {
      item.id = context.replacementID(key, seen);
      context.repairs.push_back({where + ".id", "repeated ID replaced deterministically", 0});
    }
    seen.insert(item.id);
  };
  for (std::size_t o = 0; o < a.items.size(); ++o) {
    DockItem& item = a.items[o];
    // The key is built from the tile's place, for example "current/shared/tab:0/item:3", with
    // "/member:1" added inside a group. The same file therefore asks for the same replacement on
    // each read.
    const std::string key = base + "/tab:0/item:" + std::to_string(o);
    const std::string where = at + indexed("", ".items", o);
    unique(item, key, where);
    if (item.members) {
      for (std::size_t j = 0; j < item.members->size(); ++j) {
        unique((*item.members)[j], key + "/member:" + std::to_string(j),
               where + indexed("", ".members", j));
      }
    }
  }

  // Two cleaned copies separate the two kinds of loss: `r` follows the rules without limits, `l`
  // with them. If `a` has 300 entries, `r` 290 and `l` 250, then 10 broke the rules and 40 did not
  // fit.
  DockLayout r = a;
  r.sanitize(unlimited, unlimited, unlimited);
  DockLayout l = a;
  l.sanitize();
  const std::vector<DockItem> allA = a.allItems();
  const std::vector<DockItem> allR = r.allItems();
  const std::int64_t cut = static_cast<std::int64_t>(allR.size()) - tiles(l);

  // Several limits can be exceeded at once, but `cut` covers them all together. The first entry
  // carries the whole number and the others 0, so that adding up the entries does not count a tile
  // twice.
  bool first = true;
  const auto capacityEntry = [&](std::string where, std::string reason) {
    context.capacity.push_back({std::move(where), std::move(reason), first ? cut : 0});
    first = false;
  };
  if (static_cast<std::int64_t>(r.items.size()) > maxItemsPerList)
    capacityEntry(at + ".items", capacityReason(r.items.size(), "entries", maxItemsPerList));
  for (const DockItem& item : r.items) {
    const std::size_t members = item.members ? item.members->size() : 0;
    if (static_cast<std::int64_t>(members) <= maxGroupMembers) continue;
    // Entries left out by the rules shift positions in `r`, so the group is looked up by ID in `a`
    // to name its stored place. This relies on the IDs having been made unique above.
    std::size_t position = 0;
    for (std::size_t o = 0; o < a.items.size(); ++o) {
      if (a.items[o].id == item.id) {
        position = o;
        break;
      }
    }
    capacityEntry(at + indexed("", ".items", position) + ".members",
                  capacityReason(members, "members", maxGroupMembers));
  }
  if (static_cast<std::int64_t>(r.memberCount()) > maxGroupMembersPerList)
    capacityEntry(at, capacityReason(r.memberCount(), "group members", maxGroupMembersPerList));

  const std::int64_t leftOut = static_cast<std::int64_t>(allA.size() - allR.size());
  // Entries are matched by ID, not by position, since those left out shift the rest. An entry in
  // `allR` with no match, or one that differs from its match, counts as brought into the rules.
  std::map<Uuid, const DockItem*> byID;
  for (const DockItem& item : allA) byID.try_emplace(item.id, &item);
  std::int64_t broughtIn = 0;
  for (const DockItem& item : allR) {
    const auto found = byID.find(item.id);
    if (found == byID.end() || !sameEntry(*found->second, item)) ++broughtIn;
  }
  if (leftOut > 0 || broughtIn != 0) {
    context.repairs.push_back({at,
                               std::to_string(leftOut) +
                                   " entries outside the app's rules left out, " +
                                   std::to_string(broughtIn) + " brought into the app's rules",
                               leftOut});
  }

  // Derived from the source and the namespace, so each read of the file gives the tab and its set
  // the same IDs. The set refers to its single tab by this ID.
  const Uuid tabID = SettingsReader::deterministicID(context.sourceURL, base + "/tab:0");
  DockTab tab{.id = tabID,
              .name = context.defaultTabName,
              .color = std::nullopt,
              .runningApps = RunningAppsChoice::inherit,
              .contentRevision = 0,
              .layout = std::move(l)};
  return DockTabSet{
      SettingsReader::deterministicID(context.sourceURL, base + "/set"), tabID, {std::move(tab)}};
}

void DockSettings::normalizeLegacyKnownDisplays() {
  // Up to 256 entries are all kept, including displays that nothing refers to; the selection
  // starts with entry 257.
  if (static_cast<std::int64_t>(knownDisplays.size()) > maxKnownDisplays) {
    // Compared by cleaned key, so a registry key that differs from a dock's display key only by
    // an invisible character keeps its name and identity.
    std::set<std::string> referenced;
    for (const std::string& key : referencedDisplayUUIDs())
      referenced.insert(TextHygiene::limited(key));
    std::map<std::string, std::string> kept;
    for (const auto& [key, name] : knownDisplays) {
      if (referenced.count(TextHygiene::limited(key)) != 0) kept.emplace(key, name);
    }
    knownDisplays = std::move(kept);
  }
  const bool clean = std::all_of(knownDisplays.begin(), knownDisplays.end(), [](const auto& e) {
    return TextHygiene::limited(e.first) == e.first && TextHygiene::limited(e.second) == e.second;
  });
  if (!clean) {
    std::map<std::string, std::string> rebuilt;
    // Two keys may become equal once cleaned. try_emplace then keeps the name of the one that
    // comes first in key order.
    for (const auto& [key, name] : knownDisplays)
      rebuilt.try_emplace(TextHygiene::limited(key), TextHygiene::limited(name));
    knownDisplays = std::move(rebuilt);
  }
  // The identities follow once the known displays are final, because an identity is kept only if
  // its key is found among them.
  normalizeDisplayIdentities();
  std::erase_if(displayIdentities,
                [&](const auto& entry) { return knownDisplays.count(entry.first) == 0; });
}

// Applies the arrangement repairs without a context, so nothing is recorded and docks beyond the
// limits go silently. The order is that of repairLegacyArrangement: clean the display keys, apply
// the edge rule, cut to the limit, then settle repeated IDs.
void DockSettings::normalizeLegacyArrangement() {
  for (DockConfig& d : docks) d.displayUUID = TextHygiene::limited(d.displayUUID);
  auto kept = onePerEdge(docks, [](const DockConfig&, std::size_t) {});
  if (static_cast<std::int64_t>(kept.size()) > maxDocks)
    kept.erase(kept.begin() + maxDocks, kept.end());
  std::set<Uuid> seen;
  docks.clear();
  for (auto& entry : kept) {
    DockConfig& d = entry.first;
    // The insert serves as the test: it fails when an earlier dock has the same ID. That earlier
    // dock keeps it, and this one gets a random ID, which differs from read to read.
    if (!seen.insert(d.id).second) {
      d.id = Uuid::random();
      seen.insert(d.id);
    }
    docks.push_back(std::move(d));
  }
  // Runs with the default limits, so tiles that break the rules and tiles that do not fit are
  // removed in one step. Docks without an own set are skipped.
  for (DockTab& tab : sharedTabs.tabs) tab.layout.sanitize();
  for (DockConfig& d : docks) {
    if (DockTabSet* own = d.ownTabs.set()) {
      for (DockTab& tab : own->tabs) tab.layout.sanitize();
    }
  }
  normalizeOptions();
  normalizeStoredValues();
}

}  // namespace vidoduro
