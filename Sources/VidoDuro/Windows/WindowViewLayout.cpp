/*
 * Works out the length and form of window tiles by plain arithmetic, keeping no state.
 */
#include "VidoDuro/Windows/WindowViewLayout.hpp"

#include <cmath>

namespace vidoduro::WindowViewLayout {

double entryLengthFactor(std::int64_t count, const DockMetrics& metrics, double available) {
  if (count <= 0 || metrics.iconSize <= 0) return entryLengthMaximum;
  const auto entries = static_cast<double>(count);
  // Five entries with padding 10, spacing 5 and icon size 50 in 900 points give (900 - 20 - 20) /
  // 250 = 3.44.
  const double factor = (available - 2 * metrics.padding() - (entries - 1) * metrics.spacing()) /
                        (entries * metrics.iconSize);
  if (std::isnan(factor) || factor < entryLengthMinimum) return entryLengthMinimum;
  if (factor >= entryLengthMaximum) return entryLengthMaximum;
  return factor;
}

bool usesWideEntries(DockEdge edge, std::int64_t rows) { return isHorizontal(edge) && rows < 2; }

}  // namespace vidoduro::WindowViewLayout
