/*
 * Wraps an accessibility backend so a test can use it in the backend's place and then read what
 * was asked of it as plain text. A recorded call is noted before it is forwarded, so the list
 * shows the order of the requests and includes those the inner backend refuses. The recording
 * methods, calls() and clear() share that list under one mutex.
 */
#pragma once

#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Accessibility/Accessibility.hpp"

namespace kittest {

// Passes every call to another Accessibility and notes the attribute reads and writes, actions and
// messaging timeouts ("timeout 0.25"), so a test can check which calls a routine made and in what
// order.
class RecordingAccessibility final : public platform::ax::Accessibility {
 public:
  explicit RecordingAccessibility(std::shared_ptr<platform::ax::Accessibility> inner) : inner_(std::move(inner)) {}

  // Returns a copy made under the lock, so the caller can compare it while other threads go on
  // recording.
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }

  platform::ax::Element application(platform::Pid pid) override { return inner_->application(pid); }
  platform::ax::Element systemWide() override { return inner_->systemWide(); }
  platform::ax::Code setMessagingTimeout(const platform::ax::Element& e, float s) override {
    // The stream's default format drops trailing zeros: 0.25f gives "timeout 0.25" and 1.0f gives
    // "timeout 1".
    std::ostringstream text;
    text << "timeout " << s;
    note(text.str());
    return inner_->setMessagingTimeout(e, s);
  }
  platform::ax::Code copyAttribute(const platform::ax::Element& e, std::string_view a, platform::ax::Value& out) override {
    note("copy " + std::string(a));
    return inner_->copyAttribute(e, a, out);
  }
  // Forwarded without a note, like the element lookups, processId, the process check and
  // createObserver, so expected lists must leave these calls out.
  platform::ax::Code isAttributeSettable(const platform::ax::Element& e, std::string_view a, bool& out) override {
    return inner_->isAttributeSettable(e, a, out);
  }
  platform::ax::Code setAttribute(const platform::ax::Element& e, std::string_view a, const platform::ax::Value& v) override {
    note("set " + std::string(a));
    return inner_->setAttribute(e, a, v);
  }
  platform::ax::Code performAction(const platform::ax::Element& e, std::string_view a) override {
    note("perform " + std::string(a));
    return inner_->performAction(e, a);
  }
  platform::ax::Code processId(const platform::ax::Element& e, platform::Pid& out) override { return inner_->processId(e, out); }
  bool isProcessTrusted(bool prompt) override { return inner_->isProcessTrusted(prompt); }
  platform::ax::Code createObserver(platform::Pid pid, platform::ax::ObserverCallback cb,
                                    std::shared_ptr<platform::ax::Observer>& out) override {
    return inner_->createObserver(pid, std::move(cb), out);
  }

 private:
  void note(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  std::shared_ptr<platform::ax::Accessibility> inner_;
  // Mutable so that the const calls() can lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

}  // namespace kittest
