#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Platform/EventTap/EventTap.hpp"
#include "VidoDuro/Support/Dispatch/RunLoop.hpp"
#include "VidoDuro/SystemDock/PinGuardZone.hpp"

namespace quaymatekit {

// Keeps the pointer out of guard zones while the macOS Dock is pinned to one display: an active
// pointer tap, on a thread of its own running its own run loop, moves each pointer move or drag
// that enters a zone out of it before the system acts on it. `update`, `start` and `stop` are
// called on one thread (the main thread); the tap callback runs on the tap thread and touches
// shared state only through the context, under its lock.
class SystemDockEdgeClamp final {
 public:
  inline static constexpr const char* threadName = "Pelmora.SystemDockEdgeClamp";

  // The state shared by the clamp, its thread and the tap callback.
  class Context final {
   public:
    using SetTap = std::function<void(const std::shared_ptr<platform::EventTapPort>& port, bool enabled)>;
    explicit Context(SetTap setTap);

    std::vector<vidoduro::PinGuardZone> currentZones() const;
    // True once the tap thread runs the tap (its run loop is set).
    bool isRunning() const;

    void set(std::vector<vidoduro::PinGuardZone> zones);
    void attach(std::shared_ptr<platform::EventTapPort> port);
    // On the tap thread: when `port` is still the attached one, keeps the run loop, enables the
    // tap and answers true; otherwise (the clamp stopped meanwhile) false.
    bool begin(const std::shared_ptr<platform::EventTapPort>& port,
               std::shared_ptr<vidoduro::dispatch::RunLoop> runLoop);
    // Enables the attached tap again (after a tap-disabled notice).
    void enable();
    struct Detached {
      std::shared_ptr<platform::EventTapPort> port;
      std::shared_ptr<vidoduro::dispatch::RunLoop> runLoop;
    };
    // Disables the attached tap and hands back its port and run loop, leaving neither.
    Detached detach();

   private:
    friend class SystemDockEdgeClamp;
    mutable std::mutex lock_;
    std::vector<vidoduro::PinGuardZone> zones_;
    std::shared_ptr<platform::EventTapPort> port_;
    std::shared_ptr<vidoduro::dispatch::RunLoop> runLoop_;
    SetTap setTap_;
  };

  SystemDockEdgeClamp(std::shared_ptr<Context> context, std::shared_ptr<platform::EventTaps> taps);
  ~SystemDockEdgeClamp();
  SystemDockEdgeClamp(const SystemDockEdgeClamp&) = delete;
  SystemDockEdgeClamp& operator=(const SystemDockEdgeClamp&) = delete;

  // Takes the zones in any case; runs the tap when trusted with zones, else removes it. A running
  // tap uses the new zones from its next event on, without being made again.
  void update(std::vector<vidoduro::PinGuardZone> zones, bool trusted);
  bool isActive() const { return source_ != nullptr; }
  // Removes the tap and ends its thread; nothing when there is none.
  void stop();

  const std::shared_ptr<Context>& context() const { return context_; }

  // Where a lift moves the pointer; nothing unless the deflection is a lift.
  static std::optional<vidoduro::Point> lift(vidoduro::Point point, const std::vector<vidoduro::PinGuardZone>& zones);
  // The tap callback: re-enables the tap on a disabled notice, lifts pointer events out of the
  // zones, and passes every event on.
  static bool callback(std::uint32_t type, platform::TapEvent& event, void* context);

  // The pointer events the tap sees.
  static std::uint64_t eventMask();

 private:
  void start();

  std::shared_ptr<Context> context_;
  std::shared_ptr<platform::EventTaps> taps_;
  std::shared_ptr<platform::EventTapSource> source_;
  std::thread thread_;
};

}  // namespace quaymatekit
