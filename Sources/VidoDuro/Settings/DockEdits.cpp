// Finding, adding, removing, moving and editing the docks of a document. Adding, removing and
// moving do not normalise it; editing a dock and setting its sizes and overrides do.
#include <algorithm>

#include "VidoDuro/Settings/DockSettings.hpp"

namespace vidoduro {

namespace {

bool holds(const DockConfig& d, std::string_view displayKey, DockEdge edge) {
  return !d.zone && d.edge == edge && DisplayKeys::same(d.displayUUID, displayKey);
}

// A dock with every optional field absent: enabled, centred, on the bottom edge, showing the
// shared set at the document's icon size.
DockConfig plainDock(std::string_view displayKey, DockEdge edge, double iconSize) {
  return DockConfig(Uuid::random(), std::string(displayKey), edge, DockAlignment::center, true,
                    false, std::nullopt, false, iconSize, std::nullopt, std::nullopt, std::nullopt,
                    RunningAppMonitorScope::allDisplays, false, std::nullopt, std::nullopt);
}

}  // namespace

const DockConfig* DockSettings::dock(std::string_view on, DockEdge edge) const {
  for (const DockConfig& d : docks) {
    if (holds(d, on, edge)) return &d;
  }
  return nullptr;
}

std::optional<Uuid> DockSettings::addDock(std::string_view displayUUID, DockEdge edge) {
  if (static_cast<std::int64_t>(docks.size()) >= maxDocks || dock(displayUUID, edge))
    return std::nullopt;
  DockConfig added = plainDock(displayUUID, edge, iconSize);
  added.appearanceOverrides = DockAppearanceOverrides{};
  docks.push_back(std::move(added));
  return docks.back().id;
}

std::optional<Uuid> DockSettings::addFreeDock(std::string_view displayUUID, const DockZone& zone,
                                              bool actionPad) {
  if (static_cast<std::int64_t>(docks.size()) >= maxDocks) return std::nullopt;
  DockConfig added = plainDock(displayUUID, DockEdge::bottom, iconSize);
  added.usesOwnItems = true;
  added.ownTabs = OwnTabs::initialized(DockConfig::singleTabSet({}));
  DockAppearanceOverrides overrides;
  overrides.iconSize = iconSize;
  overrides.magnification = false;
  added.appearanceOverrides = overrides;
  // The override set already holds the size and magnification these setters link into it.
  added.setUsesOwnIconSize(true);
  added.setMagnification(false);
  added.autohide = false;
  added.zone = zone;
  if (actionPad) {
    added.actionPad = true;
  } else {
    added.rows = 2;
  }
  docks.push_back(std::move(added));
  return docks.back().id;
}

void DockSettings::removeDock(const Uuid& id) {
  std::erase_if(docks, [&](const DockConfig& d) { return d.id == id; });
}

void DockSettings::moveDock(const Uuid& id, std::string_view toDisplay, DockEdge edge) {
  const auto moving =
      std::find_if(docks.begin(), docks.end(), [&](const DockConfig& d) { return d.id == id; });
  if (moving == docks.end()) return;
  if (!moving->zone) {
    const auto other = std::find_if(docks.begin(), docks.end(), [&](const DockConfig& d) {
      return d.id != id && holds(d, toDisplay, edge);
    });
    if (other != docks.end()) {
      other->displayUUID = moving->displayUUID;
      other->edge = moving->edge;
    }
  }
  moving->displayUUID = std::string(toDisplay);
  moving->edge = edge;
}

// ---- edits that end by normalising the document

void DockSettings::updateDock(const Uuid& id, const std::function<void(DockConfig&)>& edit) {
  const auto at =
      std::find_if(docks.begin(), docks.end(), [&](const DockConfig& d) { return d.id == id; });
  if (at == docks.end()) return;
  const DockConfig before = *at;
  DockConfig edited = before;
  edit(edited);
  edited.id = before.id;
  // Two edge docks never share a place: an edit that would put this one on a held place keeps
  // where it stood (a free dock whose zone the edit removed stays free).
  if (!edited.zone) {
    const bool held = std::any_of(docks.begin(), docks.end(), [&](const DockConfig& d) {
      return d.id != id && holds(d, edited.displayUUID, edited.edge);
    });
    if (held) {
      edited.displayUUID = before.displayUUID;
      edited.edge = before.edge;
      edited.zone = before.zone;
    }
  }
  *at = std::move(edited);
  normalize();
}

void DockSettings::setIconSize(double size, const Uuid& forDock) {
  const auto at = std::find_if(docks.begin(), docks.end(),
                               [&](const DockConfig& d) { return d.id == forDock; });
  const bool ownSize =
      at != docks.end() &&
      (at->usesOwnIconSize() || (at->appearanceOverrides && at->appearanceOverrides->iconSize));
  if (ownSize) {
    at->setIconSize(size);
    if (at->appearanceOverrides) at->appearanceOverrides->iconSize = size;
  } else {
    iconSize = size;
  }
  normalize();
}

void DockSettings::applyAppearanceOverride(const Uuid& forDock,
                                           const std::function<void(DockAppearanceOverrides&)>& set,
                                           bool isIconSize, bool isMagnification) {
  const auto at = std::find_if(docks.begin(), docks.end(),
                               [&](const DockConfig& d) { return d.id == forDock; });
  if (at == docks.end()) return;
  if (!at->appearanceOverrides)
    at->appearanceOverrides = DockAppearanceOverrides::capturing(effectiveAppearance(forDock));
  set(*at->appearanceOverrides);
  if (isIconSize) {
    if (const std::optional<double> size = at->appearanceOverrides->iconSize) {
      at->setIconSize(*size);
      at->setUsesOwnIconSize(true);  // links the override to the size just set
    } else {
      at->setUsesOwnIconSize(false);  // the override stays absent, the number is kept
    }
  }
  if (isMagnification) at->setMagnification(at->appearanceOverrides->magnification);
  normalize();
}

}  // namespace vidoduro
