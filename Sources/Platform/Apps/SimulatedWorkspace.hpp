#pragma once

#include <memory>

#include "Platform/Apps/Workspace.hpp"
#include "Platform/Simulation/DesktopModel.hpp"

namespace platform {

// The running applications of a simulated desktop. Activating makes an app frontmost, unhiding
// shows it, terminating ends it (unless its description says it refuses) and closes its windows;
// each accepted request is recorded in the model.
class SimulatedWorkspace final : public Workspace {
 public:
  explicit SimulatedWorkspace(std::shared_ptr<simulation::DesktopModel> model) : model_(std::move(model)) {}

  std::shared_ptr<RunningApplication> application(Pid pid) override;
  std::vector<std::shared_ptr<RunningApplication>> applications(std::string_view bundleIdentifier) override;
  std::vector<std::shared_ptr<RunningApplication>> runningApplications() override;
  std::shared_ptr<RunningApplication> frontmostApplication() override;

 private:
  std::shared_ptr<simulation::DesktopModel> model_;
};

}  // namespace platform
