#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

namespace dispatch {
class Scheduler;
}

// Turns the platform's bursts of display, sleep, wake and login-session notifications into one
// call of `reconcile`, made once the system and the screens are awake, the login session is
// active and no event has arrived for `quietPeriod` seconds (`wakeQuietPeriod` after a wake).
//
// Threads: no lock. `receive`, changes of the public members and the scheduled action must all
// run on one serial context chosen by the owner; `schedule` decides where the action runs. The
// scheduled action holds the lifecycle weakly, so it never keeps it alive, and an action that was
// superseded but not cancelled in time does nothing. Releasing the lifecycle cancels a pending
// action.
class DisplayLifecycle final : public std::enable_shared_from_this<DisplayLifecycle> {
 public:
  enum class Event {
    screensChanged,
    systemSleep,
    systemWake,
    screensSleep,
    screensWake,
    sessionResigned,
    sessionActive,
    terminate
  };

  using Action = std::function<void()>;
  // Seconds on any monotonic scale.
  using Now = std::function<double()>;
  // Runs `action` once after `delay` seconds; the returned action cancels it.
  using Schedule = std::function<Action(double delay, Action action)>;

  static std::shared_ptr<DisplayLifecycle> make(Now now, Schedule schedule);
  // Schedules on `scheduler` (through postAfter, cancelled through its Timer) and reads its clock.
  static std::shared_ptr<DisplayLifecycle> make(
      const std::shared_ptr<dispatch::Scheduler>& scheduler);

  ~DisplayLifecycle();
  DisplayLifecycle(const DisplayLifecycle&) = delete;
  DisplayLifecycle& operator=(const DisplayLifecycle&) = delete;

  // Seconds from the last event to `reconcile`; read when an event is handled.
  double quietPeriod = 2.0;
  // Seconds from a wake (system, screens or session) to `reconcile`; read when an event is handled.
  double wakeQuietPeriod = 5.0;
  // Called once the displays have settled; read when the scheduled action runs.
  Action reconcile = [] {};

  // Handles one event. After `terminate` every event is ignored.
  void receive(Event event);

  // True while no event is pending: the last `reconcile` ran, or no event has arrived yet. False
  // for good after `terminate`.
  bool isReady() const { return ready_; }
  bool isScreensAwake() const { return screensAwake_; }

 private:
  struct Token {};

 public:
  DisplayLifecycle(Token, Now now, Schedule schedule);

 private:
  void fire(std::uint64_t generation);

  bool ready_ = true;
  Now now_;
  Schedule schedule_;
  bool systemAwake_ = true;
  bool screensAwake_ = true;
  bool sessionActive_ = true;
  bool stopped_ = false;
  std::uint64_t generation_ = 0;
  double quietUntil_ = 0;  // on the clock of `now_`: reconcile may not run before it
  std::optional<Action> cancel_;
};

template <>
struct CaseNames<DisplayLifecycle::Event> {
  static constexpr std::string_view typeName = "DisplayLifecycle.Event";
  static constexpr std::array<std::string_view, 8> names{
      "screensChanged", "systemSleep",     "systemWake",    "screensSleep",
      "screensWake",    "sessionResigned", "sessionActive", "terminate"};
};

}  // namespace vidoduro
