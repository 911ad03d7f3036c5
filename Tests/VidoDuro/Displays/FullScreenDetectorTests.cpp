/*
 * Pins down when a window list counts as covering a display full screen, and which process owns
 * the covering window. Most checks go through fullScreenOwner, which takes a display rectangle,
 * the windows and two sets of owner ids; isFullScreen and fullScreenDisplays are checked as views
 * of the same decision. A window qualifies by covering the display itself, or by starting lower
 * while a strip of the same owner fills the gap above it. The window helper and the two owner ids
 * are shared by the tests, which keep no state between them.
 */
#include <gtest/gtest.h>

#include <limits>

#include "VidoDuro/Displays/FullScreenDetector.hpp"

namespace vidoduro {
namespace {

// Global top-left points throughout.
const Rect display = Rect::make(0, 0, 1440, 900);
constexpr std::int32_t app = 500;
constexpr std::int32_t other = 600;

// The defaults describe an opaque layer-0 window of app, so a case spells out only what it varies.
// The parameter order differs from the field order of WindowInfo, so the initializer rearranges
// them.
WindowInfo window(Rect bounds, std::int32_t owner = app, std::int64_t layer = 0, double alpha = 1) {
  return WindowInfo{layer, bounds, alpha, owner};
}

TEST(FullScreenDetector, OwnerOfTheCoveringWindow) {
  const Rect lowered = Rect::make(0, 25, 1440, 875);  // top 25 points below the display's
  struct Case {
    const char* name;
    std::vector<WindowInfo> windows;
    // Empty when no window may count as covering the display.
    std::optional<std::int32_t> owner;
  };
  // Limits come in pairs, one row on each side. A strip may start 60 points below the display's
  // top but not 61, and be 160 tall but not 161. It must also reach the main window: a strip from
  // 1 to 51 leaves a gap above a main window starting at 60, so that pair fails.
  const Case cases[] = {
      {"exact cover", {window(display)}, app},
      {"transparent", {window(display, app, 0, 0)}, std::nullopt},
      {"alpha not a number",
       {window(display, app, 0, std::numeric_limits<double>::quiet_NaN())},
       std::nullopt},
      {"1.5 points off in x", {window(Rect::make(1.5, 0, 1440, 900))}, std::nullopt},
      {"0.8 points short", {window(Rect::make(0, 0, 1439.2, 900))}, app},
      {"0.9 points above the top", {window(Rect::make(0, -0.9, 1440, 900.9))}, app},
      {"1 point above the top", {window(Rect::make(0, -1, 1440, 901))}, std::nullopt},
      {"short of the bottom", {window(Rect::make(0, 0, 1440, 898))}, std::nullopt},
      {"lowered without strip", {window(lowered)}, std::nullopt},
      {"strip level with the top",
       {window(lowered), window(Rect::make(0, 0, 1440, 52))},
       std::nullopt},
      {"strip 1 point low", {window(lowered), window(Rect::make(0, 1, 1440, 52))}, app},
      {"strip listed first", {window(Rect::make(0, 1, 1440, 52)), window(lowered)}, app},
      {"strip 60 points low",
       {window(Rect::make(0, 80, 1440, 820)), window(Rect::make(0, 60, 1440, 40))},
       app},
      {"strip 61 points low",
       {window(Rect::make(0, 80, 1440, 820)), window(Rect::make(0, 61, 1440, 40))},
       std::nullopt},
      {"strip of another owner",
       {window(lowered), window(Rect::make(0, 1, 1440, 52), other)},
       std::nullopt},
      {"strip 160 tall",
       {window(Rect::make(0, 150, 1440, 750)), window(Rect::make(0, 1, 1440, 160))},
       app},
      {"strip 161 tall",
       {window(Rect::make(0, 150, 1440, 750)), window(Rect::make(0, 1, 1440, 161))},
       std::nullopt},
      {"main top below the strip",
       {window(Rect::make(0, 60, 1440, 840)), window(Rect::make(0, 1, 1440, 50))},
       std::nullopt},
      // The strip would hold this top (59 < 220.5 < 221), but the window starts more than 220
      // points low.
      {"main 220.5 low",
       {window(Rect::make(0, 220.5, 1440, 679.5)), window(Rect::make(0, 60, 1440, 160))},
       std::nullopt},
      {"main 220 low with a strip",
       {window(Rect::make(0, 220, 1440, 680)), window(Rect::make(0, 60, 1440, 160))},
       app},
      {"layer 3 of an application", {window(display, app, 3)}, app},
      {"layer 3 of another process", {window(display, other, 3)}, std::nullopt},
      {"layer 101 of an application", {window(display, app, 101)}, app},
      {"layer 102 of an application", {window(display, app, 102)}, std::nullopt},
      {"negative layer", {window(display, app, -20)}, std::nullopt},
      {"raised lowered window",
       {window(lowered, app, 3), window(Rect::make(0, 1, 1440, 52), app, 3)},
       std::nullopt},
      {"layer-0 main, raised strip",
       {window(lowered), window(Rect::make(0, 1, 1440, 52), app, 3)},
       std::nullopt},
      {"ignored owner", {window(display, 700)}, std::nullopt},
      {"first that covers wins", {window(display, other), window(display, app)}, other},
      {"skips one that does not", {window(display, other, 0, 0), window(display, app)}, app},
      {"empty list", {}, std::nullopt},
  };
  // The third argument lists the owners whose raised windows may count: layer 3 passes for app but
  // not for other. The fourth lists owners to skip even on layer 0, hence 700.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FullScreenDetector::fullScreenOwner(display, c.windows, {app}, {700}), c.owner);
    // isFullScreen must agree with fullScreenOwner on every row.
    EXPECT_EQ(FullScreenDetector::isFullScreen(display, c.windows, {app}, {700}),
              c.owner.has_value());
  }
}

// Both strips reach the main window's top at 100, so only their height decides. The main window is
// 200 tall: a strip of 99 is under half of it and passes, one of exactly 100 does not.
TEST(FullScreenDetector, StripLessThanHalfTheWindow) {
  const Rect shortDisplay = Rect::make(0, 0, 1440, 300);
  const WindowInfo main = window(Rect::make(0, 100, 1440, 200));
  EXPECT_EQ(FullScreenDetector::fullScreenOwner(shortDisplay,
                                                {main, window(Rect::make(0, 1, 1440, 99))}, {}, {}),
            app);
  EXPECT_EQ(FullScreenDetector::fullScreenOwner(
                shortDisplay, {main, window(Rect::make(0, 1, 1440, 100))}, {}, {}),
            std::nullopt);
}

// The optional last argument caps the layer of a raised window. Layer 50 passes under the default
// but not under a cap of 49.
TEST(FullScreenDetector, TheMenuLevelIsTheCallers) {
  const std::vector<WindowInfo> windows{window(display, app, 50)};
  EXPECT_EQ(FullScreenDetector::fullScreenOwner(display, windows, {app}, {}), app);
  EXPECT_EQ(FullScreenDetector::fullScreenOwner(display, windows, {app}, {}, 49), std::nullopt);
}

TEST(FullScreenDetector, DisplayOffTheOrigin) {
  // A second display right of the first and higher up; windows are in the same global space.
  const Rect second = Rect::make(1440, -200, 1920, 1080);
  // Offsets count from the display's own top of -200: the main window starts 30 points low and
  // ends at 880, the display's bottom edge. The strip starts 1 point low and runs to -159, past
  // the main window's top at -170.
  const std::vector<WindowInfo> windows{window(Rect::make(1440, -170, 1920, 1050)),
                                        window(Rect::make(1440, -199, 1920, 40))};
  EXPECT_EQ(FullScreenDetector::fullScreenOwner(second, windows, {}, {}), app);
  EXPECT_EQ(FullScreenDetector::fullScreenOwner(display, windows, {}, {}), std::nullopt);
}

TEST(FullScreenDetector, DisplaysOfAMap) {
  const std::map<std::string, Rect> displays{{"A", display},
                                             {"B", Rect::make(1440, 0, 1920, 1080)}};
  EXPECT_EQ(FullScreenDetector::fullScreenDisplays(
                displays, {window(Rect::make(1440, 0, 1920, 1080))}, {}, {}),
            std::set<std::string>{"B"});
  // Each display is judged on its own, so different owners can cover A and B at once. The
  // parentheses around the expected set keep the macro from splitting it at the comma.
  EXPECT_EQ(
      FullScreenDetector::fullScreenDisplays(
          displays, {window(display), window(Rect::make(1440, 0, 1920, 1080), other)}, {}, {}),
      (std::set<std::string>{"A", "B"}));
  // Here app is in the ignored set, so its exact cover of A does not count.
  EXPECT_EQ(FullScreenDetector::fullScreenDisplays(displays, {window(display)}, {}, {app}),
            std::set<std::string>{});
  EXPECT_TRUE(FullScreenDetector::fullScreenDisplays(displays, {}, {}, {}).empty());
  EXPECT_TRUE(FullScreenDetector::fullScreenDisplays({}, {window(display)}, {}, {}).empty());
}

// An infinite width would reach past the right edge, yet it must not count as cover. NaN is tried
// in the display as well as in a window.
TEST(FullScreenDetector, UnusableBoundsCoverNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(
      FullScreenDetector::fullScreenOwner(Rect::make(nan, 0, 1440, 900), {window(display)}, {}, {}),
      std::nullopt);
  EXPECT_EQ(
      FullScreenDetector::fullScreenOwner(display, {window(Rect::make(0, 0, inf, 900))}, {}, {}),
      std::nullopt);
  EXPECT_EQ(
      FullScreenDetector::fullScreenOwner(display, {window(Rect::make(0, nan, 1440, 900))}, {}, {}),
      std::nullopt);
}

TEST(WindowInfo, EqualityComparesTheArea) {
  // Negative sizes extend back from the origin, so both rectangles span 0 to 10 on each axis.
  EXPECT_EQ(window(Rect::make(0, 0, 10, 10)), window(Rect::make(10, 10, -10, -10)));
  EXPECT_NE(window(display), window(display, app, 0, 0.5));
  EXPECT_NE(window(display), window(display, other));
  EXPECT_NE(window(display), window(display, app, 1));
}

}  // namespace
}  // namespace vidoduro
