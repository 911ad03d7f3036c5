/*
 * Answers window and display queries from the shared desktop model. Each call holds the model's
 * mutex throughout and returns copies, so results stay valid while the model changes. The same
 * mutex guards the unavailable flag, which affects only the window list.
 */
#include "Platform/WindowServer/SimulatedWindowServer.hpp"

namespace platform {

using simulation::NodeId;

std::optional<std::vector<WindowListEntry>> SimulatedWindowServer::windowList(WindowListOptions options) {
  std::lock_guard lock(model_->mutex);
  if (unavailable_) return std::nullopt;
  std::vector<WindowListEntry> list;
  for (NodeId id : model_->stacking) {
    // Both at() lookups throw for an unknown key, so a stacked id needs a node and a listed node's
    // pid needs an app.
    const auto& node = model_->nodes.at(id);
    if (node.destroyed || !node.listedByServer) continue;
    const auto& app = model_->apps.at(node.pid);
    if (app.terminated) continue;
    WindowListEntry entry;
    entry.number = node.windowNumber;
    entry.ownerPid = node.pid;
    entry.ownerName = app.name;
    entry.layer = node.layer;
    entry.alpha = node.alpha;
    entry.bounds = node.frame;
    entry.name = node.serverName;
    entry.onScreen = !node.minimized && !app.hidden && node.onActiveSpace;
    list.push_back(std::move(entry));
  }
  // Appended before filtering, so the extra entries come behind the apps' windows yet obey the
  // same options.
  list.insert(list.end(), model_->extraWindows.begin(), model_->extraWindows.end());
  std::vector<WindowListEntry> kept;
  for (auto& entry : list) {
    // An entry without a layer survives excludeDesktopElements; layer -1 is dropped and layer 0
    // stays.
    if (options.onScreenOnly && !entry.onScreen) continue;
    // Desktop elements (the wallpaper, desktop icons) sit below the ordinary layer.
    if (options.excludeDesktopElements && entry.layer && *entry.layer < 0) continue;
    kept.push_back(std::move(entry));
  }
  return kept;
}

std::optional<std::vector<DisplayInfo>> SimulatedWindowServer::activeDisplays() {
  std::lock_guard lock(model_->mutex);
  return model_->displays;
}

std::optional<std::uint32_t> SimulatedWindowServer::mainDisplay() {
  std::lock_guard lock(model_->mutex);
  return model_->mainDisplayId;
}

std::optional<std::vector<std::uint32_t>> SimulatedWindowServer::displaysContaining(vidoduro::Point point, std::size_t maxCount) {
  std::lock_guard lock(model_->mutex);
  std::vector<std::uint32_t> found;
  for (const auto& display : model_->displays) {
    // Tested before adding, so a maxCount of 0 gives an empty list, and with 1 the first match in
    // model order wins.
    if (found.size() >= maxCount) break;
    if (display.bounds.contains(point)) found.push_back(display.id);
  }
  return found;
}

void SimulatedWindowServer::setListUnavailable(bool unavailable) {
  std::lock_guard lock(model_->mutex);
  unavailable_ = unavailable;
}

}  // namespace platform
