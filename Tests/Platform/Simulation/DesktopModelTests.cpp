/*
 * Checks how a JSON description of a desktop becomes a DesktopModel. A fixture is loaded whole,
 * then apps are found by process ID and windows and menu items by process ID and title; node()
 * turns the handles found into their attributes. Bad descriptions must raise a DecodingError whose
 * path leads to the value at fault.
 */
#include <gtest/gtest.h>

#include "Platform/Accessibility/Names.hpp"
#include "Platform/Simulation/DesktopModel.hpp"
#include "VidoDuro/Support/DecodingError.hpp"

using namespace platform;
using namespace platform::simulation;

namespace {
std::shared_ptr<vidoduro::dispatch::ManualClock> manualClock() { return std::make_shared<vidoduro::dispatch::ManualClock>(); }
}  // namespace

TEST(DesktopDescription, StandardFixtureLoadsAppsWindowsMenusAndDock) {
  // VD_FIXTURES_DIR must expand to a string literal, since it is joined to the rest of the path by
  // literal concatenation.
  const auto model = DesktopModel::fromFile(VD_FIXTURES_DIR "/desktops/standard.json", manualClock());
  const auto notes = model->app(501);
  ASSERT_TRUE(notes);
  EXPECT_EQ(notes->bundleIdentifier, "com.example.notes");
  EXPECT_EQ(notes->windows.size(), 5u);
  const auto shopping = model->window(501, "Shopping");
  ASSERT_TRUE(shopping);
  EXPECT_EQ(notes->mainWindow, *shopping);
  EXPECT_EQ(model->node(*shopping)->windowNumber, 41u);
  const auto item = model->menuItem(501, "New Note");
  ASSERT_TRUE(item);
  EXPECT_EQ(model->node(*item)->attributes.at("AXMenuItemCmdChar").template as<std::string>(), "N");
  // Window-menu entries know the window they bring forward.
  EXPECT_EQ(model->node(*model->menuItem(501, "Ideas"))->raisesWindow, *model->window(501, "Ideas"));
  const auto dock = model->dockItem("Notes");
  ASSERT_TRUE(dock);
  EXPECT_EQ(model->node(*dock)->attributes.at("AXStatusLabel").template as<std::string>(), "2");
  EXPECT_EQ(model->frontmost(), 501);
  EXPECT_EQ(model->app(504)->policy, ActivationPolicy::accessory);
}

TEST(DesktopDescription, BadDescriptionsNameTheOffendingValue) {
  struct Case {
    const char* json;
    const char* path;
  };
  // The path stops at the part at fault: a repeated pid is reported at the second app, apps[1],
  // and a flat frame at its first element. A menu item that raises an unknown window is rejected
  // with an empty path.
  const Case cases[] = {
      {R"({"apps": [{"pid": "x"}]})", "apps[0].pid"},
      {R"({"apps": [{"pid": 1, "activationPolicy": "sometimes"}]})", "apps[0].activationPolicy"},
      {R"({"apps": [{"pid": 1, "windows": [{"frame": [1, 2]}]}]})", "apps[0].windows[0].frame[0]"},
      {R"({"apps": [{"pid": 1}, {"pid": 1}]})", "apps[1]"},
      {R"({"apps": [{"pid": 1}], "frontmost": 2})", "frontmost"},
      {R"({"apps": [{"pid": 1, "menus": [{"title": "A", "items": [{"title": "B", "raises": "Nope"}]}]}]})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      // The line after this call runs only if the description is accepted. An exception of another
      // type is not caught here and fails the test through GoogleTest.
      DesktopModel::fromJson(c.json, manualClock());
      ADD_FAILURE() << "accepted";
    } catch (const vidoduro::DecodingError& error) {
      EXPECT_EQ(error.path(), c.path);
    }
  }
}

TEST(DesktopDescription, MissingFileIsAClearError) {
  EXPECT_THROW(DesktopModel::fromFile("/nonexistent/desktop.json", manualClock()), vidoduro::Error);
}
