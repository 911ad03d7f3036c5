/*
 * Builds the simulated desktop that a test drives. Both factories work in the same order: the JSON
 * becomes a model on the desk's clock, then the services are made from that model, the main loop
 * and the log. The model and the main loop share one manual clock, so a test steers both from one
 * place.
 */
#pragma once

#include <memory>
#include <string_view>

#include "Platform/Simulation/SimulatedServices.hpp"
#include "VidoDuro/Support/Dispatch/ManualScheduler.hpp"

namespace platformtest {

// A simulated desktop on a manual clock, with a manual main run loop and an in-memory log.
struct Desk {
  std::shared_ptr<vidoduro::dispatch::ManualClock> clock = std::make_shared<vidoduro::dispatch::ManualClock>();
  // Must stay declared after `clock`: members are initialised in declaration order and this
  // initialiser reads it.
  std::shared_ptr<vidoduro::dispatch::ManualScheduler> mainLoop = std::make_shared<vidoduro::dispatch::ManualScheduler>(clock);
  std::shared_ptr<platform::MemoryLogSink> log = std::make_shared<platform::MemoryLogSink>();
  std::shared_ptr<platform::simulation::DesktopModel> model;
  platform::Services sys;

  static Desk fromJson(std::string_view json) {
    Desk desk;
    desk.model = platform::simulation::DesktopModel::fromJson(json, desk.clock);
    desk.sys = platform::simulation::makeServices(desk.model, desk.mainLoop, desk.log);
    return desk;
  }
  static Desk standard() {
    Desk desk;
    desk.model = platform::simulation::DesktopModel::fromFile(VD_FIXTURES_DIR "/desktops/standard.json", desk.clock);
    desk.sys = platform::simulation::makeServices(desk.model, desk.mainLoop, desk.log);
    return desk;
  }
  platform::ax::Accessibility& ax() const { return *sys.accessibility; }
  platform::ax::Element window(platform::Pid pid, std::string_view title) const;
};

// Returns the first window whose title equals `title` exactly, or a default element when none
// does.
inline platform::ax::Element Desk::window(platform::Pid pid, std::string_view title) const {
  platform::ax::Value windows;
  sys.accessibility->copyAttribute(sys.accessibility->application(pid), "AXWindows", windows);
  // A value that holds no list counts as an empty one.
  for (const auto& element : windows.as<platform::ax::ElementList>().value_or(platform::ax::ElementList{})) {
    platform::ax::Value value;
    sys.accessibility->copyAttribute(element, "AXTitle", value);
    if (value.as<std::string>() == title) return element;
  }
  return {};
}

}  // namespace platformtest
