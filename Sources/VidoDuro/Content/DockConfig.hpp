#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "VidoDuro/Content/DockAlignment.hpp"
#include "VidoDuro/Content/DockAppearanceOverrides.hpp"
#include "VidoDuro/Content/DockContentSource.hpp"
#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Content/DockFloat.hpp"
#include "VidoDuro/Content/DockLayout.hpp"
#include "VidoDuro/Content/DockTabSelectionStyle.hpp"
#include "VidoDuro/Content/DockTabSet.hpp"
#include "VidoDuro/Content/DockZone.hpp"
#include "VidoDuro/Content/FullScreenBehavior.hpp"
#include "VidoDuro/Content/OwnTabs.hpp"
#include "VidoDuro/Content/RunningAppMonitorScope.hpp"
#include "VidoDuro/Content/TabStripVisibility.hpp"
#include "VidoDuro/Content/TabSwitcherPlacement.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/Support/Uuid.hpp"
#include "VidoDuro/Windows/DockViewMode.hpp"
#include "VidoDuro/Windows/WindowViewGrouping.hpp"

namespace vidoduro {

struct RuntimeEnvironment;

// One dock bar of the settings document: where it sits (display, edge, alignment, or floating
// or filling a free zone), what it shows (its own tab set, the shared one, or the macOS Dock),
// its tab options, appearance overrides, full-screen and auto-hide choices, rows and columns,
// window-view options and whether it is an action pad.
//
// The older size fields (`usesOwnIconSize`, `iconSize`, `magnification`) are linked to the
// appearance overrides: while `appearanceOverrides` is present, the constructor and their
// setters keep `appearanceOverrides->iconSize` equal to `iconSize` when `usesOwnIconSize` is true
// (absent when false) and `appearanceOverrides->magnification` equal to `magnification`. Nothing
// else restores the link: reading takes both sides as stored, and normalising the overrides
// changes only the override side. Every other member is a plain stored value (in particular
// `rows` and `columns` are not clamped on assignment; the JSON form keeps only their stored range).
//
// Several members are stored only in one form (see the JSON form): `mirrorsSystemDock`,
// `captions` and `actionPad` only as true, `viewMode` only as `windows`, `windowGrouping` only as
// `app`, `tabSwitcher` never as `start`. A value may hold the other form in memory; it is
// written as absent and reads back absent.
struct DockConfig {
  Uuid id;
  std::string displayUUID;  // the display key of the dock's display
  DockEdge edge = DockEdge::bottom;
  DockAlignment alignment = DockAlignment::center;
  bool enabled = true;
  bool usesOwnItems = false;  // true: the dock shows its own tab set; false: the shared one
  OwnTabs ownTabs;
  std::optional<Uuid> selectedOwnTabID;                  // absent: the primary tab
  std::optional<Uuid> selectedSharedTabID;               // absent: the primary tab
  std::optional<TabStripVisibility> tabStripVisibility;  // absent: the document's global one
  std::optional<TabSwitcherPlacement> tabSwitcher;       // absent: `start`
  std::optional<bool> mirrorsSystemDock;  // true: the dock shows the macOS Dock's contents
  // The dock's own appearance values; absent only for a dock read from a document without them.
  std::optional<DockAppearanceOverrides> appearanceOverrides;

 private:
  bool usesOwnIconSize_ = false;
  double iconSize_ = 52;  // points

 public:
  std::optional<FullScreenBehavior> fullScreenBehavior;  // absent: the document's global one
  std::optional<bool> autohide;                          // absent: the document's global one
  RunningAppMonitorScope runningAppMonitorScope = RunningAppMonitorScope::allDisplays;
  bool runningAppsOnCurrentDesktops = false;
  std::optional<DockFloat> floating;    // present: the bar floats with its centre there
  std::optional<std::int64_t> rows;     // absent: one row
  std::optional<DockZone> zone;         // present: the dock fills this free area of its display
  std::optional<std::int64_t> columns;  // least tiles per row of a dock with several rows
  std::optional<bool> captions;
  std::optional<DockViewMode> viewMode;
  std::optional<WindowViewGrouping> windowGrouping;
  std::optional<bool> actionPad;

 private:
  std::optional<bool> magnification_;

 public:
  // The name of the one tab of a tab set made around a single list.
  static constexpr std::string_view singleTabName = "Dock";

  // The full initializer. Tab options, floating, rows, columns, captions, window view and action
  // pad start absent; the override set starts empty with the older size values linked into it;
  // `items` gives the dock its own one-tab set (absent: uninitialized); a false
  // `mirrorsSystemDock` is stored as absent.
  DockConfig(Uuid id, std::string displayUUID, DockEdge edge, DockAlignment alignment, bool enabled,
             bool usesOwnItems, std::optional<DockLayout> items, bool usesOwnIconSize,
             double iconSize, std::optional<FullScreenBehavior> fullScreenBehavior,
             std::optional<bool> autohide, std::optional<bool> mirrorsSystemDock,
             RunningAppMonitorScope runningAppMonitorScope, bool runningAppsOnCurrentDesktops,
             std::optional<DockZone> zone, std::optional<bool> magnification);

  // Member-wise over all 28 stored members in order; doubles by value.
  bool operator==(const DockConfig&) const = default;

  // ---- the older size fields, linked to the overrides
  bool usesOwnIconSize() const noexcept { return usesOwnIconSize_; }
  double iconSize() const noexcept { return iconSize_; }
  const std::optional<bool>& magnification() const noexcept { return magnification_; }
  // Stores the flag; the icon-size override becomes `iconSize` when true, absent when false.
  void setUsesOwnIconSize(bool value);
  // Stores the size; when it differs from the old one (a NaN on either side counts as different)
  // and `usesOwnIconSize` is true, the icon-size override becomes the new size.
  void setIconSize(double value);
  // Stores the choice and the same value (absent included) as the magnification override.
  void setMagnification(std::optional<bool> value);

  // ---- derived members
  // `macOSDock` when the dock mirrors the macOS Dock, else `own` or `shared` by `usesOwnItems`.
  DockContentSource contentSource() const;
  // 1 without `rows`, else `rows` clamped to 1...4.
  std::int64_t rowCount() const;
  bool isFloating() const { return floating.has_value() || zone.has_value(); }
  bool isActionPad() const { return actionPad == true; }
  // The window view is asked for: `viewMode` is `windows` and the dock is neither an action pad
  // nor a mirror of the macOS Dock.
  bool wantsWindowView() const;
  // The window view is asked for and window tracking is usable in `environment` now; a dock whose
  // window tracking still needs a permission, or cannot be had, shows its apps.
  bool showsWindowView(const RuntimeEnvironment& environment) const;

  TabSwitcherPlacement effectiveTabSwitcher() const {
    return tabSwitcher.value_or(TabSwitcherPlacement::start);
  }
  // `start` is stored as absent.
  void setEffectiveTabSwitcher(TabSwitcherPlacement placement);
  // `strip` when the strip is always visible and the switcher is off; absent otherwise.
  std::optional<DockTabSelectionStyle> tabSelectionStyle() const;
  // `strip` stores `always` and `off`; `tile` or absent stores absent in both.
  void setTabSelectionStyle(std::optional<DockTabSelectionStyle> style);
  DockTabSelectionStyle effectiveTabSelectionStyle() const {
    return tabSelectionStyle().value_or(DockTabSelectionStyle::tile);
  }
  void setEffectiveTabSelectionStyle(DockTabSelectionStyle style) { setTabSelectionStyle(style); }

  // The list of the primary tab of the dock's own tab set; empty while the set is uninitialized
  // or has no unique primary tab.
  DockLayout items() const;
  // Replaces the list of the primary tab. An uninitialized dock gets a one-tab set around the
  // list. A list that differs from the tab's raises its content revision by one, so that an edit
  // holding the old revision is refused as stale; an equal list changes nothing.
  // Throws TabError: `invalidStructure` at "ownTabs.set.primaryTabID" when the set has no unique
  // primary tab, `revisionOverflow` when the revision cannot be raised; nothing changes then.
  void setItems(DockLayout list);

  // ---- stored forms of rows and columns
  // Absent or below 2 gives absent; otherwise the value, at most 4.
  static std::optional<std::int64_t> storedRows(std::optional<std::int64_t> rows);
  // Absent or below 2 gives absent; otherwise the value, at most 12.
  static std::optional<std::int64_t> storedColumns(std::optional<std::int64_t> columns);

  // A new set holding `list` as its only tab: fresh random ids, the name "Dock", no colour,
  // running apps `inherit`, revision 0; the tab is the primary tab.
  static DockTabSet singleTabSet(DockLayout list);
  // The position of the one tab whose id is the set's primary tab ID; none when no tab or more
  // than one carries it.
  static std::optional<std::size_t> primaryIndex(const DockTabSet& in);

  // ---- JSON form
  // The older size values as the written form carries them, the values the document's global
  // options give a dock without its own.
  struct LegacyDefaults {
    double iconSize;
    bool magnification;
  };

  // Reads a dock from its object, current or older forms. Keys that only shape presentation are
  // lenient (unreadable means absent); the others are strict and fail the dock. A dock of a tabs
  // document must carry its "id" and no older "items" list (CanonicalStructureError). With
  // `ignoringWindowSettings` the running-app scope and desktops option, the view mode and the
  // window grouping are not read and take their defaults.
  static DockConfig decode(const json::Decoder& in, bool ignoringWindowSettings);
  static DockConfig decode(const json::Decoder& in) { return decode(in, false); }
  // Writes the stored values.
  json::Value encode() const { return encode(std::nullopt); }
  // With `legacyDefaults`, writes "usesOwnIconSize", "iconSize" and "magnification" so that a
  // reader of only these keys sees the size and magnification the overrides give; the stored
  // values then travel in "legacyAppearance" for a current reader to restore.
  json::Value encode(const std::optional<LegacyDefaults>& legacyDefaults) const;
  template <class Members>
  void encodeMembers(Members& out, const std::optional<LegacyDefaults>& legacyDefaults) const;

  // Writing a dock with the document's global icon size and magnification as legacy defaults.
  struct LegacyAppearanceProjection;

 private:
  DockConfig() = default;
};

struct DockConfig::LegacyAppearanceProjection {
  DockConfig dock;
  double iconSize;     // the document's global icon size
  bool magnification;  // the document's global magnification
  json::Value encode() const { return dock.encode(LegacyDefaults{iconSize, magnification}); }
};

// A dock of a document written before the window settings existed: read with them ignored.
struct PreWindowDockConfig {
  DockConfig value;
  static PreWindowDockConfig decode(const json::Decoder& in) {
    return PreWindowDockConfig{DockConfig::decode(in, true)};
  }
};

namespace DockConfigReasons {
inline constexpr std::string_view needsID = "a dock with a tab set needs its ID";
inline constexpr std::string_view legacyListBesideTabs =
    "a legacy list is stored next to the dock's tab set";
inline constexpr std::string_view selectedTabNotAnID =
    "the selected tab is not a tab ID; the primary tab is shown";
}  // namespace DockConfigReasons

}  // namespace vidoduro
