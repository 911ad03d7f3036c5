#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/ProcessId.hpp"

namespace platform {

// Modifier flags of keyboard events, by the platform's masks.
namespace eventflag {
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
}  // namespace eventflag

// One keyboard event made from an event source.
struct KeyboardEvent {
  std::uint16_t keyCode = 0;  // virtual key code of the ANSI layout
  bool keyDown = true;
  std::uint64_t flags = 0;
  bool operator==(const KeyboardEvent&) const = default;
};

// An event source with its own (private) modifier state, so events made from it carry exactly
// the flags set on them and not those of the keys the user holds.
class KeyboardEventSource {
 public:
  virtual ~KeyboardEventSource() = default;
  virtual std::optional<KeyboardEvent> keyboardEvent(std::uint16_t keyCode, bool keyDown) = 0;
};

// Keyboard events posted straight to one process.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Nothing when a source cannot be made.
  virtual std::shared_ptr<KeyboardEventSource> privateStateSource() = 0;
  virtual void post(Pid pid, const KeyboardEvent& event) = 0;
};

// Records the posted events; switches make the source or its events fail.
class SimulatedKeyboard final : public Keyboard {
 public:
  struct Posted {
    Pid pid;
    KeyboardEvent event;
    bool operator==(const Posted&) const = default;
  };

  std::shared_ptr<KeyboardEventSource> privateStateSource() override;
  void post(Pid pid, const KeyboardEvent& event) override;

  void setSourceFails(bool fail);
  // Fail the key-down (`keyDown` true) or key-up event.
  void setEventFails(bool keyDown, bool fail);
  std::vector<Posted> posted() const;
  int eventsMade() const;

 private:
  class Source;
  // Shared with the sources made, so a source stays usable after the keyboard is gone.
  struct State {
    std::mutex mutex;
    bool sourceFails = false, downFails = false, upFails = false;
    int made = 0;
    std::vector<Posted> posted;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace platform
