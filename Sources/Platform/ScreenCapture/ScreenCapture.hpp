#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ProcessId.hpp"
#include "VidoDuro/Support/Bytes.hpp"
#include "VidoDuro/Support/Geometry.hpp"

namespace platform {

// The error domain of the capture service's own failures (a refused permission, a window that
// went away, an invalid configuration...). Other domains may reach a completion too.
inline constexpr std::string_view screenCaptureErrorDomain = "com.apple.ScreenCaptureKit.SCStreamErrorDomain";

// Codes of the capture service's own domain.
namespace capturecode {
inline constexpr std::int64_t userDeclined = -3801;
inline constexpr std::int64_t failedToStart = -3802;
inline constexpr std::int64_t missingEntitlements = -3803;
inline constexpr std::int64_t invalidParameter = -3806;
inline constexpr std::int64_t noCaptureSource = -3815;
}  // namespace capturecode

// An error as the platform reports it: a domain and a code.
struct PlatformError {
  std::string domain;
  std::int64_t code = 0;
  bool operator==(const PlatformError&) const = default;
};

// One window among the shareable content.
struct ShareableWindow {
  std::uint32_t windowID = 0;
  vidoduro::Rect frame;  // global top-left points
  std::optional<std::string> title;
  std::optional<Pid> ownerPid;
  bool onScreen = false;
  bool active = false;
  bool operator==(const ShareableWindow&) const = default;
};

// A content filter for one window alone, independent of the desktop behind it.
struct ContentFilter {
  ShareableWindow window;
  vidoduro::Rect contentRect;   // in points; may be empty when the platform cannot tell
  float pointPixelScale = 0;    // pixels per point; 0 when the platform cannot tell
  bool operator==(const ContentFilter&) const = default;
};

// How a screenshot is taken.
struct StreamConfiguration {
  std::int64_t width = 0, height = 0;  // pixels
  bool scalesToFit = false;
  bool showsCursor = true;
  bool ignoreShadowsSingleWindow = false;
  bool operator==(const StreamConfiguration&) const = default;
};

// A picture: rows top to bottom, 4 bytes per pixel (red, green, blue, alpha).
struct Image {
  std::uint32_t width = 0, height = 0;
  vidoduro::Bytes rgba;
  bool operator==(const Image&) const = default;
};

// The screen capture service. A screenshot's completion is called exactly once, on a thread of
// the service (never the caller's): with an image, an error, both or neither.
class ScreenCapture {
 public:
  using Completion = std::function<void(std::optional<Image> image, std::optional<PlatformError> error)>;

  virtual ~ScreenCapture() = default;
  // The windows that may be captured; nothing when the content cannot be read (no permission).
  virtual std::optional<std::vector<ShareableWindow>> shareableWindows() = 0;
  // The filter for one window alone.
  virtual ContentFilter singleWindowFilter(const ShareableWindow& window) = 0;
  // Takes one picture; returns at once.
  virtual void captureImage(const ContentFilter& filter, const StreamConfiguration& configuration,
                            Completion completion) = 0;
};

// The picture as PNG (8-bit RGBA, non-interlaced) through the core's PNG codec; nothing when the image is
// malformed (no pixels, or a buffer that does not hold width x height x 4 bytes).
std::optional<vidoduro::Bytes> encodePng(const Image& image);

}  // namespace platform
