/*
 * Runs WindowCapture in two ways: its helper functions against tables of cases, and captureImage
 * from end to end against a simulated screen capture service. In the end-to-end tests the service
 * is loaded with a window and its answer, the local capture() helper blocks until the completion
 * has run, and the test then looks at the result, the recorded request and the log lines. The
 * failure logger is installed through a free function and not per capture, so LoggerCapture has to
 * exist before the capture starts and puts the default back when the test ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>
#include <mutex>
#include <thread>

#include "Platform/PlatformTestSupport.hpp"
#include "Platform/ScreenCapture/SimulatedScreenCapture.hpp"
#include "QuaymateKit/WindowCapture.hpp"

namespace {

namespace wc = quaymatekit::WindowCapture;
using vidoduro::Rect;
using vidoduro::Size;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(WindowCapturePixelSize, FitsTheMaximumWithoutEnlarging) {
  struct Case {
    const char* name;
    Rect content;
    float scale;
    Rect frame;
    Size maximum;
    wc::PixelSize expected;
  };
  const Rect frame{{0, 0}, {640, 480}};
  // The rule behind the table: content size times scale, then one common factor that fits both
  // axes and is never above 1. 800x600 at scale 2 is 1600x1200; a 400x400 maximum needs the factor
  // 0.25, which gives 400x300. An infinite or NaN maximum leaves its axis unlimited. Rounding
  // comes last: 3x1 limited to 1.5 wide becomes 1.5x0.5 and then 2x1, and neither side drops below
  // 1.
  const Case cases[] = {
      {"shrunk to the maximum", {{0, 0}, {800, 600}}, 2, frame, {400, 400}, {400, 300}},
      {"never enlarged", {{0, 0}, {100, 50}}, 2, frame, {1000, 1000}, {200, 100}},
      {"empty content uses the frame", {{0, 0}, {0, 0}}, 1, frame, {inf, inf}, {640, 480}},
      {"negative content uses the frame", {{0, 0}, {-5, 100}}, 1, frame, {inf, inf}, {640, 480}},
      {"NaN content uses the frame", {{0, 0}, {nan, 100}}, 1, frame, {inf, inf}, {640, 480}},
      {"zero scale falls back to 2", {{0, 0}, {100, 50}}, 0, frame, {inf, inf}, {200, 100}},
      {"NaN scale falls back to 2", {{0, 0}, {100, 50}}, std::nanf(""), frame, {inf, inf}, {200, 100}},
      {"zero maximum gives 1 by 1", {{0, 0}, {800, 600}}, 2, frame, {0, 0}, {1, 1}},
      {"one unlimited axis", {{0, 0}, {800, 600}}, 1, frame, {inf, 300}, {400, 300}},
      {"NaN maximum is no limit", {{0, 0}, {800, 600}}, 1, frame, {nan, nan}, {800, 600}},
      {"tiny content is at least 1", {{0, 0}, {0.1, 0.1}}, 1, frame, {inf, inf}, {1, 1}},
      {"halves round away from zero", {{0, 0}, {3, 1}}, 1, frame, {1.5, inf}, {2, 1}},
      {"no usable size at all", {{0, 0}, {0, 0}}, 2, {{0, 0}, {nan, 0}}, {100, 100}, {1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wc::capturePixelSize(c.content, c.scale, c.frame, c.maximum), c.expected);
  }
}

TEST(WindowCaptureFullScreen, SpansADisplaysWidthDownToItsBottom) {
  // The second display starts 200 points above the first, so its top is -200 and its bottom 880. A
  // check that assumed displays start at y 0 would fail the "second display" case.
  const std::vector<Rect> displays{{{0, 0}, {1440, 900}}, {{1440, -200}, {1920, 1080}}};
  struct Case {
    const char* name;
    Rect frame;
    bool expected;
  };
  // The edges are held to different tolerances. The top may lie up to 220 points below the
  // display's top, but only a fraction of a point above it: -0.5 passes and -1 does not. The
  // bottom still has to be reached: 0.5 + 899.7 = 900.2 passes against 900, while 898 is short. A
  // width of 1439.5 passes and 1438 fails.
  const Case cases[] = {
      {"whole display", {{0, 0}, {1440, 900}}, true},
      {"top 200 below the display's top", {{0, 200}, {1440, 700}}, true},
      {"top 220 below", {{0, 220}, {1440, 680}}, true},
      {"top 221 below", {{0, 221}, {1440, 679}}, false},
      {"top just above the display", {{0, -0.5}, {1440, 900.5}}, true},
      {"top a point above the display", {{0, -1}, {1440, 901}}, false},
      {"narrower", {{0, 0}, {1438, 900}}, false},
      {"within tolerance", {{0.5, 0.5}, {1439.5, 899.7}}, true},
      {"short of the bottom", {{0, 0}, {1440, 898}}, false},
      {"second display", {{1440, -200}, {1920, 1080}}, true},
      {"empty frame", {{0, 0}, {0, 0}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wc::isFullScreenFrame(c.frame, displays), c.expected);
  }
  // Without displays there is nothing to span, so even a frame that fills the first display above
  // is not full screen.
  EXPECT_FALSE(wc::isFullScreenFrame({{0, 0}, {1440, 900}}, {}));
}

TEST(WindowCaptureState, LocationAndLogLine) {
  struct Case {
    bool onScreen, fullScreen;
    std::optional<bool> minimized;
    const char* location;
  };
  // The rows fix the order of the checks. On screen wins over minimized; off screen, minimized
  // wins over full screen. An unknown minimized state is treated like false, so it leads to one of
  // the "other-space" names.
  const Case cases[] = {
      {true, true, true, "fullscreen-on-screen"}, {true, false, std::nullopt, "on-screen"},
      {false, false, true, "minimized"},          {false, true, true, "minimized"},
      {false, true, false, "fullscreen-other-space"}, {false, true, std::nullopt, "fullscreen-other-space"},
      {false, false, false, "other-space"},       {false, false, std::nullopt, "other-space"},
  };
  for (const auto& c : cases) {
    wc::WindowState state;
    state.onScreen = c.onScreen;
    state.fullScreen = c.fullScreen;
    state.minimized = c.minimized;
    EXPECT_EQ(state.location(), c.location);
  }

  // The initializers are positional: onScreen, active, fullScreen, minimized, contentRectEmpty,
  // scaleZero, then the target width and height. Reordering the fields of WindowState would
  // silently swap flags here, and the expected line below would show it.
  wc::WindowState state{false, true, false, std::nullopt, true, false, 400, 300};
  EXPECT_EQ(wc::failureLogLine("SCStreamError#-3801", state),
            "captureImage failed: kind=SCStreamError#-3801 state=other-space onScreen=false active=true "
            "fullScreen=false minimized=unknown contentRectEmpty=true scaleZero=false target=400x300");

  // The kind is the error's domain and code joined by "#". The screen capture domain is shortened
  // to SCStreamError, another domain is kept as it is, and an empty one becomes "error". No error
  // at all means that the capture gave no image either, hence "nil-image".
  EXPECT_EQ(wc::errorKind(std::nullopt), "nil-image");
  EXPECT_EQ(wc::errorKind(platform::PlatformError{std::string(platform::screenCaptureErrorDomain), -3815}),
            "SCStreamError#-3815");
  EXPECT_EQ(wc::errorKind(platform::PlatformError{"NSCocoaErrorDomain", 4}), "NSCocoaErrorDomain#4");
  EXPECT_EQ(wc::errorKind(platform::PlatformError{"", -1}), "error#-1");
}

// Catches the failure lines for one test and restores the default logger after it.
struct LoggerCapture {
  // Guards lines, because the logger may be called on the capture thread while the test's own
  // thread reads.
  std::mutex mutex;
  std::vector<std::string> lines;
  LoggerCapture() {
    // The logger keeps a pointer to this object, so it must be taken out again before the object
    // goes away. The tests declare the LoggerCapture first, which makes it the last local to be
    // destroyed, after the service.
    wc::setFailureLogger([this](const std::string& line) {
      std::lock_guard lock(mutex);
      lines.push_back(line);
    });
  }
  ~LoggerCapture() { wc::setFailureLogger({}); }
  std::vector<std::string> taken() {
    std::lock_guard lock(mutex);
    // Returns a copy made under the lock, so the caller can go through it without holding the
    // mutex.
    return lines;
  }
};

struct Captured {
  std::thread::id thread;
  std::optional<platform::Image> image;
  std::optional<platform::PlatformError> error;
};

// Turns the asynchronous captureImage into a blocking call. The completion has to run exactly
// once: without it get() would wait forever, and a second set_value would throw. The lambda can
// refer to the local promise because this function does not return before the answer is there.
Captured capture(platform::SimulatedScreenCapture& service, platform::WindowServer& server,
                 const platform::ShareableWindow& window, Size maximum, std::optional<bool> minimized) {
  std::promise<Captured> answer;
  wc::captureImage(service, server, window, maximum, minimized,
                   [&](std::optional<platform::Image> image, std::optional<platform::PlatformError> error) {
                     // The thread id is taken inside the completion, so it names the thread that
                     // delivered the answer and not the one that asked.
                     answer.set_value({std::this_thread::get_id(), std::move(image), std::move(error)});
                   });
  return answer.get_future().get();
}

TEST(WindowCaptureCapture, ConfiguresTheScreenshotAndHandsItOnFromTheCaptureThread) {
  LoggerCapture logged;
  auto desk = platformtest::Desk::standard();
  platform::SimulatedScreenCapture service;
  const platform::ShareableWindow window{41, {{100, 80}, {800, 600}}, "Shopping", 501, true, true};
  service.setWindows({window});
  // 800x600 at scale 2 is 1600x1200 pixels; the 400x400 maximum brings it down to the 400x300
  // expected of both the request and the image.
  service.setFilterGeometry(41, {{0, 0}, {800, 600}}, 2);

  const auto result = capture(service, *desk.sys.windowServer, window, {400, 400}, std::nullopt);
  EXPECT_NE(result.thread, std::this_thread::get_id());
  ASSERT_TRUE(result.image);
  EXPECT_EQ(result.image->width, 400u);
  EXPECT_EQ(result.image->height, 300u);
  EXPECT_FALSE(result.error);
  ASSERT_EQ(service.requests().size(), 1u);
  EXPECT_EQ(service.requests()[0].configuration, (platform::StreamConfiguration{400, 300, true, false, true}));
  EXPECT_TRUE(logged.taken().empty());
}

TEST(WindowCaptureCapture, FailedCaptureWritesItsLineThroughTheFailureLogger) {
  LoggerCapture logged;
  auto desk = platformtest::Desk::standard();  // displays 1440x900 at 0,0 and 1920x1080 beside it
  platform::SimulatedScreenCapture service;
  // The frame runs from 200 to 900 over the full width of the first display, so it counts as full
  // screen. With both flags false and minimized false, the state becomes "fullscreen-other-space".
  const platform::ShareableWindow window{51, {{0, 200}, {1440, 700}}, "Documents", 502, false, false};
  service.setWindows({window});
  // Empty content and a zero scale trigger both fallbacks: the window's frame at scale 2 is
  // 2880x1400, and fitting 500 wide gives 1400 * 500 / 2880 = 243.06, so 500x243. The log line
  // still reports the raw values as contentRectEmpty and scaleZero.
  service.setFilterGeometry(51, {{0, 0}, {0, 0}}, 0);
  const platform::PlatformError declined{std::string(platform::screenCaptureErrorDomain), platform::capturecode::userDeclined};
  service.setAnswer(51, {false, declined});

  const auto result = capture(service, *desk.sys.windowServer, window, {500, 500}, false);
  EXPECT_FALSE(result.image);
  EXPECT_EQ(result.error, declined);
  EXPECT_EQ(logged.taken(), std::vector<std::string>{
                                "captureImage failed: kind=SCStreamError#-3801 state=fullscreen-other-space "
                                "onScreen=false active=false fullScreen=true minimized=false contentRectEmpty=true "
                                "scaleZero=true target=500x243"});

  // No image and no error: "nil-image". An image with an error: nothing is logged, both pass.
  service.setAnswer(51, {false, std::nullopt});
  EXPECT_FALSE(capture(service, *desk.sys.windowServer, window, {500, 500}, true).image);
  service.setAnswer(51, {true, platform::PlatformError{"Other", 7}});
  const auto both = capture(service, *desk.sys.windowServer, window, {500, 500}, true);
  EXPECT_TRUE(both.image);
  EXPECT_EQ(both.error, (platform::PlatformError{"Other", 7}));
  const auto lines = logged.taken();
  // Three captures but two lines: the declined one and the one without image or error. The capture
  // that had an image logged nothing, although it carried an error.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].substr(0, 59), "captureImage failed: kind=nil-image state=minimized onScree");
}

TEST(WindowCaptureCapture, MissingDisplayListMakesTheFullScreenFlagFalse) {
  LoggerCapture logged;
  auto desk = platformtest::Desk::fromJson(R"({"displays": []})");
  platform::SimulatedScreenCapture service;
  // This frame would fill a 1440x900 display at the origin, so the false flag below can only come
  // from the empty display list.
  const platform::ShareableWindow window{7, {{0, 0}, {1440, 900}}, std::nullopt, 1, true, false};
  service.setAnswer(7, {false, std::nullopt});
  service.setWindows({window});
  capture(service, *desk.sys.windowServer, window, {100, 100}, std::nullopt);
  // The log is read as soon as capture() returns, so the failure line has to be written before the
  // completion is called.
  ASSERT_EQ(logged.taken().size(), 1u);
  EXPECT_NE(logged.taken()[0].find("state=on-screen "), std::string::npos);
  EXPECT_NE(logged.taken()[0].find("fullScreen=false"), std::string::npos);
}

}  // namespace
