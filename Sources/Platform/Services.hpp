#pragma once

#include <memory>

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/AppleEvents/AppleEvents.hpp"
#include "Platform/Apps/Workspace.hpp"
#include "Platform/EventTap/EventTap.hpp"
#include "Platform/Keyboard/Keyboard.hpp"
#include "Platform/Logging/LogSink.hpp"
#include "Platform/Preferences/PreferenceDomain.hpp"
#include "Platform/ScreenCapture/ScreenCapture.hpp"
#include "Platform/WindowServer/WindowServer.hpp"
#include "VidoDuro/Support/Dispatch/Clock.hpp"
#include "VidoDuro/Support/Dispatch/Scheduler.hpp"

namespace platform {

// The platform services code above this layer works through, one member per service. Code takes
// a Services and never knows whether a member is the real facility or a simulation. All members
// are set for a usable value; a later service is one more member.
struct Services {
  std::shared_ptr<ax::Accessibility> accessibility;
  std::shared_ptr<WindowServer> windowServer;
  std::shared_ptr<Workspace> workspace;
  // The time base of budgets and deadlines (the uptime in a real run).
  std::shared_ptr<vidoduro::dispatch::Clock> clock;
  // The main run loop: observers deliver here and are torn down here.
  std::shared_ptr<vidoduro::dispatch::Scheduler> mainLoop;
  std::shared_ptr<LogSink> log;
  // The process id of the program itself.
  Pid selfPid = 0;
  // Pictures of single windows.
  std::shared_ptr<ScreenCapture> screenCapture;
  // The current user's preference domains: the macOS Dock's and the program's own defaults.
  std::shared_ptr<Preferences> preferences;
  // Active pointer taps.
  std::shared_ptr<EventTaps> eventTaps;
  // Keyboard events posted to one process.
  std::shared_ptr<Keyboard> keyboard;
  // Apple events to other processes, and scripts.
  std::shared_ptr<AppleEvents> appleEvents;
};

}  // namespace platform
