#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/ScreenCapture/ScreenCapture.hpp"
#include "Platform/WindowServer/WindowServer.hpp"
#include "VidoDuro/Support/Dispatch/SerialQueue.hpp"

namespace platform {

// A capture service over a scripted list of windows, or over a window server's windows (those
// with a number and bounds; a window counts as active while it is on screen) until a list is set. Screenshots are answered in order on the
// service's own serial queue with a picture of the configured size filled with one colour, or with the answer
// scripted for that window. Requests are recorded for tests. Thread-safe; the destructor lets the
// answers still under way be delivered.
class SimulatedScreenCapture final : public ScreenCapture {
 public:
  // What one window's screenshot answers instead of a picture.
  struct Answer {
    bool image = true;                      // deliver a picture
    std::optional<PlatformError> error;     // and/or this error
    bool operator==(const Answer&) const = default;
  };
  struct Request {
    ContentFilter filter;
    StreamConfiguration configuration;
    bool operator==(const Request&) const = default;
  };

  SimulatedScreenCapture() = default;
  explicit SimulatedScreenCapture(std::shared_ptr<WindowServer> windowServer) : windowServer_(std::move(windowServer)) {}
  ~SimulatedScreenCapture() override;

  std::optional<std::vector<ShareableWindow>> shareableWindows() override;
  ContentFilter singleWindowFilter(const ShareableWindow& window) override;
  void captureImage(const ContentFilter& filter, const StreamConfiguration& configuration, Completion completion) override;

  // ---- scripting
  void setWindows(std::vector<ShareableWindow> windows);
  // Without permission the content cannot be read and every screenshot fails with userDeclined.
  void setPermitted(bool permitted);
  // The filter's content rectangle and scale for a window (default: its frame's size at scale 2).
  void setFilterGeometry(std::uint32_t windowID, vidoduro::Rect contentRect, float pointPixelScale);
  void setAnswer(std::uint32_t windowID, Answer answer);
  std::vector<Request> requests() const;
  // Waits until every answer under way has been delivered.
  void drain();

 private:
  // Under mutex_: the windows that may be captured.
  std::vector<ShareableWindow> windowsLocked();

  mutable std::mutex mutex_;
  std::shared_ptr<WindowServer> windowServer_;
  std::optional<std::vector<ShareableWindow>> windows_;
  bool permitted_ = true;
  std::map<std::uint32_t, std::pair<vidoduro::Rect, float>> geometry_;
  std::map<std::uint32_t, Answer> answers_;
  std::vector<Request> requests_;
  std::shared_ptr<vidoduro::dispatch::SerialQueue> callbacks_ =
      vidoduro::dispatch::SerialQueue::make("Platform.ScreenCapture.callbacks");
};

}  // namespace platform
