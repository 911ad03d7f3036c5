/*
 * Turns exported settings into a document for this computer. apply builds a Merge, which settles
 * the fate of each exported display and remembers the items this computer already has, then
 * converts the main content and each preset through it. Machine values, preserved keys,
 * normalising and icons follow in that order, and the totals are counted from the finished
 * document. The conversions edit content in place and add to the shared report as they go, so each
 * piece must pass through once.
 */
#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <string>

#include "VidoDuro/Displays/DisplaySet.hpp"
#include "VidoDuro/Exchange/AppIconAssets.hpp"
#include "VidoDuro/Exchange/SettingsImport.hpp"
#include "VidoDuro/Settings/PresetContent.hpp"

namespace vidoduro::SettingsImport {
namespace {

// The kind is part of the key, so a known folder does not vouch for a file with the same path.
std::string itemKey(DockItemKind kind, std::string_view path) {
  return std::string(caseName(kind)) + "|" + std::string(path);
}

// The last piece of a path without its extension ("/Applications/Mail.app" gives "Mail"); a
// leading dot does not start an extension.
std::string displayNameOf(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Only the last extension goes: "archive.tar.gz" gives "archive.tar". A name such as ".profile"
  // has its only dot at 0 and stays whole.
  const std::size_t dot = last.rfind('.');
  if (dot != std::string_view::npos && dot > 0) last = last.substr(0, dot);
  return std::string(last);
}

ReportedItem reported(const DockItem& item) {
  if (item.name) return ReportedItem{item.kind, *item.name};
  if (item.path) return ReportedItem{item.kind, displayNameOf(*item.path)};
  return ReportedItem{item.kind, ""};
}

// Compares the reduced entries, not the items, so an app met in several tabs is listed once.
void addOnce(std::vector<ReportedItem>& list, ReportedItem entry) {
  if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(std::move(entry));
}

// One merge's working state and its local operations.
class Merge {
 public:
  Merge(const SettingsExport& export_, const DockSettings& onto,
        const std::map<std::string, DisplayResolution>& resolutions, MissingAppPolicy missingApps,
        UnlistedTargetPolicy unlistedTargets, const ImportContext& context)
      : context_(context), missingApps_(missingApps), unlistedTargets_(unlistedTargets) {
    report.droppedItems = export_.droppedItems;
    report.sourceSchema = export_.sourceSchema;
    report.issues = export_.readIssues;
    report.missingAppsDropped = missingApps == MissingAppPolicy::drop;
    report.outsideItemsKept = unlistedTargets == UnlistedTargetPolicy::keepAll;

    proposals = proposeDisplays(export_, context);
    for (const DisplayProposal& proposal : proposals) {
      // The caller's choice wins over the proposal. Choices for displays the settings do not refer
      // to are never looked up.
      const auto chosen = resolutions.find(proposal.source.uuid);
      resolution_[proposal.source.uuid] =
          chosen != resolutions.end() ? chosen->second : proposal.resolution;
    }
    for (const ExportedDisplay& display : context.displays) current_.insert(display.uuid);
    // Has to follow the filling of current_. A target that is not among this computer's displays,
    // whether chosen or proposed, becomes keep, so the dock conversion can rely on each target
    // being present.
    for (auto& [key, resolution] : resolution_)
      if (const std::string* target = resolution.displayKey();
          target && !current_.contains(*target))
        resolution = DisplayResolution::keep();

    exportHome_ = export_.homeDirectory;
    currentHome_ = SettingsExport::cleanHome(context.homeDirectory);

    // The layouts go before the presets' open-on-load items because know keeps the first item for
    // a key, and that item's bookmark is the one lent later.
    for (const TabLayoutRecord& record : onto.tabLayouts(true))
      for (const DockItem& item : record.layout.allItems()) know(item);
    for (const DockPreset& preset : onto.presets)
      for (const DockItem& item : preset.openOnLoad) know(item);
  }

  bool isCurrent(const std::string& key) const { return current_.contains(key); }

  // Docks are placed one by one in list order, so an earlier dock has first claim on an edge. The
  // result holds at most one dock without a zone for each display and edge.
  void convert(PresetContent& content) {
    for (DockTab& tab : content.sharedTabs.tabs) convert(tab.layout);

    std::vector<DockConfig> placed;
    // Only docks without a zone occupy an edge, so docks with one neither block others nor get
    // moved.
    auto taken = [&](const std::string& display, DockEdge edge) {
      return std::any_of(placed.begin(), placed.end(), [&](const DockConfig& d) {
        return !d.zone && d.displayUUID == display && d.edge == edge;
      });
    };
    for (DockConfig dock : content.docks) {
      // Runs before the dock's fate is known, so the report can also name items of a dock that is
      // dropped below.
      if (DockTabSet* own = dock.ownTabs.set())
        for (DockTab& tab : own->tabs) convert(tab.layout);
      const DisplayResolution* resolution = resolutionFor(dock.displayUUID);
      if (resolution && resolution->isDrop()) {
        ++report.droppedDocks;
        continue;
      }
      if (const std::string* target = resolution ? resolution->displayKey() : nullptr) {
        if (dock.zone) {
          dock.displayUUID = *target;
        } else {
          // The dock's own edge is tried first, and its second appearance in the list does no
          // harm. If two bottom docks land on one display, the second goes to the top and counts
          // as moved. Once all four edges are taken, a further dock keeps its exported key and
          // counts as waiting.
          const std::array<DockEdge, 5> candidates{dock.edge, DockEdge::bottom, DockEdge::top,
                                                   DockEdge::left, DockEdge::right};
          const auto free = std::find_if(candidates.begin(), candidates.end(),
                                         [&](DockEdge e) { return !taken(*target, e); });
          if (free != candidates.end()) {
            if (*free != dock.edge) ++report.movedDocks;
            dock.displayUUID = *target;
            dock.edge = *free;
          } else {
            ++report.waitingDocks;
          }
        }
      } else if (!isCurrent(dock.displayUUID)) {
        ++report.waitingDocks;
      }
      // A dock moved to a free edge passes this test. It catches docks that keep their key and
      // meet an earlier one on the same display and edge.
      if (!dock.zone && taken(dock.displayUUID, dock.edge)) {
        ++report.droppedDocks;
        continue;
      }
      placed.push_back(std::move(dock));
    }
    content.docks = std::move(placed);

    if (content.windowPlacementDisplayUUID) {
      if (const DisplayResolution* resolution =
              resolutionFor(*content.windowPlacementDisplayUUID)) {
        if (const std::string* target = resolution->displayKey()) {
          content.windowPlacementDisplayUUID = *target;
        } else if (resolution->isDrop()) {
          // With its display gone, the specific-display mode would point at nothing, so it falls
          // back to the system's placement. A keep resolution leaves both values alone.
          content.windowPlacementDisplayUUID.reset();
          if (content.windowPlacement == WindowPlacementMode::specificDisplay)
            content.windowPlacement = WindowPlacementMode::system;
        }
      }
    }
  }

  // Order is kept and refused items simply vanish. Groups come back here for their members, so
  // nested items obey the same rules.
  void convert(std::vector<DockItem>& items) {
    std::vector<DockItem> out;
    out.reserve(items.size());
    for (const DockItem& item : items)
      if (auto converted = convert(item)) out.push_back(std::move(*converted));
    items = std::move(out);
  }

  // A preset display set mapped through the resolutions, or none when it names a dropped
  // display, maps to no key, or was claimed by a preset met earlier.
  std::optional<std::vector<std::string>> mapDisplaySet(const std::vector<std::string>& keys) {
    std::vector<std::string> mapped;
    for (const std::string& key : keys) {
      const DisplayResolution* resolution = resolutionFor(key);
      // One dropped display refuses the whole set; a smaller set would stand for a different
      // arrangement of displays.
      if (resolution && resolution->isDrop()) return std::nullopt;
      const std::string* target = resolution ? resolution->displayKey() : nullptr;
      mapped.push_back(target ? *target : key);
    }
    std::vector<std::string> canonical = DisplaySet::canonical(mapped);
    // Claims are compared in canonical form across all presets. If sets {A} and {B} both map to
    // {C}, the first preset converted keeps it and the second gets none.
    if (canonical.empty() || !claimed_.insert(canonical).second) return std::nullopt;
    return canonical;
  }

  ImportReport report;
  std::vector<DisplayProposal> proposals;

 private:
  void convert(DockLayout& layout) { convert(layout.items); }

  const DisplayResolution* resolutionFor(const std::string& key) const {
    const auto found = resolution_.find(key);
    return found == resolution_.end() ? nullptr : &found->second;
  }

  // The first item for a key stays, and an item without a path cannot be known.
  void know(const DockItem& item) {
    if (item.path) known_.try_emplace(itemKey(item.kind, *item.path), item);
  }

  // The pointer leads into known_, which only the constructor fills, so it stays valid for the
  // whole merge.
  const DockItem* knownItem(DockItemKind kind, const std::optional<std::string>& path) const {
    if (!path) return nullptr;
    const auto found = known_.find(itemKey(kind, *path));
    return found == known_.end() ? nullptr : &found->second;
  }

  // A path under the export's home moved under this computer's home. A path with "." or ".."
  // pieces stays as it is: rewriting its prefix would carry it somewhere its text does not show.
  std::string rehome(const std::string& path) {
    // Without both homes there is nothing to map between, and equal homes need no rewriting and
    // must not count as rewritten.
    if (exportHome_.empty() || currentHome_.empty() || exportHome_ == currentHome_) return path;
    if (SettingsExport::hasDotPiece(path)) return path;
    if (path == exportHome_) {
      ++report.rewrotePaths;
      return currentHome_;
    }
    // From "/Users/old" to "/Users/new", "/Users/old/Notes" becomes "/Users/new/Notes". The slash
    // test leaves "/Users/older/Notes" alone.
    if (path.size() > exportHome_.size() && path.starts_with(exportHome_) &&
        path[exportHome_.size()] == '/') {
      ++report.rewrotePaths;
      return currentHome_ + path.substr(exportHome_.size());
    }
    return path;
  }

  // The item is recorded under either policy; the answer only says whether it stays.
  bool noteOutside(const DockItem& item) {
    addOnce(report.outsideItems, reported(item));
    return unlistedTargets_ == UnlistedTargetPolicy::keepAll;
  }

  // The places a sandboxed import may find an item: its path, then its place inside the
  // container when it lies under the home folder.
  std::vector<std::string> candidatesFor(const std::optional<std::string>& path) const {
    std::vector<std::string> out;
    if (!path) return out;
    out.push_back(*path);
    const std::string prefix = currentHome_ + "/";
    // With home "/Users/new" and container "/C", "/Users/new/Downloads/a.pdf" also yields
    // "/C/Downloads/a.pdf". A path with dot pieces gets no second candidate, since its prefix does
    // not tell where it leads.
    if (context_.containerDirectory && !currentHome_.empty() && path->starts_with(prefix) &&
        !SettingsExport::hasDotPiece(*path))
      out.push_back(*context_.containerDirectory + path->substr(currentHome_.size()));
    return out;
  }

  std::optional<DockItem> convert(const DockItem& original) {
    DockItem item = original;
    // An exported bookmark is never carried over. A converted item can gain one only from a
    // matching item of the current settings, further down.
    item.bookmark.reset();
    // Comes first, so that every lookup below compares paths as they are on this computer.
    if (item.path) item.path = rehome(*item.path);

    switch (item.kind) {
      case DockItemKind::app: {
        if (const auto found = context_.resolveApp(item.path, item.bundleID)) {
          item.path = found->path;
          if (found->bundleID) item.bundleID = found->bundleID;
          item.name = found->name;
        } else {
          // Listed whether it is kept or dropped. A kept app still has to pass the folder test
          // below, unless it has no path to test.
          addOnce(report.missingApps, reported(item));
          if (missingApps_ == MissingAppPolicy::drop) return std::nullopt;
          if (!item.path) return item;
        }
        if (!context_.isInApplicationFolders(*item.path)) {
          // An app the current settings already hold at this path is accepted outside the
          // application folders, without a note in the report.
          if (knownItem(DockItemKind::app, item.path)) return item;
          return noteOutside(item) ? std::optional(item) : std::nullopt;
        }
        return item;
      }
      case DockItemKind::folder:
      case DockItemKind::file: {
        if (context_.sandboxed) {
          const std::vector<std::string> candidates = candidatesFor(item.path);
          std::optional<std::string> chosen;
          const DockItem* lender = nullptr;
          // All candidates are tried against the known items before any is tried against
          // Downloads, because a known item can lend its bookmark. If none matches, lender ends as
          // null and a path chosen through Downloads gets no bookmark.
          for (const std::string& candidate : candidates) {
            if ((lender = knownItem(item.kind, candidate))) {
              chosen = candidate;
              break;
            }
          }
          if (!chosen) {
            for (const std::string& candidate : candidates) {
              if (context_.isInDownloads(candidate)) {
                chosen = candidate;
                break;
              }
            }
          }
          // An item without a path has no candidates and ends here too.
          if (!chosen) {
            report.inaccessibleItems.push_back(reported(item));
            return std::nullopt;
          }
          item.path = *chosen;
          item.bookmark = lender ? lender->bookmark : std::nullopt;
        }
        // Folders need no further check. A file must be known already, or the policy decides.
        if (item.kind == DockItemKind::folder) return item;
        if (knownItem(DockItemKind::file, item.path)) return item;
        return noteOutside(item) ? std::optional(item) : std::nullopt;
      }
      case DockItemKind::trash:
        if (context_.sandboxed) {
          report.inaccessibleItems.push_back(
              ReportedItem{DockItemKind::trash, reported(item).name});
          return std::nullopt;
        }
        return item;
      // A group whose members are all refused remains as an empty group.
      case DockItemKind::group: {
        std::vector<DockItem> members = item.groupMembers();
        convert(members);
        item.members = std::move(members);
        return item;
      }
      default:
        return item;
    }
  }

  // Held by reference, so the context must outlive the Merge; apply keeps both for the length of
  // one call.
  const ImportContext& context_;
  MissingAppPolicy missingApps_;
  UnlistedTargetPolicy unlistedTargets_;
  std::map<std::string, DisplayResolution> resolution_;  // by exported display key
  std::set<std::string> current_;                        // display keys connected here
  std::string exportHome_;
  std::string currentHome_;  // cleaned; empty switches rewriting and container candidates off
  std::map<std::string, DockItem> known_;  // "kind|path" -> first current item
  // Canonical display sets already given to a preset, shared by all presets of one merge.
  std::set<std::vector<std::string>> claimed_;
};

// Presets by ascending slot, equal slots in list order.
std::vector<std::size_t> slotOrder(const std::vector<DockPreset>& presets) {
  std::vector<std::size_t> order(presets.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return presets[a].slot < presets[b].slot; });
  return order;
}

// Sets are counted over all presets, so that apply can compare the total with the one before
// conversion.
std::int64_t displaySetCount(const DockSettings& settings) {
  std::int64_t out = 0;
  for (const DockPreset& preset : settings.presets)
    out += static_cast<std::int64_t>(preset.displaySets.size());
  return out;
}

void copyMachineValues(const DockSettings& from, DockSettings& into) {
  into.version = from.version;
  into.schema = from.schema;
  into.schemaVersion = from.schemaVersion;
  into.documentID = from.documentID;
  into.hideSystemDock = from.hideSystemDock;
  into.pinSystemDock = from.pinSystemDock;
  into.pinSystemDockDisplayUUID = from.pinSystemDockDisplayUUID;
  into.systemDockEdgeChoice = from.systemDockEdgeChoice;
  into.assistantAccess = from.assistantAccess;
  into.didOnboard = from.didOnboard;
  into.offerLoginAtFirstSetup = from.offerLoginAtFirstSetup;
  into.displayArrangements = from.displayArrangements;
  into.displayIdentities = from.displayIdentities;
  // Set whatever `from` holds, unlike the fields above.
  into.didInitialImport = true;
}

// Gives every icon reference of the document that has no asset the asset of the other side's
// dictionary, checked as outside input and added within the icon limits, after the assets no
// item references have gone (they would only take room). Kept keys may bring references from
// one side while the assets came from the other; an icon neither side can supply within the
// limits is counted and its items show their ordinary icon.
void fillIcons(DockSettings& document, const AppIconAssets::Dictionary& other,
               std::int64_t& notKept) {
  document.reclaimAppIconAssets();
  for (const std::string& id : document.appIconReferences()) {
    if (document.appIconAssets.contains(id)) continue;
    const auto found = other.find(id);
    if (found == other.end()) {
      ++notKept;
      continue;
    }
    // Each icon is checked and merged alone, so one that fails costs only itself. An exception
    // leaves before the assignment, and the assets gathered so far stay as they were.
    try {
      const AppIconAssets::ValidatedAppIconAssets one =
          AppIconAssets::validateImport({{id, found->second}}, {id});
      document.appIconAssets = AppIconAssets::merging(document.appIconAssets, one);
    } catch (const AppIconAssetError&) {
      ++notKept;
    }
  }
}

}  // namespace

Result apply(const SettingsExport& export_, const DockSettings& onto,
             const std::map<std::string, DisplayResolution>& resolutions,
             MissingAppPolicy missingApps, UnlistedTargetPolicy unlistedTargets,
             const std::set<std::string>& preserving, const ImportContext& context) {
  Merge merge(export_, onto, resolutions, missingApps, unlistedTargets, context);
  DockSettings document = export_.settings;

  // The settings' own docks and tabs take the shape of a preset's content, so one conversion
  // serves both, and are then written back.
  PresetContent current(document);
  merge.convert(current);
  current.apply(document);

  std::int64_t displaySetsBefore = 0;
  // Slot order decides which preset keeps a display set that two of them map to. Only the visiting
  // order changes; the list itself stays as it was.
  for (const std::size_t at : slotOrder(document.presets)) {
    DockPreset& preset = document.presets[at];
    merge.convert(preset.content);
    merge.convert(preset.openOnLoad);
    // Taken before mapping, since the sets are replaced a few lines below.
    displaySetsBefore += static_cast<std::int64_t>(preset.displaySets.size());
    std::vector<std::vector<std::string>> kept;
    for (const auto& set : preset.displaySets)
      if (auto mapped = merge.mapDisplaySet(set)) kept.push_back(std::move(*mapped));
    preset.displaySets = std::move(kept);
  }

  copyMachineValues(onto, document);

  // The first name entered for a key stays: the current settings' own, then the connected
  // displays', then the export's. An exported display without a name adds nothing.
  std::map<std::string, std::string> known = onto.knownDisplays;
  for (const ExportedDisplay& display : context.displays)
    known.try_emplace(display.uuid, display.name);
  for (const DisplayProposal& proposal : merge.proposals)
    if (!proposal.source.name.empty())
      known.try_emplace(proposal.source.uuid, proposal.source.name);
  document.knownDisplays = std::move(known);

  ImportReport& report = merge.report;
  // Preserved values come from `onto`. If they cannot be combined with the converted document, it
  // stays as it is and all the requested keys are reported as failed.
  std::optional<DockSettings> kept = keepingIfPossible(preserving, onto, document);
  if (kept)
    document = std::move(*kept);
  else
    report.preservedKeysFailed.assign(preserving.begin(), preserving.end());

  // Normalising follows the step above so that it also covers the preserved values, and precedes
  // the icons and counts, which must see the final presets.
  document.normalizeOptions();
  document.normalizeStoredValues();
  document.normalizePresets();

  // The gaps are filled from the side the assets did not come from: the export when the current
  // assets were preserved, otherwise the current settings.
  const bool currentAssets = kept.has_value() && preserving.contains("appIconAssets");
  fillIcons(document, currentAssets ? export_.settings.appIconAssets : onto.appIconAssets,
            report.iconsNotKept);

  report.presets = static_cast<std::int64_t>(document.presets.size());
  // Five sets before and three now give two dropped, whether mapping, preserved keys or
  // normalising removed them.
  report.droppedDisplaySets = displaySetsBefore - displaySetCount(document);
  report.docks = static_cast<std::int64_t>(document.docks.size());
  for (const DockPreset& preset : document.presets)
    report.docks += static_cast<std::int64_t>(preset.content.docks.size());
  report.items = 0;
  for (const TabLayoutRecord& record : document.tabLayouts(true))
    report.items += static_cast<std::int64_t>(record.layout.allItems().size());
  report.content = document.contentCounts();
  // Counts only the document's own docks, not those of presets, and only enabled ones whose
  // display is connected here.
  report.visibleDocks = static_cast<std::int64_t>(std::count_if(
      document.docks.begin(), document.docks.end(),
      [&](const DockConfig& dock) { return dock.enabled && merge.isCurrent(dock.displayUUID); }));
  report.changedSwitches = changedSwitches(onto, document);
  // `report` refers into the Merge, so both moves come last, after everything that still reads the
  // document or the report.
  return Result{std::move(document), std::move(report)};
}

}  // namespace vidoduro::SettingsImport
