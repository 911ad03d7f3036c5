/*
 * Works out how large one window's picture should be, requests it, and writes a log line
 * describing the window when no image comes back. captureImage drives the steps: the filter
 * supplies the content rectangle and scale, capturePixelSize turns them into a target, and
 * windowState records the facts before the request starts. The callback carries that record, so a
 * failure line tells how things stood at request time. Calls share only the failure logger, which
 * a mutex guards.
 */
#include "QuaymateKit/WindowCapture.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Platform/Logging/LogSink.hpp"

namespace quaymatekit::WindowCapture {

using vidoduro::Rect;
using vidoduro::Size;

namespace {

bool usableLength(double value) { return std::isfinite(value) && value > 0; }
bool usableSize(const Size& size) { return usableLength(size.width) && usableLength(size.height); }
bool usableScale(float scale) { return std::isfinite(scale) && scale > 0; }

std::mutex& loggerMutex() {
  static std::mutex mutex;
  return mutex;
}

// Hold loggerMutex() for as long as the returned reference is in use.
FailureLogger& loggerSlot() {
  static FailureLogger logger;
  return logger;
}

void defaultFailureLogger(const std::string& line) {
  const std::string subsystem = platform::mainBundleIdentifier().value_or("Pelmora");
  platform::SystemLogSink::shared()->write(subsystem, "previews", platform::LogLevel::standard, line);
}

const char* flag(bool value) { return value ? "true" : "false"; }

}  // namespace

// Being on screen outranks the minimised flag. An unknown flag compares unequal to true, so such
// an off-screen window is reported as being on another space.
std::string WindowState::location() const {
  if (onScreen) return fullScreen ? "fullscreen-on-screen" : "on-screen";
  if (minimized == true) return "minimized";
  return fullScreen ? "fullscreen-other-space" : "other-space";
}

PixelSize capturePixelSize(const Rect& contentRect, float pointPixelScale, const Rect& windowFrame,
                           const Size& maxPixelSize) {
  // Both lengths must be usable: a content rectangle of 800 by 0 gives way to the whole window
  // frame, so the two sizes are never mixed.
  const Size base = usableSize(contentRect.size) ? contentRect.size : windowFrame.size;
  const double scale = usableScale(pointPixelScale) ? static_cast<double>(pointPixelScale) : fallbackScale;
  // The frame's size is unchecked, so a bad length becomes 0 here and then 1. That floor also
  // keeps the divisions below away from zero.
  auto pixels = [&](double length) {
    const double finite = std::isfinite(length) ? length : 0;
    return std::max(1.0, finite * scale);
  };
  const double width = pixels(base.width), height = pixels(base.height);
  // A maximum that is not finite sets no limit, as the length is then compared with itself. Zero
  // or a negative maximum counts as one pixel.
  auto limit = [](double maximum, double own) {
    const double value = std::isfinite(maximum) ? maximum : own;
    return std::max(1.0, value);
  };
  // The tighter side decides: 1000 by 500 points at scale 2 is 2000 by 1000, and a maximum of 800
  // by 600 gives 0.4 and 0.6, so the result is 800 by 400.
  const double factor = std::min({1.0, limit(maxPixelSize.width, width) / width, limit(maxPixelSize.height, height) / height});
  auto whole = [](double value) {
    // A length past any real picture is held at a bound that still converts exactly.
    const double rounded = std::min(vidoduro::roundHalfAwayFromZero(value), 1e15);
    // A thin window can round to 0 once shrunk, so the minimum is applied after rounding.
    return std::max<std::int64_t>(minimumPixelLength, static_cast<std::int64_t>(rounded));
  };
  return {whole(width * factor), whole(height * factor)};
}

bool isFullScreenFrame(const Rect& frame, const std::vector<Rect>& displayBounds) {
  // Written as a negated comparison so that NaN is rejected too.
  if (!(frame.size.width > 0) || !(frame.size.height > 0)) return false;
  return std::any_of(displayBounds.begin(), displayBounds.end(), [&](const Rect& display) {
    // Y grows downwards, so a positive gap means the frame starts below the display's top. On a
    // display from 0 to 1000, a frame from 40 to 1000 has a gap of 40 and passes the vertical
    // checks.
    const double topGap = frame.minY() - display.minY();
    return std::abs(frame.minX() - display.minX()) < fullScreenTolerance &&
           std::abs(frame.size.width - display.size.width) < fullScreenTolerance &&
           std::abs(frame.maxY() - display.maxY()) < fullScreenTolerance && topGap > -fullScreenTolerance &&
           topGap <= fullScreenTopGap;
  });
}

std::vector<Rect> activeDisplayBounds(platform::WindowServer& windowServer) {
  std::vector<Rect> bounds;
  if (auto displays = windowServer.activeDisplays()) {
    for (const auto& display : *displays) bounds.push_back(display.bounds);
  }
  return bounds;
}

WindowState windowState(const platform::ShareableWindow& window, const Rect& contentRect, float pointPixelScale,
                        const PixelSize& pixelSize, std::optional<bool> minimized, const std::vector<Rect>& displayBounds) {
  WindowState state;
  state.onScreen = window.onScreen;
  state.active = window.active;
  state.fullScreen = isFullScreenFrame(window.frame, displayBounds);
  state.minimized = minimized;
  // This flag and the scale flag use the same tests as capturePixelSize, so true means that its
  // fallback was taken.
  state.contentRectEmpty = !usableSize(contentRect.size);
  state.pointPixelScaleZero = !usableScale(pointPixelScale);
  state.targetWidth = pixelSize.width;
  state.targetHeight = pixelSize.height;
  return state;
}

std::string errorKind(const std::optional<platform::PlatformError>& error) {
  if (!error) return "nil-image";
  if (error->domain == platform::screenCaptureErrorDomain) return "SCStreamError#" + std::to_string(error->code);
  return (error->domain.empty() ? std::string("error") : error->domain) + "#" + std::to_string(error->code);
}

std::string failureLogLine(const std::string& kind, const WindowState& state) {
  std::string line = "captureImage failed: kind=" + kind + " state=" + state.location();
  line += std::string(" onScreen=") + flag(state.onScreen);
  line += std::string(" active=") + flag(state.active);
  line += std::string(" fullScreen=") + flag(state.fullScreen);
  line += std::string(" minimized=") + (state.minimized ? flag(*state.minimized) : "unknown");
  line += std::string(" contentRectEmpty=") + flag(state.contentRectEmpty);
  line += std::string(" scaleZero=") + flag(state.pointPixelScaleZero);
  line += " target=" + std::to_string(state.targetWidth) + "x" + std::to_string(state.targetHeight);
  return line;
}

void setFailureLogger(FailureLogger logger) {
  std::lock_guard lock(loggerMutex());
  loggerSlot() = std::move(logger);
}

// Hands out a copy, so the logger runs after the lock is released and may itself call
// setFailureLogger without deadlock.
FailureLogger failureLogger() {
  std::lock_guard lock(loggerMutex());
  return loggerSlot() ? loggerSlot() : FailureLogger(defaultFailureLogger);
}

void logFailure(const std::string& kind, const WindowState& state) {
  if (auto logger = failureLogger()) logger(failureLogLine(kind, state));
}

void captureImage(platform::ScreenCapture& capture, platform::WindowServer& windowServer,
                  const platform::ShareableWindow& window, const Size& maxPixelSize, std::optional<bool> minimized,
                  Completion completion) {
  const platform::ContentFilter filter = capture.singleWindowFilter(window);
  const PixelSize size = capturePixelSize(filter.contentRect, filter.pointPixelScale, window.frame, maxPixelSize);
  const std::vector<Rect> displays = activeDisplayBounds(windowServer);
  const WindowState state = windowState(window, filter.contentRect, filter.pointPixelScale, size, minimized, displays);

  platform::StreamConfiguration configuration;
  configuration.width = size.width;
  configuration.height = size.height;
  configuration.scalesToFit = true;
  configuration.showsCursor = false;
  configuration.ignoreShadowsSingleWindow = true;

  capture.captureImage(filter, configuration,
                       [state, completion = std::move(completion)](std::optional<platform::Image> image,
                                                                   std::optional<platform::PlatformError> error) {
                         // Logging comes first because the next line moves the error away.
                         if (!image) logFailure(errorKind(error), state);
                         if (completion) completion(std::move(image), std::move(error));
                       });
}

}  // namespace quaymatekit::WindowCapture
