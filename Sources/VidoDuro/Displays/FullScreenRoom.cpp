/*
 * Decides whether docks give way to a full-screen window and works out the frame left for it by
 * cutting the bars' footprints from the visible frame. The popover region uses the same cut
 * without the rounding.
 */
#include "VidoDuro/Displays/FullScreenRoom.hpp"

#include <algorithm>
#include <cmath>

#include "VidoDuro/Displays/DockGeometry.hpp"
#include "VidoDuro/Displays/PopoverGeometry.hpp"
#include "VidoDuro/Settings/DockSettings.hpp"

namespace vidoduro {

bool FullScreenRoom::makesRoom(const std::vector<FullScreenBehavior>& behaviors, bool canMakeRoom) {
  return canMakeRoom && std::find(behaviors.begin(), behaviors.end(),
                                  FullScreenBehavior::makeRoom) != behaviors.end();
}

bool FullScreenRoom::wantsRoom(const std::string& key, const DockSettings& settings,
                               bool canMakeRoom) {
  std::vector<FullScreenBehavior> behaviors;
  for (const DockConfig& dock : settings.docks) {
    if (dock.displayUUID != key) continue;
    if (!dock.enabled || dock.autohide.value_or(settings.autohide)) continue;
    behaviors.push_back(settings.fullScreenBehaviorFor(dock.id));
  }
  // When the filters leave no dock, the list is empty and the answer is false.
  return makesRoom(behaviors, canMakeRoom);
}

std::optional<Rect> FullScreenRoom::windowFrame(const Rect& visibleFrame,
                                                const std::vector<DockGeometry::Footprint>& bars) {
  const Rect a = DockGeometry::clearArea(visibleFrame, bars);
  // Edges round inwards, away from the bars. The tolerance keeps noise from costing a whole point:
  // a lower edge at 100.0000005 becomes 100, not 101.
  const double x0 = std::ceil(a.minX() - wholePointTolerance),
               y0 = std::ceil(a.minY() - wholePointTolerance);
  const double x1 = std::floor(a.maxX() + wholePointTolerance),
               y1 = std::floor(a.maxY() + wholePointTolerance);
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
    return std::nullopt;
  if (!(x1 - x0 >= 1) || !(y1 - y0 >= 1)) return std::nullopt;
  return Rect::make(x0, y0, x1 - x0, y1 - y0);
}

Rect FullScreenRoom::windowServerRect(const Rect& r, double mainDisplayHeight) {
  // The upper edge in y up becomes the origin in y down: with a main display 900 high, y 100 and
  // height 200 give 900 - 300 = 600.
  return Rect::make(r.minX(), mainDisplayHeight - r.maxY(), r.width(), r.height());
}

Rect PopoverGeometry::region(const Rect& visibleFrame,
                             const std::vector<DockGeometry::Footprint>& otherBars) {
  return DockGeometry::clearArea(visibleFrame, otherBars);
}

}  // namespace vidoduro
