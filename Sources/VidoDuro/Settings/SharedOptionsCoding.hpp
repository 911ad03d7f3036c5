#pragma once

#include "VidoDuro/Content/DockBackgroundTint.hpp"
#include "VidoDuro/Support/JsonMembers.hpp"

namespace vidoduro {

// The options a preset's content shares with the settings document, written under the same keys
// by both (their documents are written with sorted keys, so the order here changes no byte).
// `Options` is DockSettings or PresetContent: both hold these fields under these names; `Members`
// is json::TreeMembers or json::StreamMembers.
template <class Options, class Members>
void encodeSharedOptions(const Options& o, Members& out) {
  out.add("iconSize", o.iconSize);
  out.add("magnification", o.magnification);
  out.add("magnifiedSize", o.magnifiedSize);
  out.add("spacing", o.spacing);
  out.add("edgeMargin", o.edgeMargin);
  out.add("appearance", json::encode(o.appearance));
  out.add("backgroundOpacity", o.backgroundOpacity);
  if (o.backgroundTint != DockBackgroundTint::none)
    out.add("backgroundTint", json::encode(o.backgroundTint));
  out.add("fadeWhenOverlapped", o.fadeWhenOverlapped);
  out.add("roundness", o.roundness);
  out.add("showIndicators", o.showIndicators);
  out.add("showLabels", o.showLabels);
  out.add("showBadges", o.showBadges);
  out.add("disabledBadgeBundleIDs", json::encode(o.disabledBadgeBundleIDs));
  out.add("showRunningApps", o.showRunningApps);
  out.add("bounceOnLaunch", o.bounceOnLaunch);
  out.add("autohide", o.autohide);
  out.add("autohideDelay", o.autohideDelay);
  out.add("autohideHideDelay", o.autohideHideDelay);
  out.add("fullScreenBehavior", json::encode(o.fullScreenBehavior));
  out.add("tabStripVisibility", json::encode(o.tabStripVisibility));
  out.add("cameraHousingMode", json::encode(o.cameraHousingMode));
  out.add("keepWindowsClear", o.keepWindowsClear);
  out.add("magicSwitch", o.magicSwitch);
  out.add("windowPlacement", json::encode(o.windowPlacement));
  out.fieldIfPresent("windowPlacementDisplayUUID", o.windowPlacementDisplayUUID);
  out.add("windowPreviews", o.windowPreviews);
  out.add("windowPreviewDelay", o.windowPreviewDelay);
  out.add("windowPreviewSize", o.windowPreviewSize);
  out.add("scrollOnIcon", json::encode(o.scrollOnIcon));
  out.add("clickOnActiveApp", json::encode(o.clickOnActiveApp));
  out.add("stackIconSize", o.stackIconSize);
  out.add("stackThumbnails", o.stackThumbnails);
  out.add("dropIntoFolders", o.dropIntoFolders);
}

}  // namespace vidoduro
