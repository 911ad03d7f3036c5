#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VidoDuro/Content/DockAppearance.hpp"
#include "VidoDuro/Content/DockBackgroundTint.hpp"
#include "VidoDuro/Content/DockConfig.hpp"
#include "VidoDuro/Content/DockTabSet.hpp"
#include "VidoDuro/Content/FullScreenBehavior.hpp"
#include "VidoDuro/Content/TabStripVisibility.hpp"
#include "VidoDuro/Content/WindowPlacementMode.hpp"
#include "VidoDuro/Displays/CameraHousingMode.hpp"
#include "VidoDuro/Windows/ActiveAppClickAction.hpp"
#include "VidoDuro/Windows/IconScrollAction.hpp"

namespace vidoduro {

struct DockSettings;

// The arrangement a preset stores: its docks and shared tab set and the global options that shape
// them, each named and typed as the document's option of the same name (defaults as the default
// document's). A preset dock's older size keys are projected against this content's own icon
// size and magnification, not against the document's current options.
struct PresetContent {
  std::vector<DockConfig> docks;
  DockTabSet sharedTabs;
  double iconSize = 52;
  bool magnification = true;
  double magnifiedSize = 80;
  double spacing = 0.08;
  double edgeMargin = 4;
  DockAppearance appearance = DockAppearance::glass;
  double backgroundOpacity = 1;
  DockBackgroundTint backgroundTint = DockBackgroundTint::none;
  bool fadeWhenOverlapped = false;
  double roundness = 0.3;
  bool showIndicators = true;
  bool showLabels = true;
  bool showBadges = true;
  std::vector<std::string> disabledBadgeBundleIDs;
  bool showRunningApps = true;
  bool bounceOnLaunch = true;
  bool autohide = false;
  double autohideDelay = 0.2;
  double autohideHideDelay = 0.1;
  FullScreenBehavior fullScreenBehavior = FullScreenBehavior::reveal;
  TabStripVisibility tabStripVisibility = TabStripVisibility::never;
  CameraHousingMode cameraHousingMode = CameraHousingMode::show;
  bool keepWindowsClear = true;
  bool magicSwitch = true;
  WindowPlacementMode windowPlacement = WindowPlacementMode::system;
  std::optional<std::string> windowPlacementDisplayUUID;
  bool windowPreviews = false;
  double windowPreviewDelay = 0.5;
  double windowPreviewSize = 220;
  IconScrollAction scrollOnIcon = IconScrollAction::none;
  ActiveAppClickAction clickOnActiveApp = ActiveAppClickAction::activate;
  double stackIconSize = 64;
  bool stackThumbnails = true;
  bool dropIntoFolders = true;

  // The names of the 36 preset settings, in field order.
  static const std::array<std::string_view, 36> keys;

  PresetContent() = default;
  // The document's 36 preset settings as they are: nothing cleaned, clamped or validated.
  explicit PresetContent(const DockSettings& capturing);
  // Overwrites the document's 36 preset settings with this content's; its global settings stay
  // and nothing is normalised.
  void apply(DockSettings& to) const;
  // The content as a document with default global settings normalises it (options, then stored
  // values).
  PresetContent normalized() const;

  bool operator==(const PresetContent&) const = default;

  // The layout of the one tab of `sharedTabs` carrying the primary tab ID; empty when none or
  // several do. Writing replaces that layout under the same condition (the revision stays).
  DockLayout sharedLayout() const;
  void setSharedLayout(DockLayout layout);
  // The display keys of the docks as stored (an empty key included) and the window placement
  // display when present.
  std::set<std::string> displayUUIDs() const;
  // Every tab layout: the shared set's tabs, then each initialized own set in dock order.
  std::vector<DockLayout> layouts() const;

  // Read as the arrangement part of a settings document (a tabs-form content when it holds
  // "sharedTabs", an older form otherwise), with its options normalised.
  static PresetContent decode(const json::Decoder& in, bool ignoringWindowSettings);
  static PresetContent decode(const json::Decoder& in) { return decode(in, false); }
  // The 36 keys; "backgroundTint" only when not `none`, "windowPlacementDisplayUUID" only when
  // present; docks projected against this content's own icon size and magnification.
  json::Value encode() const;
};

}  // namespace vidoduro
