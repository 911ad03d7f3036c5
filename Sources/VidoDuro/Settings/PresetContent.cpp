/*
 * Copies the arrangement part of a settings document into a preset value and back, and reads and
 * writes that value as JSON. One macro list of fields drives the key names, the capturing
 * constructor and apply, so all three cover the same fields in the same order. Normalising and
 * decoding go through a temporary DockSettings, whose methods do the cleaning, and then capture
 * the result. Encoding works directly from the content's own fields.
 */
#include "VidoDuro/Settings/PresetContent.hpp"

#include "VidoDuro/Settings/DockSettings.hpp"
#include "VidoDuro/Settings/SharedOptionsCoding.hpp"

namespace vidoduro {

// The 36 fields, copied one by one between a content and a document.
// clang-format off
#define VIDODURO_PRESET_FIELDS(X) \
  X(docks) X(sharedTabs) X(iconSize) X(magnification) \
  X(magnifiedSize) X(spacing) X(edgeMargin) X(appearance) \
  X(backgroundOpacity) X(backgroundTint) X(fadeWhenOverlapped) X(roundness) \
  X(showIndicators) X(showLabels) X(showBadges) X(disabledBadgeBundleIDs) \
  X(showRunningApps) X(bounceOnLaunch) X(autohide) X(autohideDelay) \
  X(autohideHideDelay) X(fullScreenBehavior) X(tabStripVisibility) X(cameraHousingMode) \
  X(keepWindowsClear) X(magicSwitch) X(windowPlacement) X(windowPlacementDisplayUUID) \
  X(windowPreviews) X(windowPreviewDelay) X(windowPreviewSize) X(scrollOnIcon) \
  X(clickOnActiveApp) X(stackIconSize) X(stackThumbnails) X(dropIntoFolders)
// clang-format on

const std::array<std::string_view, 36> PresetContent::keys{
#define VIDODURO_NAME(f) #f,
    VIDODURO_PRESET_FIELDS(VIDODURO_NAME)
#undef VIDODURO_NAME
};

// A field added to the struct but not to the macro list would keep its default here and be skipped
// by apply. The key array is fixed at 36 entries, so its size has to change with the list.
PresetContent::PresetContent(const DockSettings& capturing) {
#define VIDODURO_CAPTURE(f) f = capturing.f;
  VIDODURO_PRESET_FIELDS(VIDODURO_CAPTURE)
#undef VIDODURO_CAPTURE
}

void PresetContent::apply(DockSettings& to) const {
#define VIDODURO_APPLY(f) to.f = f;
  VIDODURO_PRESET_FIELDS(VIDODURO_APPLY)
#undef VIDODURO_APPLY
}

PresetContent PresetContent::normalized() const {
  DockSettings document;
  apply(document);
  document.normalizeOptions();
  document.normalizeStoredValues();
  return PresetContent(document);
}

DockLayout PresetContent::sharedLayout() const {
  const auto index = DockConfig::primaryIndex(sharedTabs);
  return index ? sharedTabs.tabs[*index].layout : DockLayout{};
}

void PresetContent::setSharedLayout(DockLayout layout) {
  if (const auto index = DockConfig::primaryIndex(sharedTabs))
    sharedTabs.tabs[*index].layout = std::move(layout);
}

// Keys are gathered as exact strings, not compared with DisplayKeys::same, so two spellings of one
// key would both appear.
std::set<std::string> PresetContent::displayUUIDs() const {
  std::set<std::string> out;
  for (const DockConfig& d : docks) out.insert(d.displayUUID);
  if (windowPlacementDisplayUUID) out.insert(*windowPlacementDisplayUUID);
  return out;
}

std::vector<DockLayout> PresetContent::layouts() const {
  std::vector<DockLayout> out;
  for (const DockTab& tab : sharedTabs.tabs) out.push_back(tab.layout);
  for (const DockConfig& d : docks) {
    // A dock without an initialized set of its own adds nothing. The layouts returned are copies,
    // so changing them does not change the content.
    if (const DockTabSet* own = d.ownTabs.set()) {
      for (const DockTab& tab : own->tabs) out.push_back(tab.layout);
    }
  }
  return out;
}

PresetContent PresetContent::decode(const json::Decoder& in, bool ignoringWindowSettings) {
  // The arrangement reader decides the form from the object: with "sharedTabs" it is a tabs-form
  // content, which like any tabs-form arrangement must carry its "docks" (an empty list for none).
  DockSettings document = DockSettings::decodeArrangement(in, std::nullopt, ignoringWindowSettings);
  // Only the options are normalised at this step; normalizeStoredValues is not called here, as it
  // is in normalized().
  document.normalizeOptions();
  return PresetContent(document);
}

json::Value PresetContent::encode() const {
  json::TreeMembers out;
  const DockConfig::LegacyDefaults legacyDefaults{iconSize, magnification};
  out.list("docks", docks, [legacyDefaults](const DockConfig& d, auto& m) {
    d.encodeMembers(m, legacyDefaults);
  });
  out.object("sharedTabs", [this](auto& m) { sharedTabs.encodeMembers(m); });
  encodeSharedOptions(*this, out);
  return out.take();
}

}  // namespace vidoduro
