#pragma once

#include <memory>

#include "Platform/Simulation/DesktopModel.hpp"
#include "Platform/WindowServer/WindowServer.hpp"

namespace platform {

// The window server of a simulated desktop: the apps' windows in stacking order (a window is on
// screen unless it is minimised, its app is hidden or it is on another Space), then the
// description's extra entries; the description's displays.
class SimulatedWindowServer final : public WindowServer {
 public:
  explicit SimulatedWindowServer(std::shared_ptr<simulation::DesktopModel> model) : model_(std::move(model)) {}

  std::optional<std::vector<WindowListEntry>> windowList(WindowListOptions options) override;
  std::optional<std::vector<DisplayInfo>> activeDisplays() override;
  std::optional<std::uint32_t> mainDisplay() override;
  std::optional<std::vector<std::uint32_t>> displaysContaining(vidoduro::Point point, std::size_t maxCount) override;

  // Makes the next window-list reads fail (as when the window server is unavailable).
  void setListUnavailable(bool unavailable);

 private:
  std::shared_ptr<simulation::DesktopModel> model_;
  bool unavailable_ = false;
};

}  // namespace platform
