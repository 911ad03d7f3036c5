#pragma once

#include <memory>
#include <string>

#include "Platform/Services.hpp"
#include "Platform/Simulation/DesktopModel.hpp"

namespace platform::simulation {

// Every service over one simulated desktop, on the model's clock, delivering observer
// notifications to `mainLoop` and logging into `log`.
Services makeServices(const std::shared_ptr<DesktopModel>& model, std::shared_ptr<vidoduro::dispatch::Scheduler> mainLoop,
                      std::shared_ptr<LogSink> log, Pid selfPid = 99999);

}  // namespace platform::simulation
