/*
 * Connects the generic Dock search to the running Dock, supplying the process, the clock and the
 * real read and action calls.
 */
#include "QuaymateKit/DockExpose.hpp"

#include "QuaymateKit/DockBadges.hpp"
#include "QuaymateKit/WindowAccess.hpp"

namespace quaymatekit {

namespace ax = platform::ax;

bool DockExpose::showAllWindows(const platform::Services& sys, std::string_view bundlePath) {
  // The search resolves each Dock item's path before comparing, so the target must be resolved too
  // or a linked bundle would not match.
  const std::string target = paths::resolvingSymlinks(bundlePath);
  const auto dock = dockProcess(sys);
  if (!dock) return false;
  auto clock = sys.clock;
  const WindowReadBudget budget(timeLimit, perCall, [clock] { return clock->now(); });
  return showExpose(target, sys.accessibility->application(dock->pid()), budget, WindowAccess::reader(sys),
                    [&sys](const ax::Element& element, std::string_view action, float timeout) {
                      return WindowAccess::perform(sys, element, action, timeout);
                    });
}

}  // namespace quaymatekit
