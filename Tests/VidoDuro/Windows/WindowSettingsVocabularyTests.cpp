/*
 * Checks that four window settings keep their exact words, and when a dock asks for the window
 * view. The first test compares the name table of each enum, then looks cases up by name and
 * passes them through JSON in both directions. The second sets three optional fields on a fresh
 * dock and reads the combined answer from wantsWindowView.
 */
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "VidoDuro/Content/DockConfig.hpp"
#include "VidoDuro/Windows/ActiveAppClickAction.hpp"
#include "VidoDuro/Windows/DockViewMode.hpp"
#include "VidoDuro/Windows/IconScrollAction.hpp"
#include "VidoDuro/Windows/WindowViewGrouping.hpp"

namespace vidoduro {
namespace {

TEST(WindowSettingsVocabulary, CasesAndTexts) {
  // Whole arrays are compared, so adding, renaming or reordering a case fails here.
  EXPECT_EQ(CaseNames<DockViewMode>::names, (std::array<std::string_view, 2>{"dock", "windows"}));
  EXPECT_EQ(CaseNames<WindowViewGrouping>::names, (std::array<std::string_view, 2>{"none", "app"}));
  EXPECT_EQ(CaseNames<ActiveAppClickAction>::names,
            (std::array<std::string_view, 4>{"activate", "hide", "minimize", "cycleWindows"}));
  EXPECT_EQ(CaseNames<IconScrollAction>::names,
            (std::array<std::string_view, 3>{"none", "cycleWindows", "showHide"}));
  // Lookup is case-sensitive: the capital W makes this an unknown name, and the answer is empty.
  EXPECT_EQ(fromName<DockViewMode>("Windows"), std::nullopt);
  // Two enums share the word "cycleWindows"; the template argument decides which case comes back.
  EXPECT_EQ(fromName<ActiveAppClickAction>("cycleWindows"), ActiveAppClickAction::cycleWindows);
  EXPECT_EQ(fromName<IconScrollAction>("cycleWindows"), IconScrollAction::cycleWindows);
  EXPECT_EQ(json::encodeToString(IconScrollAction::showHide), "\"showHide\"");
  EXPECT_EQ(json::decode<ActiveAppClickAction>("\"minimize\""), ActiveAppClickAction::minimize);
  // Decoding throws on an unknown name, where fromName returns an empty optional.
  EXPECT_THROW(json::decode<WindowViewGrouping>("\"App\""), DecodingError);
}

TEST(WindowSettingsVocabulary, WantsWindowView) {
  struct Case {
    std::optional<DockViewMode> viewMode;
    std::optional<bool> actionPad;
    std::optional<bool> mirrors;
    bool wants;
  };
  // Window mode alone is enough, but a true actionPad or mirrors overrules it. Absent and false
  // count alike, as the first two rows show.
  const Case cases[] = {
      {DockViewMode::windows, std::nullopt, std::nullopt, true},
      {DockViewMode::windows, false, false, true},
      {std::nullopt, std::nullopt, std::nullopt, false},
      {DockViewMode::dock, std::nullopt, std::nullopt, false},
      {DockViewMode::windows, true, std::nullopt, false},
      {DockViewMode::windows, std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    DockConfig dock(Uuid::random(), "D", DockEdge::bottom, DockAlignment::center, true, false,
                    std::nullopt, false, 52, std::nullopt, std::nullopt, std::nullopt,
                    RunningAppMonitorScope::allDisplays, false, std::nullopt, std::nullopt);
    dock.viewMode = c.viewMode;
    dock.actionPad = c.actionPad;
    dock.mirrorsSystemDock = c.mirrors;
    EXPECT_EQ(dock.wantsWindowView(), c.wants);
  }
}

}  // namespace
}  // namespace vidoduro
