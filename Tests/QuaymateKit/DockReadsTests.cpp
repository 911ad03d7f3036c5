/*
 * Runs the Dock readers against simulated desktops described in JSON. DockBadges turns the Dock's
 * application items into a map from path to badge label, and DockExpose finds the item for a path
 * and performs an action on it. Both have to match paths that differ in spelling or pass through
 * links, and both have to end in bounded time when the Dock is slow or hung, which is measured on
 * the desk's simulated clock.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/PlatformTestSupport.hpp"
#include "QuaymateKit/DockBadges.hpp"
#include "QuaymateKit/DockExpose.hpp"

using namespace quaymatekit;
using platformtest::Desk;
namespace fs = std::filesystem;

namespace {

// A folder with a real bundle and a symbolic link to it, removed at the end.
struct Bundles {
  // The process id keeps test processes that run at the same time out of each other's folder.
  fs::path root = fs::temp_directory_path() / ("dock-reads-" + std::to_string(::getpid()));
  std::string real, link;
  Bundles() {
    fs::create_directories(root / "Real.app");
    fs::create_directory_symlink(root / "Real.app", root / "Link.app");
    real = (root / "Real.app").string();
    link = (root / "Link.app").string();
  }
  ~Bundles() {
    // The error_code overload reports file system errors there instead of throwing them out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

// Extra is spliced in ahead of dockItems, so when it is not empty it must be whole JSON members
// ending in a comma, such as "hung": true followed by a comma.
std::string dockJson(const std::string& items, const std::string& extra = "") {
  return R"({"apps": [{"pid": 400, "name": "Dock", "bundleIdentifier": "com.apple.dock", )" + extra + R"("dockItems": [)" + items +
         "]}]}";
}

}  // namespace

TEST(DockBadges, LabelsOfApplicationItemsByPath) {
  auto desk = Desk::standard();
  const auto badges = DockBadges::read(desk.sys);
  ASSERT_TRUE(badges);
  // Mail's empty label and the Downloads folder's label give nothing.
  EXPECT_EQ(*badges, (std::map<std::string, std::string>{{"/Applications/Notes.app", "2"}}));
}

TEST(DockBadges, LinkedAppIsFoundUnderBothPathsAndLaterItemsWin) {
  Bundles bundles;
  auto desk = Desk::fromJson(dockJson(R"({"title": "Real", "path": ")" + bundles.real + R"(", "badge": "1"},
      {"title": "Link", "path": ")" + bundles.link + R"(/", "badge": "7"})"));
  const auto badges = DockBadges::read(desk.sys);
  ASSERT_TRUE(badges);
  // Each item counts under its own path, without the trailing slash, and under its resolved one.
  // The first item sets the real path to 1; the second sets the link to 7 and then replaces the 1.
  EXPECT_EQ(badges->size(), 2u);
  EXPECT_EQ(badges->at(bundles.link), "7");
  EXPECT_EQ(badges->at(bundles.real), "7");  // the later item resolves to the same bundle
}

TEST(DockBadges, CanonicallyEquivalentPathsAreOneKey) {
  // Neither path exists, so each is its own resolved form.
  auto desk = Desk::fromJson(dockJson(R"({"title": "One", "path": "/Applications/Caf\u00E9.app", "badge": "1"},
      {"title": "Two", "path": "/Applications/Cafe\u0301.app", "badge": "2"})"));
  const auto badges = DockBadges::read(desk.sys);
  ASSERT_TRUE(badges);
  // The first path has a single accented character and the second a plain e followed by a
  // combining accent. Their bytes differ, so without normalization the map would hold two keys;
  // the composed form is the one kept, with the later badge.
  EXPECT_EQ(*badges, (std::map<std::string, std::string>{{"/Applications/Caf\u00E9.app", "2"}}));
}

TEST(DockBadges, AbsentWithoutADockOrItsTree) {
  auto noDock = Desk::fromJson(R"({"apps": [{"pid": 1}]})");
  EXPECT_FALSE(DockBadges::read(noDock.sys));
  auto noTree = Desk::fromJson(R"({"apps": [{"pid": 400, "bundleIdentifier": "com.apple.dock"}]})");
  EXPECT_FALSE(DockBadges::read(noTree.sys));
  auto empty = Desk::fromJson(dockJson(""));
  // An empty item list is a successful read with an empty map, unlike the two failures above.
  ASSERT_TRUE(DockBadges::read(empty.sys));
  EXPECT_TRUE(DockBadges::read(empty.sys)->empty());
}

TEST(DockExpose, ShowsAllWindowsOfTheItemAlsoThroughALink) {
  Bundles bundles;
  // The folder item comes first and has the same path, so a search by path alone would act on it.
  // The recorded action must name Real instead.
  auto desk = Desk::fromJson(dockJson(R"({"title": "Folder", "kind": "folder", "path": ")" + bundles.real + R"("},
      {"title": "Real", "path": ")" + bundles.real + R"("})"));
  EXPECT_TRUE(DockExpose::showAllWindows(desk.sys, bundles.link));
  EXPECT_EQ(desk.model->actions().back(), (platform::simulation::ActionRecord{400, "AXShowExpose", "Real"}));
  const auto before = desk.model->actions().size();
  EXPECT_FALSE(DockExpose::showAllWindows(desk.sys, "/Applications/Absent.app"));
  EXPECT_EQ(desk.model->actions().size(), before);
}

TEST(DockExpose, LooksAtTheFirstHundredItemsWithinHalfASecond) {
  std::string items;
  // A0 to A99 fill the first hundred places, which makes Last item 101, just past the limit.
  for (int i = 0; i < 100; ++i) items += R"({"title": "A)" + std::to_string(i) + R"(", "path": "/Applications/A)" + std::to_string(i) + R"(.app"},)";
  items += R"({"title": "Last", "path": "/Applications/Last.app"})";
  auto desk = Desk::fromJson(dockJson(items, R"("latency": 0.0001, )"));
  EXPECT_TRUE(DockExpose::showAllWindows(desk.sys, "/Applications/A99.app"));
  EXPECT_FALSE(DockExpose::showAllWindows(desk.sys, "/Applications/Last.app"));

  // At 0.02 s per item, half a second covers about 25 items, while reaching A60 would take about
  // 1.2 s.
  auto slow = Desk::fromJson(dockJson(items, R"("latency": 0.01, )"));
  const double start = slow.clock->now();
  EXPECT_FALSE(DockExpose::showAllWindows(slow.sys, "/Applications/A60.app"));  // 0.02 s per item
  EXPECT_LE(slow.clock->now() - start, DockExpose::timeLimit + 1e-6);
  EXPECT_TRUE(slow.model->actions().empty());
}

TEST(DockReads, AHungDockCostsTheirTimeouts) {
  auto desk = Desk::fromJson(dockJson(R"({"title": "Notes", "path": "/Applications/Notes.app", "badge": "1"})", R"("hung": true, )"));
  // Showing all windows gives up after its first call of 0.25 s.
  double start = desk.clock->now();
  EXPECT_FALSE(DockExpose::showAllWindows(desk.sys, "/Applications/Notes.app"));
  EXPECT_NEAR(desk.clock->now() - start, DockExpose::perCall, 1e-6);
  // The badge read sets no timeout of its own: the system-wide one bounds each call.
  ASSERT_EQ(desk.ax().setMessagingTimeout(desk.ax().systemWide(), 1.0f), platform::ax::code::success);
  // Measured afresh, since the failed call above has already moved the clock on.
  start = desk.clock->now();
  EXPECT_FALSE(DockBadges::read(desk.sys));
  // A total of one second means that the read gave up after its first timed-out call.
  EXPECT_NEAR(desk.clock->now() - start, 1.0, 1e-6);
}
