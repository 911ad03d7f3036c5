/*
 * Wires one Services value in which accessibility, the window server and the workspace share a
 * single desktop model, so a change to the model can show through all three. Preferences, event
 * taps, keyboard and Apple events start from their defaults and get no model.
 */
#include "Platform/Simulation/SimulatedServices.hpp"

#include "Platform/Accessibility/SimulatedAccessibility.hpp"
#include "Platform/Apps/SimulatedWorkspace.hpp"
#include "Platform/EventTap/SimulatedEventTaps.hpp"
#include "Platform/Preferences/MemoryPreferences.hpp"
#include "Platform/ScreenCapture/SimulatedScreenCapture.hpp"
#include "Platform/WindowServer/SimulatedWindowServer.hpp"

namespace platform::simulation {

Services makeServices(const std::shared_ptr<DesktopModel>& model, std::shared_ptr<vidoduro::dispatch::Scheduler> mainLoop,
                      std::shared_ptr<LogSink> log, Pid selfPid) {
  Services services;
  services.accessibility = std::make_shared<ax::SimulatedAccessibility>(model);
  services.windowServer = std::make_shared<SimulatedWindowServer>(model);
  services.workspace = std::make_shared<SimulatedWorkspace>(model);
  // Taken from the model rather than passed in, so that services and model cannot run on different
  // clocks.
  services.clock = model->clock();
  services.mainLoop = std::move(mainLoop);
  services.log = std::move(log);
  services.selfPid = selfPid;
  // Must follow the windowServer assignment, or screen capture would be given an empty pointer.
  services.screenCapture = std::make_shared<SimulatedScreenCapture>(services.windowServer);
  services.preferences = std::make_shared<MemoryPreferences>();
  services.eventTaps = std::make_shared<SimulatedEventTaps>();
  services.keyboard = std::make_shared<SimulatedKeyboard>();
  services.appleEvents = std::make_shared<SimulatedAppleEvents>();
  return services;
}

}  // namespace platform::simulation
