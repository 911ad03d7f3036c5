#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VidoDuro/Content/ArrangementScope.hpp"
#include "VidoDuro/Content/ContentContext.hpp"
#include "VidoDuro/Content/DockConfig.hpp"
#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Content/DockTabSet.hpp"
#include "VidoDuro/Content/EffectiveDockAppearance.hpp"
#include "VidoDuro/Content/TabError.hpp"
#include "VidoDuro/Content/TabLayoutRecord.hpp"
#include "VidoDuro/Content/URL.hpp"
#include "VidoDuro/Content/WindowPlacementMode.hpp"
#include "VidoDuro/Content/WindowSwitcherShortcut.hpp"
#include "VidoDuro/Displays/CameraHousingMode.hpp"
#include "VidoDuro/Displays/DisplayArrangements.hpp"
#include "VidoDuro/Displays/DisplayDeviceIdentity.hpp"
#include "VidoDuro/Settings/DockPreset.hpp"
#include "VidoDuro/Settings/PresetSwitching.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/Support/Uuid.hpp"
#include "VidoDuro/Windows/ActiveAppClickAction.hpp"
#include "VidoDuro/Windows/IconScrollAction.hpp"

namespace vidoduro {

class LegacyIdentityContext;

// The settings document: the whole configuration of the dock as one value.
//
// It holds 61 stored members: format version, schema and identity; the docks, the shared tab
// set, custom icon assets, remembered display arrangements, known displays and their hardware
// identities, the presets; and the global options. Every member is a plain field; assigning one
// changes no other.
//
// Tab edits are all or nothing: the document changes only when the edited copy still passes
// validateTabs() and still encodes within maxFileSize, and an edit names the document and the
// revision of the tab it read (a ContentContext), so an edit based on an older reading fails with
// `staleContent` instead of overwriting newer content. Every successful edit raises the edited
// tab's content revision by exactly one.
struct DockSettings {
  // ---- limits (inclusive maxima; text lengths in UTF-8 bytes)
  static constexpr std::int64_t currentVersion = 5;
  static constexpr std::string_view schemaName = "pelmora-tabs";
  static constexpr std::int64_t currentSchemaVersion = 5;
  // The tabs schema versions a reader accepts.
  static constexpr std::array<std::int64_t, 2> supportedTabsVersions{4, 5};
  static constexpr bool isSupportedTabsVersion(std::int64_t v) {
    for (std::int64_t supported : supportedTabsVersions) {
      if (supported == v) return true;
    }
    return false;
  }
  static constexpr std::int64_t maxFileSize = 4194304;
  static constexpr std::int64_t maxDocks = 64;
  static constexpr std::int64_t maxTabsPerSet = 12;
  static constexpr std::int64_t maxItemsPerList = 300;
  static constexpr std::int64_t maxGroupMembers = 64;
  static constexpr std::int64_t maxGroupMembersPerList = 600;
  static constexpr std::int64_t maxNameLength = 200;
  static constexpr std::int64_t maxPathLength = 4096;
  static constexpr std::int64_t maxBookmarkSize = 16384;
  static constexpr std::int64_t maxSymbolLength = 64;
  static constexpr std::int64_t maxPresets = 3;
  static constexpr std::int64_t maxDisplaySetsPerPreset = 8;
  static constexpr std::int64_t maxDisplaysPerSet = 16;
  static constexpr std::int64_t firstPresetSlot = 1;
  static constexpr std::int64_t lastPresetSlot = 3;
  static constexpr double defaultAutohideHideDelay = 0.1;  // seconds
  // The name of the one tab of the default shared set.
  static constexpr std::string_view defaultTabName = "Dock";

  std::int64_t version = currentVersion;
  std::string schema{schemaName};
  std::int64_t schemaVersion = currentSchemaVersion;
  Uuid documentID;
  std::vector<DockConfig> docks;
  DockTabSet sharedTabs;
  std::map<std::string, std::string> appIconAssets;  // asset id -> Base64 image
  DisplayArrangements displayArrangements;           // remembered dock positions per display set
  bool offerLoginAtFirstSetup = false;
  std::map<std::string, std::string> knownDisplays;                // display key -> display name
  std::map<std::string, DisplayDeviceIdentity> displayIdentities;  // display key -> hardware
  // The global appearance options, the values a dock's absent overrides fall back to.
  double iconSize = 52;       // points
  bool magnification = true;  // icons magnify under the pointer
  double magnifiedSize = 80;  // points, a fully magnified icon
  double spacing = 0.08;      // between tiles, as a factor of the icon size
  double edgeMargin = 4;      // points between a bar and its display edge
  DockAppearance appearance = DockAppearance::glass;
  double backgroundOpacity = 1;
  DockBackgroundTint backgroundTint = DockBackgroundTint::none;
  bool fadeWhenOverlapped = false;
  double roundness = 0.3;
  bool showIndicators = true;
  bool showLabels = true;
  bool showBadges = true;
  // The global behaviour options; those a dock may override fall back to these.
  std::vector<std::string> disabledBadgeBundleIDs;  // apps whose badges are not shown
  bool showRunningApps = true;
  bool bounceOnLaunch = true;
  bool autohide = false;
  double autohideDelay = 0.2;                           // seconds before a hidden bar shows
  double autohideHideDelay = defaultAutohideHideDelay;  // seconds before a shown bar hides
  FullScreenBehavior fullScreenBehavior = FullScreenBehavior::reveal;
  TabStripVisibility tabStripVisibility = TabStripVisibility::never;
  CameraHousingMode cameraHousingMode = CameraHousingMode::show;
  bool keepWindowsClear = true;
  bool magicSwitch = true;
  bool avoidSystemDock = true;
  bool showMenuBarIcon = true;
  bool addDockForNewDisplays = true;
  bool toggleShortcut = true;
  bool focusShortcut = true;
  std::optional<WindowSwitcherShortcut> windowSwitcherShortcut;  // absent: off
  std::optional<WindowSwitcherShortcut> launcherShortcut;        // absent: off
  bool assistantAccess = true;
  // On which display windows are placed; no dock has a value of its own.
  WindowPlacementMode windowPlacement = WindowPlacementMode::system;
  std::optional<std::string> windowPlacementDisplayUUID;  // display key of `specificDisplay`
  bool windowPreviews = false;
  double windowPreviewDelay = 0.5;  // seconds of hovering before a preview shows
  double windowPreviewSize = 220;   // points
  IconScrollAction scrollOnIcon = IconScrollAction::none;
  ActiveAppClickAction clickOnActiveApp = ActiveAppClickAction::activate;
  double stackIconSize = 64;  // points, icons inside folder stacks
  bool stackThumbnails = true;
  bool dropIntoFolders = true;
  bool hideSystemDock = true;
  bool pinSystemDock = false;
  std::optional<std::string> pinSystemDockDisplayUUID;  // display key the macOS Dock is kept on
  std::optional<DockEdge> systemDockEdgeChoice;         // never `top` once normalised
  PresetSwitching presetSwitching = PresetSwitching::manual;
  std::vector<DockPreset> presets;
  bool didInitialImport = false;
  bool didOnboard = false;

  // The ranges of the numeric appearance options, kept by normalisation of the options and of
  // every dock's overrides.
  static constexpr DockAppearanceOverrides::Range iconSizeRange =
      DockAppearanceOverrides::iconSizeRange;
  static constexpr DockAppearanceOverrides::Range magnifiedSizeRange =
      DockAppearanceOverrides::magnifiedSizeRange;
  static constexpr DockAppearanceOverrides::Range spacingRange =
      DockAppearanceOverrides::spacingRange;
  static constexpr DockAppearanceOverrides::Range edgeMarginRange =
      DockAppearanceOverrides::edgeMarginRange;
  static constexpr DockAppearanceOverrides::Range opacityRange =
      DockAppearanceOverrides::opacityRange;
  static constexpr DockAppearanceOverrides::Range roundnessRange =
      DockAppearanceOverrides::roundnessRange;
  // The ranges of the other numeric options (seconds for the delays, points for the sizes).
  static constexpr DockAppearanceOverrides::Range autohideDelayRange{0, 2};
  static constexpr DockAppearanceOverrides::Range autohideHideDelayRange{0, 2};
  static constexpr DockAppearanceOverrides::Range windowPreviewDelayRange{0, 2};
  static constexpr DockAppearanceOverrides::Range windowPreviewSizeRange{140, 360};
  static constexpr DockAppearanceOverrides::Range stackIconSizeRange{32, 128};

  // The default document: a new random documentID and a shared set of one empty tab named "Dock"
  // (new random ids, no colour, `inherit`, revision 0) that is its primary tab.
  DockSettings();

  bool operator==(const DockSettings&) const = default;

  // ---- the shared set's primary list
  // The layout of the one shared tab carrying the primary tab ID; empty when none or several do.
  DockLayout sharedLayout() const;
  // Replaces that layout under the same condition (otherwise nothing changes); the revision stays.
  void setSharedLayout(DockLayout layout);

  // ---- validation
  // Returns when the document may be kept; otherwise throws the first fault as a TabError
  // (`invalidStructure` or `capacityExceeded` with the path of the offending value), or as the
  // AppIconAssetError of the icon budgets. Never changes the document.
  void validateTabs() const;

  // ---- docks
  // The first dock with the id.
  const DockConfig* dock(const Uuid& id) const;
  // Every dock whose display key is `displayKey` (exact text, neither side cleaned), in document
  // order.
  std::vector<DockConfig> docksOn(std::string_view displayKey) const;

  // ---- per-dock values
  // The 13 global appearance options as one value.
  EffectiveDockAppearance globalAppearance() const;
  // The appearance a dock is drawn with: its overrides resolved over the global options (see
  // EffectiveDockAppearance::resolve). No id, or an id of no dock, gives the global options; in
  // every case the magnified size is at least the icon size.
  EffectiveDockAppearance effectiveAppearance(const std::optional<Uuid>& forDock) const;
  // The icon size and the magnification of that appearance.
  double iconSizeFor(const Uuid& dockID) const { return effectiveAppearance(dockID).iconSize; }
  bool magnificationFor(const Uuid& dockID) const {
    return effectiveAppearance(dockID).magnification;
  }
  // The dock's own value when the dock exists and has one, else the global option.
  FullScreenBehavior fullScreenBehaviorFor(const Uuid& dockID) const;
  TabStripVisibility tabStripVisibilityFor(const Uuid& dockID) const;
  bool autohideFor(const Uuid& dockID) const;
  // The tab set and tab the dock shows: its selection when that names a tab of the set, else the
  // set's primary tab when that names one. Nothing for an unknown dock, a dock that mirrors the
  // macOS Dock, or a dock of its own items whose own set is uninitialized.
  struct ShownTab {
    Uuid setID;
    Uuid tabID;
    bool operator==(const ShownTab&) const = default;
  };
  std::optional<ShownTab> shownTab(const Uuid& ofDock) const;
  // The items the dock shows: the active layout of its own set when it uses its own items and
  // that set is initialized, of the shared set when it does not. Empty for an unknown dock, a dock
  // that mirrors the macOS Dock, or own items chosen with the own set uninitialized.
  DockLayout layoutFor(const Uuid& dockID) const;
  // The layout of the first tab with the selected id when some tab has it, else of the first tab
  // carrying the primary tab ID (a repeated primary ID is no fault here), else the empty layout.
  static DockLayout activeLayout(const DockTabSet& in, const std::optional<Uuid>& selected);

  // ---- walking every tab layout
  using LayoutTransform = std::function<DockLayout(const DockLayout&, const ArrangementScope&,
                                                   const Uuid& setID, const Uuid& tabID)>;
  // A copy in which every tab's layout, presets included, is replaced by the transform's result.
  // Order: the current arrangement, then each preset in ascending slot order (ties in list
  // order); within one, the shared set's tabs, then each initialized own set in dock order. The
  // first error the transform throws ends the walk and is passed on; this document never changes.
  DockSettings mapTabLayouts(const LayoutTransform& transform) const;
  // Every visited tab's layout with its place, in visiting order.
  std::vector<TabLayoutRecord> tabLayouts(bool includePresets) const;
  // The icon asset ids of every tile and group member of every tab, presets included.
  std::set<std::string> appIconReferences() const;
  // Keeps only the icon assets whose id is referenced (by `referencedBy`, or by the document).
  void reclaimAppIconAssets(
      const std::optional<std::set<std::string>>& referencedBy = std::nullopt);

  // ---- one tab
  // The context of a tab read now. Throws TabError: `missingSet` (no preset holds the slot, no set
  // has the id), `missingTab`, or `invalidStructure` at "presets.slot", "sets.id" or "tabs.id"
  // when the slot, set id or tab id is held more than once where it is looked up.
  ContentContext context(const Uuid& setID, const Uuid& tabID, const ArrangementScope& arrangement,
                         const URL& storeURL, std::uint64_t arrangementGeneration) const;
  // The layout of the tab a context names, after the staleness test (`wrongDocument` when the
  // document differs, the lookup errors, `staleContent` when the revision differs).
  DockLayout layout(const ContentContext& in) const;
  // The tiles and the group members held by the other tabs of the named tab's set.
  struct Usage {
    std::int64_t items = 0;
    std::int64_t members = 0;
    bool operator==(const Usage&) const = default;
  };
  Usage usageOfOtherTabs(const ContentContext& in) const;

  // ---- editing one tab (all or nothing)
  // Checks the unedited document (validateTabs and the store's fit check), resolves the context,
  // refuses a tab at the largest revision (`revisionOverflow`, before the body runs), runs the
  // body on a copy of the layout, stores the tab with its revision raised by one on a copy of the
  // document, checks the copy the same way and only then replaces this document. Any failure,
  // the body's own error included, is passed on and leaves the document as it was.
  void updateLayout(const ContentContext& in, const std::function<void(DockLayout&)>& body);
  // As updateLayout, with the body editing a copy of the whole tab; a body that changes the tab's
  // id fails with `invalidStructure` "tab.id", one that changes its revision with
  // "tab.contentRevision".
  void updateTab(const ContentContext& in, const std::function<void(DockTab&)>& body);
  // updateLayout of the tab a dock shows (in the current arrangement, read now): `missingDock`
  // for an unknown dock, `missingSet` when it shows no tab.
  void updateShownTab(const Uuid& ofDock, const std::function<void(DockLayout&)>& body);

  // ---- normalisation (never fails; see the rules beside each step in the source)
  // normalizeOptions(), normalizeStoredValues(), normalizePresets(), then the icon assets no tile
  // references are dropped.
  void normalize();
  // Numeric options clamped into their ranges (a non-finite value to the lower bound), option
  // texts cleaned, badge ids validated, sorted and cut to 300, every dock given appearance
  // overrides captured from its effective appearance, and the overrides clamped. Idempotent.
  void normalizeOptions();
  // Display keys, tab names and tiles cleaned; display identities and known displays keyed by
  // their cleaned keys (the entry whose stored key sorts first wins).
  void normalizeStoredValues();
  // True for a non-empty text of at most 200 bytes of ASCII letters, digits, "-" and ".".
  static bool isValidBadgeBundleID(std::string_view text);
  // Every preset's content normalised and its open-on-load targets cleaned.
  void normalizePresets();
  // The presets of an older document: the first of each slot 1 to 3 kept, sorted by slot, names
  // cleaned and made unique, display sets made canonical and each bound once, then as
  // normalizePresets().
  void normalizeLegacyPresets();
  // The display keys named by docks, the window placement display, and every preset's content
  // and display sets, as stored.
  std::set<std::string> referencedDisplayUUIDs() const;
  // Stores the docks' places under the active display set (DisplayArrangements::remember).
  void rememberDisplayArrangement() { displayArrangements.remember(docks); }

  // The names of the 25 settings presets never change.
  static const std::array<std::string_view, 25> globalKeys;

  // ---- repair of older documents (deterministic; every change recorded in the context)
  void finalizeLegacyDocument(LegacyIdentityContext& context);
  void repairLegacyArrangement(std::string_view scope, std::string_view pathPrefix,
                               LegacyIdentityContext& context);
  static DockTabSet finishLegacySet(const DockTabSet& set, std::string_view ns,
                                    std::string_view path, LegacyIdentityContext& context);
  // More than 256 known displays are reduced to the referenced ones (compared by cleaned key);
  // keys and names cleaned and clipped; display identities cleaned and kept for known keys only.
  void normalizeLegacyKnownDisplays();
  // The arrangement rules of repairLegacyArrangement without the context: nothing recorded,
  // repeated dock ids replaced at random.
  void normalizeLegacyArrangement();

  // ---- coding
  // The settings document: the 62 keys, those of an optional or empty-by-default value only
  // when set. Throws EncodingError (through the writer) for nothing here; a non-finite number
  // fails when the value is written.
  json::Value encode() const;
  // Reads a settings document of any generation (tabs schema 5 or 4, or an older document
  // without a schema header), repairs and normalises it. Throws DecodingError,
  // CanonicalStructureError, SettingsReadError (unsupportedSchema), TabError-free; the icon
  // budget's AppIconAssetError; DecodeLedger::TooManyDropped. Nothing partial is returned.
  static DockSettings decode(const json::Decoder& in);
  // The arrangement part of a document or of a preset's content: shared tab set, docks, known
  // displays and every global option. `canonical` absent: decided by the presence of
  // "sharedTabs".
  static DockSettings decodeArrangement(const json::Decoder& in, std::optional<bool> canonical,
                                        bool ignoringWindowSettings);
  // A one-tab set around a list: fresh random ids, the tab named "Dock".
  static DockTabSet singleSharedTabSet(DockLayout layout);
  // The position of the one tab carrying the set's primary tab ID, or none.
  static std::optional<std::size_t> sharedPrimaryIndex(const DockTabSet& in) {
    return DockConfig::primaryIndex(in);
  }


  // ---- item maps
  // compactMapItems over every tab layout, presets included, then over each preset's
  // openOnLoad list (absent results left out).
  DockSettings compactMapAllItems(
      const std::function<std::optional<DockItem>(const DockItem&)>& transform) const;

 private:
  // Display identities keyed by their cleaned keys (the entry whose stored key sorts first wins),
  // names cleaned; no count limit.
  void normalizeDisplayIdentities();

  struct BoundTabLocation {
    std::optional<std::size_t> presetIndex;
    std::optional<std::size_t> dockIndex;
    std::size_t tabIndex;
  };
  BoundTabLocation locateBoundTab(const ArrangementScope& arrangement, const Uuid& setID,
                                  const Uuid& tabID) const;
  const DockTabSet& boundSet(const BoundTabLocation& at) const;
  void setBoundTab(DockTab tab, const BoundTabLocation& at);
  BoundTabLocation resolveCurrent(const ContentContext& context) const;
  DockSettings traverseTabLayouts(bool includePresets, const LayoutTransform& transform) const;
  // The preset positions in the walk's order: ascending slot, ties in list order.
  std::vector<std::size_t> presetOrder() const;
  void commitTabEdit(const ContentContext& in, const std::function<DockTab(const DockTab&)>& edit);
};

}  // namespace vidoduro
