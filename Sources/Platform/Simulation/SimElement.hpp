#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "Platform/Accessibility/Element.hpp"
#include "Platform/Simulation/DesktopModel.hpp"

namespace platform::simulation {

// An element reference of the simulation: a node of one model (0 with systemWide for the system
// element, 0 without it for an application element of a process that does not run), with its own
// messaging timeout.
class SimElement final : public ax::ElementObject {
 public:
  SimElement(std::weak_ptr<DesktopModel> model, NodeId node, Pid pid, bool systemWide = false)
      : model(std::move(model)), node(node), pid(pid), systemWide(systemWide) {}

  bool sameElement(const ax::ElementObject& other) const override {
    auto* o = dynamic_cast<const SimElement*>(&other);
    if (!o || o->model.lock() != model.lock() || o->systemWide != systemWide) return false;
    return node != 0 ? o->node == node : o->pid == pid;
  }
  std::size_t identityHash() const override {
    return std::hash<std::uint64_t>()(node != 0 ? node : (static_cast<std::uint64_t>(pid) << 1) | systemWide);
  }

  static ax::Element make(std::weak_ptr<DesktopModel> model, NodeId node, Pid pid, bool systemWide = false) {
    return ax::Element(std::make_shared<SimElement>(std::move(model), node, pid, systemWide));
  }

  std::weak_ptr<DesktopModel> model;
  NodeId node;
  Pid pid;
  bool systemWide;
  std::atomic<float> timeout{0};
};

}  // namespace platform::simulation
