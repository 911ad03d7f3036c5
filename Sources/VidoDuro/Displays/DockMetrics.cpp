#include "VidoDuro/Displays/DockMetrics.hpp"

#include <algorithm>

#include "VidoDuro/Support/Geometry.hpp"

namespace vidoduro {

DockMetrics::DockMetrics(double iconSize, double edgeMargin, double spacingFactor, double roundness,
                         std::int64_t rows, std::optional<std::int64_t> columns, bool firstRowInside)
    : iconSize(iconSize),
      edgeMargin(edgeMargin),
      spacingFactor(spacingFactor),
      roundness(roundness),
      rows(std::clamp<std::int64_t>(rows, 1, 4)),
      columns(columns),
      firstRowInside(firstRowInside) {}

// max(minimum, round(u x factor)) x layoutScale. std::max keeps the minimum when the product is
// not a number.
double DockMetrics::derived(double minimum, double factor) const {
  return std::max(minimum, roundHalfAwayFromZero(unit() * factor)) * layoutScale_;
}

double DockMetrics::spacing() const { return derived(1, spacingFactor); }
double DockMetrics::padding() const { return derived(6, 0.155); }
double DockMetrics::separatorLength() const { return derived(9, 0.25); }
double DockMetrics::smallSpacerLength() const { return derived(8, 0.5); }

double DockMetrics::thickness() const {
  const double r = static_cast<double>(rows);
  // One row has no gaps between rows: leaving the term out keeps an infinite spacing from turning
  // 0 x spacing into NaN. Any other stored count (the setter does not clamp) takes the plain formula.
  const double gaps = rows == 1 ? 0 : (r - 1) * spacing();
  return r * iconSize + gaps + 2 * padding();
}

double DockMetrics::rowPitch() const { return iconSize + spacing(); }

double DockMetrics::cornerRadius() const {
  const double oneRow = 2 * padding() + iconSize;
  return std::min(0.5 * oneRow, roundness * oneRow);
}

double DockMetrics::length(TileSlot of) const {
  switch (of) {
    case TileSlot::icon: return iconSize * iconLengthFactor;
    case TileSlot::separator: return separatorLength();
    case TileSlot::smallSpacer: return smallSpacerLength();
    case TileSlot::largeSpacer: return iconSize;
    case TileSlot::flexibleSpacer: return smallSpacerLength();
  }
  return iconSize;
}

}  // namespace vidoduro
