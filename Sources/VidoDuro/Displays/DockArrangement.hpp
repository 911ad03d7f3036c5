#pragma once

#include <vector>

#include "VidoDuro/Displays/AxisRect.hpp"

namespace vidoduro {

// A bar laid out for one moment of magnification, in the caller's axis coordinates (those of the
// arrangement's `origin`): one rect per slot in slot order, and where the bar, padding included,
// starts and how long it is.
struct DockArrangement {
  std::vector<AxisRect> rects;
  double barStart = 0;
  double barLength = 0;

  bool operator==(const DockArrangement&) const = default;
};

}  // namespace vidoduro
