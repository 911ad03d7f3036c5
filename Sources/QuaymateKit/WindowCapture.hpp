#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ScreenCapture/ScreenCapture.hpp"
#include "Platform/WindowServer/WindowServer.hpp"
#include "VidoDuro/Support/Geometry.hpp"

// One picture of one window at a pixel size that fits a maximum, with a log line for every
// failed capture that says what was known about the window.
namespace quaymatekit::WindowCapture {

// Used when the filter's point-to-pixel scale is not a finite number above zero.
inline constexpr double fallbackScale = 2;
inline constexpr std::int64_t minimumPixelLength = 1;
// A window's left edge, width and bottom edge must be within this of a display's (less than).
inline constexpr double fullScreenTolerance = 1;
// A full-screen window's top may lie this far below its display's top (inclusive).
inline constexpr double fullScreenTopGap = 220;

// The facts logged with a failure.
struct WindowState {
  bool onScreen = false;
  bool active = false;
  bool fullScreen = false;
  std::optional<bool> minimized;  // nothing when the caller cannot tell
  bool contentRectEmpty = false;
  bool pointPixelScaleZero = false;
  std::int64_t targetWidth = 0, targetHeight = 0;

  // "fullscreen-on-screen", "on-screen", "minimized", "fullscreen-other-space" or "other-space".
  std::string location() const;

  bool operator==(const WindowState&) const = default;
};

struct PixelSize {
  std::int64_t width = 0, height = 0;
  bool operator==(const PixelSize&) const = default;
};

// The picture's size: the content rectangle's size (or the window frame's when the rectangle is
// empty or not finite) times the scale, fitted into the maximum keeping the aspect ratio, never
// enlarged, at least 1 by 1.
PixelSize capturePixelSize(const vidoduro::Rect& contentRect, float pointPixelScale, const vidoduro::Rect& windowFrame,
                           const vidoduro::Size& maxPixelSize);

// Whether a frame (global top-left points) spans a display's width down to its bottom edge,
// starting from the display's top to `fullScreenTopGap` below it.
bool isFullScreenFrame(const vidoduro::Rect& frame, const std::vector<vidoduro::Rect>& displayBounds);

// The bounds of every active display in the system's order; empty when they cannot be read.
std::vector<vidoduro::Rect> activeDisplayBounds(platform::WindowServer& windowServer);

WindowState windowState(const platform::ShareableWindow& window, const vidoduro::Rect& contentRect, float pointPixelScale,
                        const PixelSize& pixelSize, std::optional<bool> minimized,
                        const std::vector<vidoduro::Rect>& displayBounds);

// "nil-image" without an error; "SCStreamError#<code>" for the capture service's domain; else
// "<domain or error>#<code>".
std::string errorKind(const std::optional<platform::PlatformError>& error);

std::string failureLogLine(const std::string& kind, const WindowState& state);

// Where failure lines go. The default writes to the system log at the default level, subsystem
// the main bundle's identifier (or "Pelmora"), category "previews". Called on the capture
// service's thread. Setting an empty function restores the default.
using FailureLogger = std::function<void(const std::string&)>;
void setFailureLogger(FailureLogger logger);
FailureLogger failureLogger();

void logFailure(const std::string& kind, const WindowState& state);

using Completion = platform::ScreenCapture::Completion;

// Takes the picture and returns at once; `completion` runs once, on the capture service's
// thread, with the image and error as received. A capture without an image is logged first.
void captureImage(platform::ScreenCapture& capture, platform::WindowServer& windowServer,
                  const platform::ShareableWindow& window, const vidoduro::Size& maxPixelSize,
                  std::optional<bool> minimized, Completion completion);

}  // namespace quaymatekit::WindowCapture
