#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ProcessId.hpp"
#include "VidoDuro/Support/Geometry.hpp"

namespace platform {

// One entry of the window server's window list. Every field but onScreen may be missing, as the
// platform may leave any of them out; readers treat a missing field as "not known".
struct WindowListEntry {
  std::optional<std::uint32_t> number;
  std::optional<Pid> ownerPid;
  std::optional<std::string> ownerName;
  std::optional<std::int64_t> layer;  // 0 is the layer of ordinary windows
  std::optional<double> alpha;        // 0 (transparent) to 1
  std::optional<vidoduro::Rect> bounds;  // global top-left points
  std::optional<std::string> name;   // the window's title, when the owner shares it
  bool onScreen = false;
  bool operator==(const WindowListEntry&) const = default;
};

// What the window list includes.
struct WindowListOptions {
  bool onScreenOnly = false;
  bool excludeDesktopElements = false;
};

// One display; `bounds` in global top-left points, the main display's origin at (0, 0).
struct DisplayInfo {
  std::uint32_t id = 0;
  vidoduro::Rect bounds;
  bool builtIn = false;
  bool operator==(const DisplayInfo&) const = default;
};

// The window server: the windows on screen and the displays. Safe to call from any thread.
class WindowServer {
 public:
  virtual ~WindowServer() = default;
  // The window list, front to back; nothing when the list cannot be read.
  virtual std::optional<std::vector<WindowListEntry>> windowList(WindowListOptions options) = 0;
  // The active displays in the platform's order; nothing when they cannot be read.
  virtual std::optional<std::vector<DisplayInfo>> activeDisplays() = 0;
  // The display holding the menu bar; nothing when there is no display.
  virtual std::optional<std::uint32_t> mainDisplay() = 0;
  // At most `maxCount` displays whose bounds contain the point (global top-left points);
  // nothing when the call fails.
  virtual std::optional<std::vector<std::uint32_t>> displaysContaining(vidoduro::Point point, std::size_t maxCount) = 0;
  // The bounds of one display; nothing for an unknown id.
  std::optional<vidoduro::Rect> displayBounds(std::uint32_t id);
};

}  // namespace platform
