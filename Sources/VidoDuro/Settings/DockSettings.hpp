#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "VidoDuro/Content/ArrangementScope.hpp"
#include "VidoDuro/Content/ContentContext.hpp"
#include "VidoDuro/Content/DockConfig.hpp"
#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Content/DockMode.hpp"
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
#include "VidoDuro/Displays/DisplayKeys.hpp"
#include "VidoDuro/Displays/DisplaySet.hpp"
#include "VidoDuro/Exchange/AppIconAssets.hpp"
#include "VidoDuro/Runtime/Capability.hpp"
#include "VidoDuro/Settings/DockPreset.hpp"
#include "VidoDuro/Settings/PresetDecision.hpp"
#include "VidoDuro/Settings/PresetSwitching.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/Support/Uuid.hpp"
#include "VidoDuro/Windows/ActiveAppClickAction.hpp"
#include "VidoDuro/Windows/IconScrollAction.hpp"

namespace vidoduro {

class LegacyIdentityContext;
struct TabContentCounts;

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
  // The tabs counted as shown, dormant and held by presets (Exchange/ImportReport.hpp has the
  // records and the rules).
  TabContentCounts contentCounts() const;
  // The capabilities the options want, each with the keys that want it, in the order found.
  std::map<Capability, std::vector<std::string>> wantedCapabilities() const;
  // Keeps only the icon assets whose id is referenced (by `referencedBy`, or by the document).
  void reclaimAppIconAssets(
      const std::optional<std::set<std::string>>& referencedBy = std::nullopt);
  // Gives one app tile or group member of the tab the context names the picture (or, with none,
  // takes its picture away), all or nothing: the tab edit (updateLayout: stale context, tab
  // validation, revision raised by one), then the assets nothing references any more are dropped,
  // the picture is inserted (AppIconAssets::inserting) and the result must pass the storage
  // encoding. Throws AppIconAssignmentError (`missingItem`, `notAnApp`), TabError,
  // AppIconAssetError and the storage encoding's errors; on any error nothing changes.
  void setAppIcon(const std::optional<PreparedAppIconAsset>& asset, const Uuid& itemID,
                  const ContentContext& in);
  // The PNG of an app item's own picture: none unless the item is an app with an iconAssetID
  // whose stored asset passes the full validation (AppIconAssets::validateImport). Never fails.
  std::optional<Bytes> appIconPNG(const DockItem& item) const;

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
  template <class Members>
  void encodeMembers(Members& out) const;
  // The document's bytes in the settings form: the text `json::write` gives for encode(), written
  // without building the tree. (SettingsStore::encode adds the checks a stored document passes.)
  std::string encoded() const;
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
  // ==== Document edits: known displays, duplicate displays, docks, content sources, presets,
  // ==== display sets. Each changes this value in place; the caller stores it afterwards.
 public:
  // ---- known displays
  // One display as the app reports it when the connected displays change.
  struct ConnectedDisplay {
    std::string uuid;  // the display key
    std::string name;  // the name the system gives it; may be empty
    std::optional<DisplayDeviceIdentity> identity;
    bool operator==(const ConnectedDisplay&) const = default;
  };
  // Records a connected display (key and name cleaned and clipped to 200 bytes) and its identity
  // when given. A key seen for the first time, told with the keys connected now, takes over the
  // one offline record that is clearly the same monitor (by identity, else by a non-empty name
  // among the records without identity); a new display that took over nothing gets a default
  // bottom dock when `addDockForNewDisplays` is on, no dock is on its key yet and the document
  // holds fewer than maxDocks docks.
  void registerDisplay(std::string_view uuid, std::string_view name,
                       const std::optional<DisplayDeviceIdentity>& identity,
                       const std::optional<std::vector<std::string>>& connectedUUIDs);
  // The full pass over the connected displays: offline duplicates of one monitor merged,
  // arriving displays registered, connected records absorbing their offline duplicates. Two
  // records once connected at the same time are never merged.
  void reconcileConnectedDisplays(const std::vector<ConnectedDisplay>& displays);
  // The consolidation alone (connected keys cleaned and clipped).
  void consolidateDuplicateDisplays(const std::vector<std::string>& connectedUUIDs);
  // Whether a dock differs from the default bottom dock a new display gets (its id, display,
  // plain icon size and tab selections aside).
  static bool hasCustomDockConfiguration(const DockConfig& dock);

  // ---- docks (edits of `docks`; adding, removing and moving do not normalise)
  // The first edge dock on the place (display key compared as text, free docks never match).
  const DockConfig* dock(std::string_view on, DockEdge edge) const;
  // A new edge dock at the end of `docks`; none when the document is full or the place is held.
  std::optional<Uuid> addDock(std::string_view displayUUID, DockEdge edge);
  // A new free dock (own one-tab set, own icon size, two rows unless an action pad); none when
  // the document is full. The zone is stored as given.
  std::optional<Uuid> addFreeDock(std::string_view displayUUID, const DockZone& zone,
                                  bool actionPad);
  // Removes every dock with the id and nothing else.
  void removeDock(const Uuid& id);
  // Moves a dock; an edge dock already on the target place takes the moving dock's old place.
  void moveDock(const Uuid& id, std::string_view toDisplay, DockEdge edge);
  // Lets `edit` change a copy of the dock, then normalises the document. The id cannot change,
  // and an edit that would put the dock as an edge dock on a place another edge dock holds keeps
  // the dock's previous display, edge and zone (its other changes are kept).
  void updateDock(const Uuid& id, const std::function<void(DockConfig&)>& edit);
  // Sets the dock's own icon size when it has one, else the document's, then normalises.
  void setIconSize(double size, const Uuid& forDock);
  // Sets one appearance override of a dock (absent clears it), filling an absent override set
  // from what the dock shows first; the icon-size and magnification overrides keep the older
  // size fields in step. Normalises afterwards; an unknown dock changes nothing.
  // The field's type alone decides T: setAppearanceOverride(false, id, &...::showLabels).
  template <class T>
  void setAppearanceOverride(std::type_identity_t<std::optional<T>> value, const Uuid& forDock,
                             std::optional<T> DockAppearanceOverrides::*at) {
    bool isIconSize = false;
    bool isMagnification = false;
    if constexpr (std::is_same_v<T, double>) isIconSize = at == &DockAppearanceOverrides::iconSize;
    if constexpr (std::is_same_v<T, bool>)
      isMagnification = at == &DockAppearanceOverrides::magnification;
    applyAppearanceOverride(
        forDock, [&](DockAppearanceOverrides& overrides) { overrides.*at = value; }, isIconSize,
        isMagnification);
  }

  // ---- content sources
  // The tab the selection names when it names a tab of the set, else the primary tab when one
  // carries its id, else none.
  static std::optional<Uuid> shownTabID(const DockTabSet& in, const std::optional<Uuid>& selected);
  // The active layout of the shared set under the dock's shared selection (whatever the dock
  // shows); empty for an unknown dock.
  DockLayout sharedSelectionLayout(const Uuid& forDock) const;
  bool isMirroringSystemDock(const Uuid& dockID) const;
  // The docks, in order, that show the shared tab set.
  std::vector<DockConfig> docksShowingSharedList() const;
  // `mirrored` or `individual` when every dock that is not an action pad shows the shared set,
  // or every one its own; none otherwise (no such docks, mixed, or all mirroring).
  std::optional<DockMode> uniformMode() const;
  // Switches one dock's content source. Kept only when the document stores before and after the
  // switch (silent otherwise); action pads never switch. `systemDock` (the macOS Dock's items)
  // seeds a new own set when a mirroring dock switches to `own`; `tabName` names that tab.
  void setContentSource(DockContentSource source, const Uuid& forDock,
                        const std::optional<DockLayout>& systemDock, std::string_view tabName);
  void setUsesOwnItems(bool value, const Uuid& forDock);
  // Every dock to `own` (individual) or `shared` (mirrored), as one checked edit.
  void setMode(DockMode mode);
  // Makes the macOS Dock's items the own list of a mirroring dock. Throws TabError
  // (`invalidStructure` at "docks[i].ownTabs.set.primaryTabID" when its own set shows no tab, or
  // the tab edit's and validation's errors) or the store's error; nothing changes then.
  void makeOwnList(const DockLayout& from, const Uuid& forDock, std::string_view tabName);
  // On a document whose docks all show the shared set and never had own tabs, makes the first
  // bottom dock of the main display (else its first dock, else the document's first) mirror the
  // macOS Dock; its id when it now does.
  std::optional<Uuid> mirrorSystemDockInFirstDock(
      const std::optional<std::string>& mainDisplayUUID);
  // A fresh-id copy of the dock's own set becomes the shared set (checked, silent).
  void adoptAsShared(const Uuid& dockID);
  // A fresh-id copy of the shared set becomes the dock's own set (checked, silent).
  void resetToShared(const Uuid& dockID);

  // ---- presets
  // The first preset in list order with the slot.
  const DockPreset* preset(std::int64_t slot) const;
  // The slot of the first preset, in list order, whose content equals the current settings.
  std::optional<std::int64_t> loadedPresetSlot() const;
  // Saves the current settings into a slot (1...3) and normalises the document; false for any
  // other slot. Does not check that the result can be stored.
  bool savePreset(std::int64_t slot, const std::optional<std::string>& name);
  // As savePreset, kept only when the result stores: throws TabError `invalidStructure` at
  // "presets.slot" for a slot outside 1...3, or the store's error; nothing changes then.
  void storePreset(std::int64_t slot, const std::optional<std::string>& name);
  // The cleaned, clipped and trimmed name, with " 2", " 3"... appended (the base clipped to fit
  // 200 bytes) while it equals, ignoring case, the name of a preset outside the excluded slot.
  std::string uniquePresetName(std::string_view name,
                               const std::optional<std::int64_t>& excludingSlot) const;
  // Names compared ignoring letter case: their full lower-case forms, canonically equal ones once.
  using LowercasedNames = std::set<std::string, unicode::CanonicalLess>;
  // The same rule against a given set of taken names.
  static std::string uniquePresetName(std::string_view name, const LowercasedNames& taken);
  // Applies the preset's content and normalises; false when no preset has the slot.
  bool loadPreset(std::int64_t slot);
  std::optional<DockPreset> clearPreset(std::int64_t slot);
  bool setOpenOnLoad(const std::vector<DockItem>& items, std::int64_t forPreset);
  void renamePreset(std::int64_t slot, std::string_view to);

  // ---- display sets bound to presets
  // The slot of the first preset bound to the canonical form of the keys; none for no keys.
  std::optional<std::int64_t> presetSlot(const std::vector<std::string>& matching) const;
  // Binds a stable, non-empty set to the preset (releasing it from any other); false when the
  // set is unusable, the slot is empty, or the preset already holds 8 other sets.
  bool claimDisplaySet(const DisplaySet::Fingerprint& set, std::int64_t forPreset);
  // The binding made right after saving: only outside `manual`, for a preset without sets, and
  // for a set no preset holds.
  bool adoptDisplaySetOnSave(const DisplaySet::Fingerprint& set, std::int64_t forPreset);
  void releaseDisplaySet(const std::vector<std::string>& keys, std::int64_t fromPreset);
  // Whether the connected displays call for a preset: `stay` in `manual` mode, for an unstable
  // or empty set, an unchanged one, one no preset is bound to, or when that preset is loaded.
  PresetDecision presetDecision(const DisplaySet::Fingerprint& connected,
                                const std::optional<std::vector<std::string>>& lastEvaluated) const;

  // ---- remembered display arrangements
  // Switches the document to the connected displays' set: the docks' places are remembered under
  // the set that was active and restored from the new set's arrangement, unless a preset claims
  // that set outside `manual` mode. An unusable fingerprint only clears `active`. Throws
  // TabError `invalidStructure` at "displayArrangements.positions" when the restore would put two
  // docks without a zone on one place, or the arrangements' validation error; `active` is then
  // cleared and nothing else changes. The set activated becomes the most recently used; a new
  // set that finds 32 arrangements saved drops the least recently activated one.
  void activateDisplaySet(const DisplaySet::Fingerprint& fingerprint);

 private:
  // Moves everything recorded for `from` onto `into`, all or nothing; false when the keys are
  // equal, two edge docks on one edge cannot be collapsed, or the result does not validate.
  bool mergeDisplay(const std::string& from, const std::string& into,
                    bool collapseDefaultEdgeCollisions);
  void consolidateOfflineHardwareDuplicates(const DisplayKeys::KeySet& excluding);
  void consolidateOfflineLegacyDuplicatesForIncoming(const ConnectedDisplay& incoming,
                                                     const std::vector<ConnectedDisplay>& connected,
                                                     const DisplayKeys::KeySet& connectedUUIDs);
  void applyAppearanceOverride(const Uuid& forDock,
                               const std::function<void(DockAppearanceOverrides&)>& set,
                               bool isIconSize, bool isMagnification);
  void applyContentSourceUnchecked(DockContentSource source, std::size_t at,
                                   const std::optional<DockLayout>& systemDock,
                                   std::string_view tabName);
  void commitWholeDocument(const std::function<void(DockSettings&)>& edit);
  DockSettings presetCandidate(std::int64_t slot, const std::optional<std::string>& name) const;
};

}  // namespace vidoduro
