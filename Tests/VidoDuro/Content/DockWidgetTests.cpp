#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "VidoDuro/Content/DockWidget.hpp"

namespace vidoduro {
namespace {

TEST(DockWidgetNames, AreExactAndMenuGroupsHoldEachWidgetOnce) {
  EXPECT_EQ(fromName<DockWidget>("bluetoothBattery"), DockWidget::bluetoothBattery);
  EXPECT_FALSE(fromName<DockWidget>("Clock"));
  EXPECT_FALSE(fromName<DockWidget>("radar"));
  std::map<DockWidget, int> seen;
  for (const auto group : DockWidgetMenu::menuGroups) {
    for (const DockWidget w : group) ++seen[w];
  }
  for (const DockWidget w : allCases<DockWidget>()) {
    SCOPED_TRACE(caseName(w));
    EXPECT_EQ(seen[w], 1);
  }
  EXPECT_EQ(DockWidgetMenu::menuGroups[2][1], DockWidget::claude);
}

TEST(DockWidgetNames, MenuGroupsInMenuOrder) {
  std::vector<std::string> groups;
  for (const auto group : DockWidgetMenu::menuGroups) {
    std::string text;
    for (const DockWidget w : group) text += (text.empty() ? "" : ",") + std::string(caseName(w));
    groups.push_back(text);
  }
  EXPECT_EQ(groups, (std::vector<std::string>{"clock,date,calendar,timer", "battery,bluetoothBattery,cpu,gpu,memory",
                                              "codex,claude", "weather,ipAddress", "shelf"}));
  std::string inPlace;
  for (const DockWidget w : allCases<DockWidget>()) {
    if (updatesInPlace(w)) inPlace += (inPlace.empty() ? "" : ",") + std::string(caseName(w));
  }
  EXPECT_EQ(inPlace, "cpu,memory,codex,claude,bluetoothBattery,gpu,timer,ipAddress");
}

TEST(DockWidgetProperties, MarkTheirWidgets) {
  int aiUsage = 0, load = 0, inPlace = 0;
  for (const DockWidget w : allCases<DockWidget>()) {
    aiUsage += showsAIUsage(w);
    load += showsSystemLoad(w);
    inPlace += updatesInPlace(w);
  }
  EXPECT_EQ(aiUsage, 2);
  EXPECT_TRUE(showsAIUsage(DockWidget::codex) && showsAIUsage(DockWidget::claude));
  EXPECT_EQ(load, 2);
  EXPECT_TRUE(showsSystemLoad(DockWidget::cpu) && showsSystemLoad(DockWidget::memory));
  EXPECT_EQ(inPlace, 8);
  EXPECT_FALSE(updatesInPlace(DockWidget::clock));
  EXPECT_TRUE(updatesInPlace(DockWidget::ipAddress));
}

}  // namespace
}  // namespace vidoduro
