#pragma once

#include "VidoDuro/Content/DockBackgroundTint.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {

// The options a preset's content shares with the settings document, written under the same keys
// by both (their documents are written with sorted keys, so the order here changes no byte).
// `Options` is DockSettings or PresetContent: both hold these fields under these names.
template <class Options>
void encodeSharedOptions(const Options& o, json::Value& out) {
  out.set("iconSize", o.iconSize);
  out.set("magnification", o.magnification);
  out.set("magnifiedSize", o.magnifiedSize);
  out.set("spacing", o.spacing);
  out.set("edgeMargin", o.edgeMargin);
  out.set("appearance", json::encode(o.appearance));
  out.set("backgroundOpacity", o.backgroundOpacity);
  if (o.backgroundTint != DockBackgroundTint::none)
    out.set("backgroundTint", json::encode(o.backgroundTint));
  out.set("fadeWhenOverlapped", o.fadeWhenOverlapped);
  out.set("roundness", o.roundness);
  out.set("showIndicators", o.showIndicators);
  out.set("showLabels", o.showLabels);
  out.set("showBadges", o.showBadges);
  out.set("disabledBadgeBundleIDs", json::encode(o.disabledBadgeBundleIDs));
  out.set("showRunningApps", o.showRunningApps);
  out.set("bounceOnLaunch", o.bounceOnLaunch);
  out.set("autohide", o.autohide);
  out.set("autohideDelay", o.autohideDelay);
  out.set("autohideHideDelay", o.autohideHideDelay);
  out.set("fullScreenBehavior", json::encode(o.fullScreenBehavior));
  out.set("tabStripVisibility", json::encode(o.tabStripVisibility));
  out.set("cameraHousingMode", json::encode(o.cameraHousingMode));
  out.set("keepWindowsClear", o.keepWindowsClear);
  out.set("magicSwitch", o.magicSwitch);
  out.set("windowPlacement", json::encode(o.windowPlacement));
  out.setIfPresent("windowPlacementDisplayUUID", o.windowPlacementDisplayUUID);
  out.set("windowPreviews", o.windowPreviews);
  out.set("windowPreviewDelay", o.windowPreviewDelay);
  out.set("windowPreviewSize", o.windowPreviewSize);
  out.set("scrollOnIcon", json::encode(o.scrollOnIcon));
  out.set("clickOnActiveApp", json::encode(o.clickOnActiveApp));
  out.set("stackIconSize", o.stackIconSize);
  out.set("stackThumbnails", o.stackThumbnails);
  out.set("dropIntoFolders", o.dropIntoFolders);
}

}  // namespace vidoduro
