#pragma once

#include <optional>
#include <string>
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

  bool operator==(const PresetContent&) const = default;
};

}  // namespace vidoduro
