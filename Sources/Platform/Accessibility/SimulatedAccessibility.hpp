#pragma once

#include <memory>

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Simulation/DesktopModel.hpp"

namespace platform::ax {

// Accessibility over a simulated desktop. Each call costs the element's latency on the model's
// clock; when that exceeds the messaging timeout the call waits the timeout and answers
// code::cannotComplete, as a hung app does. Windows keep the sizes their app allows, a close
// button's press closes its window, a Window-menu entry's press brings its window forward, and
// every successful action is recorded in the model.
class SimulatedAccessibility final : public Accessibility {
 public:
  explicit SimulatedAccessibility(std::shared_ptr<simulation::DesktopModel> model) : model_(std::move(model)) {}

  Element application(Pid pid) override;
  Element systemWide() override;
  Code setMessagingTimeout(const Element& element, float seconds) override;
  Code copyAttribute(const Element& element, std::string_view attribute, Value& out) override;
  Code isAttributeSettable(const Element& element, std::string_view attribute, bool& out) override;
  Code setAttribute(const Element& element, std::string_view attribute, const Value& value) override;
  Code performAction(const Element& element, std::string_view action) override;
  Code processId(const Element& element, Pid& out) override;
  bool isProcessTrusted(bool prompt) override;
  Code createObserver(Pid pid, ObserverCallback callback, std::shared_ptr<Observer>& out) override;

  const std::shared_ptr<simulation::DesktopModel>& model() const { return model_; }

 private:
  std::shared_ptr<simulation::DesktopModel> model_;
};

}  // namespace platform::ax
