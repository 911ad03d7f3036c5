/*
 * Stands in for a real keyboard by recording events instead of delivering them. The test side sets
 * failure switches and reads results, while the code under test asks for a source, makes events
 * from it and posts them. Both sides meet in one shared state guarded by its mutex, which each
 * source co-owns, so a source stays usable after the keyboard is gone.
 */
#include <memory>

#include "Platform/Keyboard/Keyboard.hpp"

namespace platform {

class SimulatedKeyboard::Source final : public KeyboardEventSource {
 public:
  explicit Source(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::optional<KeyboardEvent> keyboardEvent(std::uint16_t keyCode, bool keyDown) override {
    std::lock_guard lock(state_->mutex);
    if (keyDown ? state_->downFails : state_->upFails) return std::nullopt;
    // Counted after the failure check, so a refused event leaves the count unchanged.
    ++state_->made;
    return KeyboardEvent{keyCode, keyDown, 0};
  }

 private:
  std::shared_ptr<State> state_;
};

std::shared_ptr<KeyboardEventSource> SimulatedKeyboard::privateStateSource() {
  std::lock_guard lock(state_->mutex);
  if (state_->sourceFails) return nullptr;
  return std::make_shared<Source>(state_);
}

void SimulatedKeyboard::post(Pid pid, const KeyboardEvent& event) {
  std::lock_guard lock(state_->mutex);
  state_->posted.push_back({pid, event});
}

void SimulatedKeyboard::setSourceFails(bool fail) {
  std::lock_guard lock(state_->mutex);
  state_->sourceFails = fail;
}

void SimulatedKeyboard::setEventFails(bool keyDown, bool fail) {
  std::lock_guard lock(state_->mutex);
  (keyDown ? state_->downFails : state_->upFails) = fail;
}

std::vector<SimulatedKeyboard::Posted> SimulatedKeyboard::posted() const {
  std::lock_guard lock(state_->mutex);
  return state_->posted;
}

int SimulatedKeyboard::eventsMade() const {
  std::lock_guard lock(state_->mutex);
  return state_->made;
}

}  // namespace platform
