/*
 * Works out how much of a display's width a top or bottom dock may use once the docks on the left
 * and right edges have taken their share. A small snapshot of the settings is built first, holding
 * the values the calculation reads, and the overloads that take the whole document forward to
 * those that take the snapshot or the mode. The area starts as the display below the menu bar,
 * loses a strip for each side dock that counts, and for a top dock is finally adjusted to the
 * camera housing.
 */
#include "VidoDuro/Displays/DockAreaSettings.hpp"

#include <algorithm>
#include <cmath>

#include "VidoDuro/Displays/DockGeometry.hpp"
#include "VidoDuro/Displays/DockPlacement.hpp"
#include "VidoDuro/Settings/DockSettings.hpp"

namespace vidoduro {

bool hasFlexibleSpacer(const DockLayout& layout) {
  return std::any_of(layout.items.begin(), layout.items.end(), [](const DockItem& item) {
    return item.kind == DockItemKind::spacer && item.spacerSize == SpacerSize::flexible;
  });
}

DockAreaSettings::Dock DockAreaSettings::Dock::of(const DockConfig& config, const EffectiveDockAppearance& appearance,
                                                  const DockLayout& shown) {
  Dock d;
  d.id = config.id;
  d.displayUUID = config.displayUUID;
  d.enabled = config.enabled;
  d.edge = config.edge;
  // Either one keeps the dock from taking room as a side dock in area.
  d.floatsOrZoned = config.floating.has_value() || config.zone.has_value();
  d.rows = config.rows;
  d.iconSize = appearance.iconSize;
  d.spacingFactor = appearance.spacing;
  d.edgeMargin = appearance.edgeMargin;
  d.hasFlexibleSpacer = vidoduro::hasFlexibleSpacer(shown);
  return d;
}

const DockAreaSettings::Dock* DockAreaSettings::dock(const Uuid& id) const {
  for (const Dock& d : docks) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

DockAreaSettings DockAreaSettings::of(const DockSettings& settings, const DockConfig& forDock) {
  const auto entry = [&](const DockConfig& d) {
    return Dock::of(d, settings.effectiveAppearance(d.id), settings.layoutFor(d.id));
  };
  DockAreaSettings out;
  out.cameraHousingMode = settings.cameraHousingMode;
  // The dock itself comes first, so that dock(id) finds the document's dock with the id even when
  // `forDock` is an edited copy on another display; the area skips it among the side docks.
  if (const DockConfig* self = settings.dock(forDock.id)) out.docks.push_back(entry(*self));
  for (const DockConfig& d : settings.docksOn(forDock.displayUUID)) {
    if (d.id != forDock.id) out.docks.push_back(entry(d));
  }
  return out;
}

Rect DockPlacement::area(const Rect& screenFrame, const Rect& visibleFrame, const DockConfig& config,
                         const DockSettings& settings, const std::function<double(const Uuid&)>& tabStripDepth,
                         const std::optional<DisplayCameraHousing>& cameraHousing) {
  return area(screenFrame, visibleFrame, config, DockAreaSettings::of(settings, config), tabStripDepth, cameraHousing);
}

DockAlignment DockPlacement::alignment(const DockConfig& config, const DockSettings& settings,
                                       const std::optional<DisplayCameraHousing>& cameraHousing) {
  return alignment(config, settings.cameraHousingMode, cameraHousing);
}

namespace {

// Estimates a side dock's depth at icon size z. With z = 48, a spacing factor of 0.1 and two rows,
// the padding is 7 and the spacing 5, giving 96 + 5 + 14 = 115 points; one row gives 48 + 14 = 62.
struct SideDockSize {
  double spacingFactor;
  std::int64_t rows;
  double pad(double z) const { return std::max(6.0, roundHalfAwayFromZero(z * 0.155)); }
  double spacing(double z) const { return std::max(1.0, roundHalfAwayFromZero(z * spacingFactor)); }
  double thick(double z) const {
    const double n = static_cast<double>(rows);
    return n * z + (rows > 1 ? (n - 1) * spacing(z) : 0) + 2 * pad(z);
  }
};

}  // namespace

Rect DockPlacement::area(const Rect& screenFrame, const Rect& visibleFrame, const DockConfig& config,
                         const DockAreaSettings& settings, const std::function<double(const Uuid&)>& tabStripDepth,
                         const std::optional<DisplayCameraHousing>& cameraHousing) {
  const Rect a = DockGeometry::barArea(screenFrame, visibleFrame);
  // Side docks narrow only a horizontal dock attached to its edge; others get the whole bar area.
  if (!isHorizontal(config.edge) || config.floating || config.zone) return a;
  const DockAreaSettings::Dock* self = settings.dock(config.id);
  const bool own = self != nullptr && self->hasFlexibleSpacer;
  double x = a.minX(), w = a.width();
  for (const DockAreaSettings::Dock& d : settings.docks) {
    if (d.displayUUID != config.displayUUID) continue;
    if (d.id == config.id || !d.enabled || isHorizontal(d.edge) || d.floatsOrZoned) continue;
    // A side dock costs room only when one of the two bars has a flexible spacer and so can
    // stretch towards the other.
    if (!own && !d.hasFlexibleSpacer) continue;
    double strip = tabStripDepth ? tabStripDepth(d.id) : 0;
    if (!std::isfinite(strip) || strip < 0) strip = 0;
    // A missing row count or one below 2 counts as one row, and more than 4 counts as 4.
    const SideDockSize size{std::isfinite(d.spacingFactor) ? d.spacingFactor : 0,
                            !d.rows || *d.rows < 2 ? 1 : std::min<std::int64_t>(*d.rows, 4)};
    const double margin = std::isfinite(d.edgeMargin) ? d.edgeMargin : 0;
    double delta;
    if (size.rows == 1) {
      // The cap is a third of the width still left, so it shrinks with each dock: from 1500 points
      // the first takes at most 500, the second at most 333.
      delta = std::min(w / 3, margin + size.thick(d.iconSize) + strip + 4);
    } else {
      double reserve = std::min(0.1 * a.width(), margin);
      // Written as a negated comparison so that NaN becomes 0 along with negative values.
      if (!(reserve >= 0)) reserve = 0;
      // The size is lowered one point at a time; from a size that is not finite that would never
      // end, so such a size starts at the smallest one.
      const double start = std::isfinite(d.iconSize) ? d.iconSize : DockGeometry::minimumIconSize;
      const double limit = maxDepthShare * a.width();
      const double z = DockGeometry::largestFitting(start, DockGeometry::minimumIconSize, [&](double c) {
        // The closing 4 points are not part of this test; they are added to the result afterwards.
        return !(size.thick(c) + reserve + strip > limit);
      });
      // The walk stops at the first size at or below 16 when none fits; largestFitting returns it.
      delta = std::min(a.width(), size.thick(z) + reserve + strip + 4);
    }
    if (!std::isfinite(delta)) delta = 0;  // an unusable size or margin takes no room
    // A left dock moves the start and shortens the width, a right dock only shortens it: 80 on the
    // left and 60 on the right of 1000 points leave x at 80 and a width of 860.
    if (d.edge == DockEdge::left) x += delta;
    w -= delta;
  }
  const Rect r = Rect::make(x, a.minY(), w, a.height());
  if (config.edge == DockEdge::top && cameraHousing) {
    return cameraHousing->applying(r, settings.cameraHousingMode, config.alignment);
  }
  return r;
}

}  // namespace vidoduro
