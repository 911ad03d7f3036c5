#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "VidoDuro/Support/Geometry.hpp"

namespace vidoduro::dispatch {
class RunLoop;
}

namespace platform {

// Event types a pointer tap sees, by the platform's numbers.
namespace eventtype {
inline constexpr std::uint32_t mouseMoved = 5;
inline constexpr std::uint32_t leftMouseDragged = 6;
inline constexpr std::uint32_t rightMouseDragged = 7;
inline constexpr std::uint32_t otherMouseDragged = 27;
inline constexpr std::uint32_t keyDown = 10;
// Notices, not events: the system turned the tap off for answering too slowly, or because of
// user input (secure text entry). The tap stays off until enabled again.
inline constexpr std::uint32_t tapDisabledByTimeout = 0xFFFFFFFE;
inline constexpr std::uint32_t tapDisabledByUserInput = 0xFFFFFFFF;
}  // namespace eventtype

// One event as a tap sees it; a tap may change its location before the system acts on it.
struct TapEvent {
  std::uint32_t type = 0;
  vidoduro::Point location;  // global top-left points
  bool operator==(const TapEvent&) const = default;
};

// The callback of an active tap: runs on the thread whose run loop holds the tap's source; may
// change the event; answers whether the event goes on (false drops it). `context` is the pointer
// given when the tap was made, never retained.
using TapCallback = bool (*)(std::uint32_t type, TapEvent& event, void* context);

// An installed event tap (its port). Enabling and invalidating are safe from any thread.
class EventTapPort {
 public:
  virtual ~EventTapPort() = default;
  virtual void setEnabled(bool enabled) = 0;
  virtual bool isEnabled() const = 0;
  // Removes the tap for good; no event reaches the callback afterwards.
  virtual void invalidate() = 0;
};

// The run-loop source of a tap: events reach the callback as work on the run loop it is added to.
class EventTapSource {
 public:
  virtual ~EventTapSource() = default;
  virtual void addTo(const std::shared_ptr<vidoduro::dispatch::RunLoop>& runLoop) = 0;
  virtual void invalidate() = 0;
};

// Active pointer taps at the point where events enter the window server, placed before other taps.
class EventTaps {
 public:
  virtual ~EventTaps() = default;
  // Bit n of `mask` selects event type n. Nothing when a tap may not be made (no permission).
  virtual std::shared_ptr<EventTapPort> createTap(std::uint64_t mask, TapCallback callback, void* context) = 0;
  // Nothing when the port is not one of this service's live taps.
  virtual std::shared_ptr<EventTapSource> createSource(const std::shared_ptr<EventTapPort>& port) = 0;
};

// The mask for a list of event types; types of 64 or more are skipped.
std::uint64_t eventMask(std::initializer_list<std::uint32_t> types);

}  // namespace platform
