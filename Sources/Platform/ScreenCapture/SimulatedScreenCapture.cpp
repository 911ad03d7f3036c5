/*
 * Simulates the screen capture service: windows come from a scripted list or else from the
 * simulated window server, and pictures are plain fills made on the spot. A capture is recorded,
 * decided and drawn under the mutex, then its completion is posted to the callback queue, so
 * results arrive apart from the call. `drain` waits until the completions posted before it have
 * run.
 */
#include "Platform/ScreenCapture/SimulatedScreenCapture.hpp"

#include <algorithm>
#include <future>

namespace platform {

SimulatedScreenCapture::~SimulatedScreenCapture() = default;

// The caller must hold `mutex_`. A scripted list wins over the window server even when it is
// empty; with neither, there are no windows.
std::vector<ShareableWindow> SimulatedScreenCapture::windowsLocked() {
  if (windows_ || !windowServer_) return windows_.value_or(std::vector<ShareableWindow>{});
  std::vector<ShareableWindow> out;
  for (const auto& entry : windowServer_->windowList({}).value_or(std::vector<WindowListEntry>{})) {
    // Entries without a number or bounds are skipped, and the on-screen flag also serves as the
    // active flag.
    if (!entry.number || !entry.bounds) continue;
    out.push_back(ShareableWindow{*entry.number, *entry.bounds, entry.name, entry.ownerPid, entry.onScreen, entry.onScreen});
  }
  return out;
}

std::optional<std::vector<ShareableWindow>> SimulatedScreenCapture::shareableWindows() {
  std::lock_guard lock(mutex_);
  if (!permitted_) return std::nullopt;
  return windowsLocked();
}

ContentFilter SimulatedScreenCapture::singleWindowFilter(const ShareableWindow& window) {
  std::lock_guard lock(mutex_);
  // Without scripted geometry the content starts at the origin with the frame's size, at two
  // pixels per point: a 300 x 200 window stands for 600 x 400 pixels.
  ContentFilter filter{window, vidoduro::Rect{{0, 0}, window.frame.size}, 2.0f};
  if (auto it = geometry_.find(window.windowID); it != geometry_.end()) {
    filter.contentRect = it->second.first;
    filter.pointPixelScale = it->second.second;
  }
  return filter;
}

void SimulatedScreenCapture::captureImage(const ContentFilter& filter, const StreamConfiguration& configuration,
                                          Completion completion) {
  std::lock_guard lock(mutex_);
  // Recorded before any check, so refused captures show up in `requests` too.
  requests_.push_back({filter, configuration});
  Answer answer;
  const auto windows = windowsLocked();
  const bool known = std::any_of(windows.begin(), windows.end(),
                                 [&](const ShareableWindow& w) { return w.windowID == filter.window.windowID; });
  // The first failing check decides the error: permission, then the window, then the size. A
  // scripted answer counts only once all three pass; without one, the default `Answer` stands.
  if (!permitted_) {
    answer = Answer{false, PlatformError{std::string(screenCaptureErrorDomain), capturecode::userDeclined}};
  } else if (!known) {
    answer = Answer{false, PlatformError{std::string(screenCaptureErrorDomain), capturecode::noCaptureSource}};
  } else if (configuration.width <= 0 || configuration.height <= 0 || configuration.width > 16384 ||
             configuration.height > 16384) {
    answer = Answer{false, PlatformError{std::string(screenCaptureErrorDomain), capturecode::invalidParameter}};
  } else if (auto it = answers_.find(filter.window.windowID); it != answers_.end()) {
    answer = it->second;
  }
  std::optional<Image> image;
  if (answer.image) {
    Image picture;
    picture.width = static_cast<std::uint32_t>(configuration.width);
    picture.height = static_cast<std::uint32_t>(configuration.height);
    // Four bytes per pixel; the largest accepted size, 16384 x 16384, takes 1 GiB.
    picture.rgba.resize(std::size_t{picture.width} * picture.height * 4);
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
      // Red carries the low byte of the window's number, so tests can tell pictures apart: window
      // 258 gives 2.
      picture.rgba[i] = static_cast<std::uint8_t>(filter.window.windowID);
      picture.rgba[i + 1] = 0x80;
      picture.rgba[i + 2] = 0x40;
      picture.rgba[i + 3] = 0xFF;
    }
    image = std::move(picture);
  }
  // Posted while the mutex is held, so completions queue in the order of the recorded requests.
  callbacks_->post([completion = std::move(completion), image = std::move(image), error = answer.error]() mutable {
    completion(std::move(image), std::move(error));
  });
}

void SimulatedScreenCapture::setWindows(std::vector<ShareableWindow> windows) {
  std::lock_guard lock(mutex_);
  windows_ = std::move(windows);
}

void SimulatedScreenCapture::setPermitted(bool permitted) {
  std::lock_guard lock(mutex_);
  permitted_ = permitted;
}

void SimulatedScreenCapture::setFilterGeometry(std::uint32_t windowID, vidoduro::Rect contentRect, float pointPixelScale) {
  std::lock_guard lock(mutex_);
  geometry_[windowID] = {contentRect, pointPixelScale};
}

void SimulatedScreenCapture::setAnswer(std::uint32_t windowID, Answer answer) {
  std::lock_guard lock(mutex_);
  answers_[windowID] = std::move(answer);
}

std::vector<SimulatedScreenCapture::Request> SimulatedScreenCapture::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void SimulatedScreenCapture::drain() {
  // Waiting on the queue's own thread would never end, as the marker posted below could not run.
  if (callbacks_->isCurrent()) return;  // from a completion: everything before it has run
  std::promise<void> reached;
  callbacks_->post([&reached] { reached.set_value(); });
  reached.get_future().wait();
}

}  // namespace platform
