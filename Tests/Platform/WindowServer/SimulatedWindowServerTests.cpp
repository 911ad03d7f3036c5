/*
 * Checks the simulated window server against the standard desk: its window list, its stacking
 * order and its displays. Changes are made through the accessibility side and must show up in the
 * next list the server gives, so both work on one desktop state.
 */
#include <gtest/gtest.h>

#include "Platform/PlatformTestSupport.hpp"

using namespace platform;
using platformtest::Desk;

TEST(SimulatedWindowServer, ListsWindowsFrontToBackWithTheirOptions) {
  auto desk = Desk::standard();
  auto& server = *desk.sys.windowServer;
  const auto all = server.windowList({});
  ASSERT_TRUE(all);
  ASSERT_FALSE(all->empty());
  EXPECT_EQ(all->front().number, 41u);
  EXPECT_EQ(all->front().ownerPid, 501);
  EXPECT_EQ(all->front().name, "Shopping");
  EXPECT_EQ(all->front().layer, 0);
  EXPECT_EQ(all->front().bounds, vidoduro::Rect::make(100, 80, 800, 600));

  // Minimised windows are off screen; desktop elements sit below layer 0.
  desk.ax().setAttribute(desk.window(501, "Ideas"), "AXMinimized", ax::Value(true));
  // Two windows drop out: 42, minimised just above, and the desktop element 1. That is why the
  // size below is two less.
  const auto onScreen = server.windowList({true, true});
  ASSERT_TRUE(onScreen);
  for (const auto& entry : *onScreen) {
    EXPECT_NE(entry.number, 42u);
    EXPECT_NE(entry.number, 1u);
  }
  EXPECT_EQ(onScreen->size(), all->size() - 2);

  // Raising changes the stacking order.
  desk.ax().performAction(desk.window(501, "Save changes?"), "AXRaise");
  // Window 45 now leads the list that 41 led at the start.
  EXPECT_EQ(server.windowList({})->front().number, 45u);
}

TEST(SimulatedWindowServer, DisplaysContainingAPoint) {
  auto desk = Desk::standard();
  auto& server = *desk.sys.windowServer;
  struct Case {
    vidoduro::Point point;
    std::vector<std::uint32_t> expected;
  };
  // Right edges are exclusive: x = 1439.5 is on display 1, while 1440 already belongs to display
  // 2. That one ends at 1440 + 1920 = 3360, which is on no display.
  const Case cases[] = {
      {{0, 0}, {1}}, {{1439.5, 899}, {1}}, {{1440, 0}, {2}}, {{3359, 1079}, {2}}, {{3360, 10}, {}}, {{-1, 10}, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
    EXPECT_EQ(server.displaysContaining(c.point, 1), c.expected);
  }
  EXPECT_EQ(server.mainDisplay(), 1u);
  EXPECT_EQ(server.displayBounds(2), vidoduro::Rect::make(1440, 0, 1920, 1080));
  EXPECT_FALSE(server.displayBounds(9));
}
