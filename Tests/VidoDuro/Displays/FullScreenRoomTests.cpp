/*
 * Checks when a display's docks ask for room beside a full-screen window, and which rectangle is
 * then left for that window. The first two tests turn behaviours and dock settings into yes-or-no
 * answers; the later ones turn a visible frame and the depths of the bars into rectangles. The
 * settings test edits one DockSettings object step by step, so each expectation depends on all
 * assignments above it and the steps cannot be reordered freely. The last test covers the same
 * clear area for popovers, where nothing is rounded.
 */
#include <gtest/gtest.h>

#include <limits>

#include "VidoDuro/Displays/FullScreenRoom.hpp"
#include "VidoDuro/Displays/PopoverGeometry.hpp"
#include "VidoDuro/Settings/DockSettings.hpp"

namespace vidoduro {
namespace {

using Behaviors = std::vector<FullScreenBehavior>;
using DockGeometry::Footprint;

// An empty behaviour or autohide makes the dock follow the global setting, and a filled one
// overrides it. The tests below switch between these two cases.
DockConfig dockOn(std::string display, std::optional<FullScreenBehavior> behavior = std::nullopt,
                  std::optional<bool> autohide = std::nullopt, bool enabled = true) {
  return DockConfig(Uuid::random(), std::move(display), DockEdge::bottom, DockAlignment::center,
                    enabled, false, std::nullopt, false, 48, behavior, autohide, std::nullopt,
                    RunningAppMonitorScope::allDisplays, false, std::nullopt, std::nullopt);
}

TEST(FullScreenRoom, MakesRoomWhenOneBehaviourAsksAndRoomCanBeMade) {
  const Behaviors mixed{FullScreenBehavior::hide, FullScreenBehavior::makeRoom};
  EXPECT_TRUE(FullScreenRoom::makesRoom(mixed, true));
  EXPECT_FALSE(FullScreenRoom::makesRoom(mixed, false));
  EXPECT_FALSE(
      FullScreenRoom::makesRoom({FullScreenBehavior::show, FullScreenBehavior::reveal}, true));
  EXPECT_FALSE(FullScreenRoom::makesRoom({}, true));
}

TEST(FullScreenRoom, WantsRoomOverTheDocksOfOneDisplay) {
  DockSettings settings;
  settings.fullScreenBehavior = FullScreenBehavior::makeRoom;
  settings.autohide = true;
  settings.docks = {dockOn("A")};
  EXPECT_FALSE(FullScreenRoom::wantsRoom("A", settings, true)) << "auto-hides by the global option";

  // The dock's own autohide of false wins over the global true set above, so the same global
  // settings now give room.
  settings.docks = {dockOn("A", FullScreenBehavior::makeRoom, false)};
  EXPECT_TRUE(FullScreenRoom::wantsRoom("A", settings, true));
  EXPECT_FALSE(FullScreenRoom::wantsRoom("A", settings, false));
  EXPECT_FALSE(FullScreenRoom::wantsRoom("B", settings, true)) << "no dock on that display";

  settings.autohide = false;
  settings.docks = {dockOn("A", FullScreenBehavior::makeRoom, true)};
  EXPECT_FALSE(FullScreenRoom::wantsRoom("A", settings, true)) << "auto-hides by its own choice";

  settings.docks = {dockOn("A", FullScreenBehavior::makeRoom, false, false)};
  EXPECT_FALSE(FullScreenRoom::wantsRoom("A", settings, true)) << "disabled";

  settings.docks = {dockOn("A", FullScreenBehavior::show), dockOn("A")};
  EXPECT_TRUE(FullScreenRoom::wantsRoom("A", settings, true))
      << "the second takes the global makeRoom";

  // Now the first dock says show by its own choice and the second inherits hide, so neither asks
  // for room.
  settings.fullScreenBehavior = FullScreenBehavior::hide;
  EXPECT_FALSE(FullScreenRoom::wantsRoom("A", settings, true));
  settings.docks.push_back(dockOn("B", FullScreenBehavior::makeRoom));
  EXPECT_FALSE(FullScreenRoom::wantsRoom("A", settings, true))
      << "another display's dock does not count";
  EXPECT_TRUE(FullScreenRoom::wantsRoom("B", settings, true));
}

TEST(FullScreenRoom, WindowFrameShrinksTheClearAreaToWholePoints) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    Rect visible;
    std::vector<Footprint> bars;
    std::optional<Rect> expected;
  };
  // Lower edges round up and upper edges round down, so the result never reaches outside the clear
  // area. In the first case x runs from 10.4 to 510.6, which becomes 11 to 510, or 499 wide. With
  // two bars the bottom edge is 25 + 70.5 = 95.5, rounded to 96, and the height is 900 - 96 = 804.
  // A y of 20.0000004 still counts as 20, while 20.000002 moves up to 21.
  const Case cases[] = {
      {"rounding noise",
       Rect::make(10.4, 20.0000004, 500.2, 300),
       {},
       Rect::make(11, 20, 499, 300)},
      {"noise above the tolerance",
       Rect::make(0, 20.000002, 100, 100),
       {},
       Rect::make(0, 21, 100, 99)},
      {"bars on two edges",
       Rect::make(0, 25, 1440, 875),
       {Footprint{DockEdge::bottom, 70.5}, Footprint{DockEdge::left, 64}},
       Rect::make(64, 96, 1376, 804)},
      {"half a point wide", Rect::make(0, 0, 0.5, 300), {}, std::nullopt},
      {"covered by a bar",
       Rect::make(0, 0, 300, 300),
       {Footprint{DockEdge::bottom, 300}},
       std::nullopt},
      {"less than a point across after rounding", Rect::make(0.2, 0, 1.5, 300), {}, std::nullopt},
      {"infinite frame", Rect::make(0, 0, inf, 300), {}, std::nullopt},
      {"frame not a number", Rect::make(std::nan(""), 0, 100, 300), {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FullScreenRoom::windowFrame(c.visible, c.bars), c.expected);
  }
}

TEST(FullScreenRoom, WindowServerRectFlipsAboutTheMainDisplay) {
  // The new y is the main display's height less the rectangle's top edge: 900 - (50 + 200) = 650.
  EXPECT_EQ(FullScreenRoom::windowServerRect(Rect::make(100, 50, 300, 200), 900),
            Rect::make(100, 650, 300, 200));
  // A display below the main one has negative AppKit y and lands below it in top-left points.
  EXPECT_EQ(FullScreenRoom::windowServerRect(Rect::make(0, -1080, 1920, 1080), 900),
            Rect::make(0, 900, 1920, 1080));
  // Negative sizes are normalised first: 400 - 300 and 250 - 200 give the origin (100, 50) of the
  // first case.
  EXPECT_EQ(FullScreenRoom::windowServerRect(Rect::make(400, 250, -300, -200), 900),
            Rect::make(100, 650, 300, 200));
}

TEST(PopoverGeometry, RegionIsTheUnroundedClearArea) {
  const Rect visible = Rect::make(0.5, 25, 1440, 875);  // AppKit screen space
  // The bottom rises to 25 + 70.25 = 95.25, and both bars together take 80.25 off the height of
  // 875. The fractions survive, unlike in windowFrame.
  EXPECT_EQ(PopoverGeometry::region(
                visible, {Footprint{DockEdge::bottom, 70.25}, Footprint{DockEdge::top, 10}}),
            Rect::make(0.5, 95.25, 1440, 794.75));
  EXPECT_EQ(PopoverGeometry::region(visible, {}), visible);
}

}  // namespace
}  // namespace vidoduro
