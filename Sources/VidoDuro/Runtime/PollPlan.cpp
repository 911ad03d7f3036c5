#include "VidoDuro/Runtime/PollPlan.hpp"

#include <algorithm>

namespace vidoduro::PollPlan {

std::map<Poll, Cadence> cadences(const Conditions& c, double now) {
  std::map<Poll, Cadence> out;
  for (Poll poll : allCases<Poll>()) out[poll] = Cadence::off();
  // Nobody looks at the screens: nothing is worth polling, backups included.
  if (!c.screensAwake || !c.sessionActive) return out;

  if (c.configurationBackupsWanted) out[Poll::configurationBackups] = Cadence::steady(3600, 360);
  if (c.anyDockOnScreen || c.anyDockSuppressedByFullScreen)
    out[Poll::environment] = Cadence::steady(5, 1);
  if (c.anyDockOnScreen || c.anyDockSuppressedBySystemDock) {
    // While the pointer pushes at an edge the macOS Dock may be about to show: watch it closely
    // for a short while, unless it is hidden by us and cannot show.
    const bool bursting = c.avoidSystemDock && c.pointerPushingAtEdgeSince &&
                          !c.systemDockHiddenByUs &&
                          now < *c.pointerPushingAtEdgeSince + burstLength;
    out[Poll::systemDock] =
        bursting ? Cadence::burst(burstInterval, *c.pointerPushingAtEdgeSince + burstLength)
                 : Cadence::steady(2, 0.5);
  }
  if (c.anyDockOnScreen && c.badgesWanted) out[Poll::badges] = Cadence::steady(2, 0.5);
  if (c.anyTrashTileOnScreen && c.trashAvailable) out[Poll::trash] = Cadence::steady(5, 1);
  if (c.anyDockHovered) out[Poll::hoverReconcile] = Cadence::steady(0.25, 0.05);
  if (c.anyDockOnScreen && c.windowOverlapWanted)
    out[Poll::windowOverlap] = Cadence::steady(1, 0.2);
  if (c.windowPresenceWanted) out[Poll::windowPresence] = Cadence::steady(2, 0.2);
  if (c.avoiderFallbackWanted) out[Poll::avoiderFallback] = Cadence::steady(2, 0.5);
  return out;
}

double tolerance(double interval) { return std::max(interval * 0.1, 0.02); }

}  // namespace vidoduro::PollPlan
