#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <unordered_set>
#include <vector>

namespace vidoduro {

// The order of one session of stepping through an app's windows, so that repeated steps visit
// every window once before coming round again even while the app reorders its windows. A
// session ends `sessionTimeout` seconds after its last step or when the app's set of windows
// changes; the next step starts a new one from the focused window. A plain value for one thread;
// `Window` is any identity with equality and a `Hash`.
template <class Window, class Hash = std::hash<Window>>
class WindowCycle {
 public:
  static constexpr double sessionTimeout = 1.5;  // seconds

  WindowCycle() = default;

  // One step: `direction` > 0 forward, anything else (0 included) backwards, wrapping around the
  // ends. `windows` are the app's current windows in their order, `focused` the focused one if any,
  // `now` seconds on the caller's clock. Answers the window to bring forward, or none when there is
  // no window (which also ends the session) or `now` is not finite (nothing changes then).
  std::optional<Window> step(std::int64_t direction, const std::vector<Window>& windows,
                             const std::optional<Window>& focused, double now) {
    if (!std::isfinite(now)) return std::nullopt;
    if (windows.empty()) {
      order_.clear();
      return std::nullopt;
    }
    if (now - lastStep_ > sessionTimeout || !sameWindows(windows)) {
      order_ = windows;
      index_ = 0;
      if (focused) {
        for (std::size_t i = 0; i < order_.size(); ++i) {
          if (order_[i] == *focused) {
            index_ = static_cast<std::int64_t>(i);
            break;
          }
        }
      }
    }
    lastStep_ = now;
    const auto count = static_cast<std::int64_t>(order_.size());
    index_ = ((index_ + (direction > 0 ? 1 : -1)) % count + count) % count;
    return order_[static_cast<std::size_t>(index_)];
  }

  bool operator==(const WindowCycle&) const = default;

 private:
  // The same count and the same set of windows as the session's order.
  bool sameWindows(const std::vector<Window>& windows) const {
    if (windows.size() != order_.size()) return false;
    const std::unordered_set<Window, Hash> current(windows.begin(), windows.end());
    const std::unordered_set<Window, Hash> session(order_.begin(), order_.end());
    return current == session;
  }

  std::vector<Window> order_;  // the current session's order
  std::int64_t index_ = 0;     // position in `order_` of the last window stepped to
  double lastStep_ = -std::numeric_limits<double>::infinity();
};

}  // namespace vidoduro
