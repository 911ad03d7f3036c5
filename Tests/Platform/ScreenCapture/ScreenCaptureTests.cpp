/*
 * Checks PNG encoding of RGBA images and the simulated screen capture. A capture goes from a
 * shareable window to a filter and then to captureImage, which answers through a callback on
 * another thread, so the tests wait on a promise before they look at the result. The windows come
 * from a list set by the test or, without one, from a simulated window server. A permission switch
 * turns off both listing and capturing.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "Platform/PlatformTestSupport.hpp"
#include "Platform/ScreenCapture/SimulatedScreenCapture.hpp"
#include "VidoDuro/Support/Png.hpp"

namespace {

using platform::Image;

// Decodes PNG bytes back to RGBA through the core's codec.
std::optional<Image> decode(const vidoduro::Bytes& png) {
  // The second limit needs the 64-bit operand, because shifting a 32-bit one by 32 places is
  // undefined.
  auto decoded = vidoduro::png::decodeRgba(png, 1u << 16, std::uint64_t{1} << 32);
  if (!decoded) return std::nullopt;
  return Image{decoded->width, decoded->height, std::move(decoded->rgba)};
}

TEST(PngEncoding, RoundTripsThePixels) {
  Image image{3, 2, {}};
  // 3 x 2 pixels with 4 channels make 24 bytes. They run from 0 to 230 in steps of 10, all
  // different, so swapped channels or rows would show.
  for (std::uint8_t i = 0; i < 24; ++i) image.rgba.push_back(static_cast<std::uint8_t>(i * 10));
  const auto png = platform::encodePng(image);
  ASSERT_TRUE(png);
  ASSERT_GE(png->size(), 8u);
  EXPECT_EQ((*png)[1], 'P');
  EXPECT_EQ(decode(*png), image);
}

TEST(PngEncoding, RefusesMalformedImages) {
  // A 2 x 2 image needs exactly 2 * 2 * 4 = 16 bytes, so 15 and 17 miss by one on either side. The
  // first case has the right amount of data for its size, none, and is refused for its zero width.
  const Image cases[] = {
      {0, 4, {}},
      {2, 2, vidoduro::Bytes(15)},
      {2, 2, vidoduro::Bytes(17)},
  };
  for (const auto& image : cases) {
    SCOPED_TRACE(std::to_string(image.width) + "x" + std::to_string(image.height));
    EXPECT_FALSE(platform::encodePng(image));
  }
}

TEST(SimulatedScreenCapture, AnswersOnAnotherThreadWithThePlatformsErrors) {
  platform::SimulatedScreenCapture capture;
  platform::ShareableWindow window{41, {{0, 0}, {300, 200}}, "Shopping", 501, true, true};
  capture.setWindows({window});
  const auto filter = capture.singleWindowFilter(window);
  EXPECT_EQ(filter.contentRect.size, (vidoduro::Size{300, 200}));
  EXPECT_EQ(filter.pointPixelScale, 2.0f);

  struct Case {
    const char* name;
    platform::ShareableWindow target;
    std::int64_t width;
    bool permitted;
    bool image;
    std::optional<std::int64_t> code;
  };
  platform::ShareableWindow gone = window;
  // Only the ID differs from the listed window, so the error for this case shows that the capture
  // looks its source up by ID.
  gone.windowID = 99;
  const Case cases[] = {
      {"captured", window, 60, true, true, std::nullopt},
      {"window gone", gone, 60, true, false, platform::capturecode::noCaptureSource},
      {"zero width", window, 0, true, false, platform::capturecode::invalidParameter},
      {"no permission", window, 60, false, false, platform::capturecode::userDeclined},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    capture.setPermitted(c.permitted);
    // A promise can be set only once, hence a new one for each case. The callback refers to it by
    // reference, so get() has to return before the iteration ends.
    std::promise<std::tuple<std::thread::id, std::optional<Image>, std::optional<platform::PlatformError>>> answer;
    platform::StreamConfiguration configuration{c.width, 40, true, false, true};
    capture.captureImage(capture.singleWindowFilter(c.target), configuration,
                         [&](std::optional<Image> image, std::optional<platform::PlatformError> error) {
                           answer.set_value({std::this_thread::get_id(), std::move(image), std::move(error)});
                         });
    auto [thread, image, error] = answer.get_future().get();
    EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_EQ(image.has_value(), c.image);
    if (image) {
      // The image takes its size from the configuration, 60 x 40, not from the 300 x 200 window.
      EXPECT_EQ(image->width, 60u);
      EXPECT_EQ(image->height, 40u);
    }
    EXPECT_EQ(error.has_value(), c.code.has_value());
    if (error && c.code) {
      EXPECT_EQ(error->domain, platform::screenCaptureErrorDomain);
      EXPECT_EQ(error->code, *c.code);
    }
  }
  capture.setPermitted(false);
  // Without permission there is no list at all, which differs from a list with no windows in it.
  EXPECT_FALSE(capture.shareableWindows());
}

TEST(SimulatedScreenCapture, OffersTheWindowServersWindowsUntilAListIsSet) {
  auto desk = platformtest::Desk::standard();
  ASSERT_TRUE(desk.sys.screenCapture);
  const auto windows = desk.sys.screenCapture->shareableWindows().value();
  const auto shopping = std::find_if(windows.begin(), windows.end(), [](const auto& w) { return w.windowID == 41; });
  ASSERT_NE(shopping, windows.end());
  EXPECT_EQ(*shopping, (platform::ShareableWindow{41, {{100, 80}, {800, 600}}, "Shopping", 501, true, true}));

  std::promise<bool> captured;
  desk.sys.screenCapture->captureImage(desk.sys.screenCapture->singleWindowFilter(*shopping), {10, 10, true, false, true},
                                       [&](std::optional<Image> image, std::optional<platform::PlatformError>) {
                                         captured.set_value(image.has_value());
                                       });
  EXPECT_TRUE(captured.get_future().get());

  platform::SimulatedScreenCapture scripted(desk.sys.windowServer);
  // An empty list counts as set: it replaces the window server's windows instead of falling back
  // to them.
  scripted.setWindows({});
  EXPECT_TRUE(scripted.shareableWindows().value().empty());
}

}  // namespace
