#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VidoDuro/Content/DockItemKind.hpp"
#include "VidoDuro/Storage/SettingsReadIssue.hpp"

namespace vidoduro {

struct DockSettings;

// One item an import names in its report.
struct ReportedItem {
  DockItemKind kind = DockItemKind::app;
  std::string name;  // its name, else its path's last piece without extension, else empty
  bool operator==(const ReportedItem&) const = default;
};

// A tally of tabs: how many, their top-level items, and the members of their groups.
struct ContentCount {
  std::int64_t tabs = 0;
  std::int64_t mainItems = 0;
  std::int64_t members = 0;
  bool operator==(const ContentCount&) const = default;
};

struct TabContentCounts {
  ContentCount active;   // tabs some dock shows now (a disabled dock counts)
  ContentCount dormant;  // the other tabs of the current arrangement
  ContentCount presets;  // every tab of the presets' content
  bool operator==(const TabContentCounts&) const = default;
};

// DockSettings::contentCounts() counts the tabs of a settings document as shown, dormant and held
// by presets. A dock that mirrors the macOS Dock shows no tab; one that shows a set shows its
// selected tab when the set holds it, else the set's primary tab.

// What an import merged, moved, dropped or left waiting. Counters add up over the current
// content and every preset's content.
struct ImportReport {
  std::int64_t presets = 0;
  std::int64_t docks = 0;
  std::int64_t items = 0;  // every layout entry, group members included
  TabContentCounts content;
  std::int64_t sourceSchema = 5;
  std::vector<SettingsReadIssue> issues;
  std::int64_t visibleDocks = 0;          // enabled docks on a display connected now
  std::vector<ReportedItem> missingApps;  // each once
  bool missingAppsDropped = false;
  std::vector<ReportedItem> inaccessibleItems;  // one per dropped item, repeats included
  std::vector<ReportedItem> outsideItems;       // each once, kept or not
  bool outsideItemsKept = false;
  std::int64_t movedDocks = 0;
  std::int64_t waitingDocks = 0;
  std::int64_t droppedDocks = 0;
  std::int64_t droppedDisplaySets = 0;
  std::int64_t rewrotePaths = 0;
  std::int64_t droppedItems = 0;
  std::vector<std::string> changedSwitches;
  // Icons an item references that neither side could supply within the icon limits; the item
  // keeps its reference and shows its ordinary icon.
  std::int64_t iconsNotKept = 0;
  // Sorted keys asked to stay as they are on this computer that could not be carried over; the
  // merged document holds the imported values for them.
  std::vector<std::string> preservedKeysFailed;

  bool operator==(const ImportReport&) const = default;
};

}  // namespace vidoduro
