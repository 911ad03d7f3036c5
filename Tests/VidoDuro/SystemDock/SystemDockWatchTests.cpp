#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "VidoDuro/SystemDock/SystemDockWatch.hpp"

namespace vidoduro {
namespace {

using Watch = SystemDockWatch;
using E = DockEdge;

// A (main) and B side by side, 1920 x 1080: frames in AppKit space, bounds in top-left points.
const Watch::Screen screenA{
    "A", Rect::make(0, 0, 1920, 1080), Rect::make(0, 0, 1920, 1080), {}, true, false};
const Watch::Screen screenB{
    "B", Rect::make(1920, 0, 1920, 1080), Rect::make(1920, 0, 1920, 1080), {}, false, false};
const DockPlace aBottom("A", E::bottom);
const DockPlace bBottom("B", E::bottom);

// An auto-hiding macOS Dock whose window covers `on`; own docks avoid it; separate Spaces.
Watch::Facts facts(std::optional<Rect> on,
                   std::vector<Watch::Screen> screens = {screenA, screenB}) {
  return Watch::Facts{
      .screens = std::move(screens),
      .sighting = {on, std::nullopt, true, false},
      .rememberedEdge = E::bottom,
      .environment = RuntimeEnvironment::unrestricted(),
      .hideRequested = false,
      .hideConsented = false,
      .avoidSystemDock = true,
      .separateSpaces = true,
  };
}

std::vector<DockPlace> placesOf(const std::vector<SystemDockSlideIn::Target>& targets) {
  std::vector<DockPlace> places;
  for (const auto& target : targets) places.push_back(target.place);
  return places;
}

TEST(SystemDockWatch, BeforeTheFirstLook) {
  const Watch watch(E::left);
  EXPECT_EQ(watch.scene(), std::nullopt);
  EXPECT_EQ(watch.outcome(), std::nullopt);
  EXPECT_EQ(watch.windowDisplayUUID(), std::nullopt);
  EXPECT_TRUE(watch.pushZones().empty());
  EXPECT_EQ(watch.rememberedEdge(), E::left);
  EXPECT_FALSE(watch.watchesPointer());
  EXPECT_EQ(watch.slideIn().holdDepth(), SystemDockSlideIn::releaseDepth);
  EXPECT_EQ(watch.arrival().holdDepth(), Watch::arrivalHoldDepth);
}

TEST(SystemDockWatch, OneDisplayOnlyTheSlideInModelHasTargets) {
  Watch watch;
  Watch::Facts one = facts(screenA.bounds, {screenA});
  one.separateSpaces = false;
  watch.look(one, 0);
  EXPECT_EQ(placesOf(watch.slideIn().targets()), std::vector<DockPlace>{aBottom});
  EXPECT_TRUE(watch.arrival().targets().empty());
  EXPECT_TRUE(watch.watchesPointer());
}

TEST(SystemDockWatch, HiddenByUsWithSeparateSpacesHasNoArrivalTargets) {
  Watch watch;
  Watch::Facts hidden = facts(screenA.bounds);
  hidden.sighting.hiddenByPelmora = true;
  watch.look(hidden, 0);
  EXPECT_TRUE(watch.arrival().targets().empty());
  EXPECT_TRUE(watch.scene()->hiddenByUs);
}

TEST(SystemDockWatch, PointerWithoutTargetsStoresNothing) {
  Watch watch;
  Watch::Facts noAvoid = facts(screenA.bounds);
  noAvoid.avoidSystemDock = false;
  watch.look(noAvoid, 0);
  ASSERT_FALSE(watch.watchesPointer());
  EXPECT_FALSE(watch.pointerMoved({500, 0}, 1));
  // Targets given later evaluate no stored pointer: nothing is held.
  watch.look(facts(screenA.bounds), 2);
  EXPECT_TRUE(watch.slideIn().places().empty());
}

TEST(SystemDockWatch, WantsPointer) {
  Watch watch;
  watch.look(facts(screenA.bounds), 0);
  const std::unordered_set<DockPlace> onWatched{aBottom};
  const std::unordered_set<DockPlace> elsewhere{DockPlace("A", E::left)};
  EXPECT_TRUE(watch.wantsPointer(elsewhere, 2, true, true, false));
  EXPECT_FALSE(watch.wantsPointer(elsewhere, 2, false, true, false));
  EXPECT_FALSE(watch.wantsPointer(elsewhere, 1, true, true, false));
  EXPECT_TRUE(watch.wantsPointer(onWatched, 1, false, true, false));
  EXPECT_FALSE(watch.wantsPointer(onWatched, 2, true, false, false));
  EXPECT_FALSE(watch.wantsPointer(onWatched, 2, true, true, true));
}

TEST(SystemDockWatch, ForgetPointerEmptiesTheWatchedPlacesUntilTheNextLook) {
  Watch watch;
  watch.look(facts(screenA.bounds), 0);
  EXPECT_EQ(watch.watchedPlaces(), (std::unordered_set<DockPlace>{aBottom, bBottom}));
  watch.pointerMoved({500, 0}, 1);
  ASSERT_EQ(watch.slideIn().places(), std::vector<DockPlace>{aBottom});
  watch.forgetPointer();
  EXPECT_TRUE(watch.watchedPlaces().empty());
  EXPECT_TRUE(watch.slideIn().places().empty());
  watch.look(facts(screenA.bounds), 2);
  EXPECT_EQ(watch.watchedPlaces().size(), 2u);
}

TEST(SystemDockWatch, WindowDisplayIsTheScreenUnderTheWindowsCentre) {
  Watch watch;
  watch.look(facts(Rect::make(2000, 1000, 800, 70)), 0);
  EXPECT_EQ(watch.windowDisplayUUID(), "B");
  watch.look(facts(Rect::make(-900, 0, 100, 100)), 1);
  EXPECT_EQ(watch.windowDisplayUUID(), std::nullopt);
  watch.look(facts(std::nullopt), 2);
  EXPECT_EQ(watch.windowDisplayUUID(), std::nullopt);
}

TEST(SystemDockWatch, PushZones) {
  Watch watch;
  Watch::Facts assumed = facts(std::nullopt);
  assumed.rememberedEdge.reset();
  watch.look(assumed, 0);
  ASSERT_TRUE(watch.outcome()->edgeIsAssumed);
  const std::vector<Watch::PushZone> zones = watch.pushZones();
  EXPECT_EQ(zones, (std::vector<Watch::PushZone>{
                       {"A", E::bottom, Rect::make(0, 0, 1920, 4)},
                       {"A", E::left, Rect::make(0, 0, 4, 1080)},
                       {"A", E::right, Rect::make(1916, 0, 4, 1080)},
                       {"B", E::bottom, Rect::make(1920, 0, 1920, 4)},
                       {"B", E::left, Rect::make(1920, 0, 4, 1080)},
                       {"B", E::right, Rect::make(3836, 0, 4, 1080)},
                   }));
  Watch::Facts top = facts(std::nullopt);
  top.preferredEdge = E::top;
  top.chosenEdge = E::right;
  watch.look(top, 1);
  EXPECT_EQ(watch.pushZones().size(), 2u);
  EXPECT_EQ(watch.pushZones()[1], (Watch::PushZone{"B", E::right, Rect::make(3836, 0, 4, 1080)}));
}

// The macOS Dock moves from A to B, the pointer touches A's bottom edge, leaves, and the deadlines
// expire; after every step the outcome and its rebuild plan say where own docks yield.
TEST(SystemDockWatch, ScriptedRun) {
  Watch watch;
  const auto blocked = [&]() {
    std::vector<DockPlace> places;
    for (const DockPlace place : {aBottom, bBottom})
      if (watch.outcome()->rebuild.reason(place) == HiddenReason::systemDockVisible)
        places.push_back(place);
    return places;
  };
  using Edges = Coexistence::EdgeMap;

  // 1. First sighting on A: it slides in there, no grace; B is where it would arrive.
  SystemDockLocator::Location location = watch.look(facts(screenA.bounds), 0);
  EXPECT_EQ(location.slidesInOn, "A");
  EXPECT_EQ(placesOf(watch.slideIn().targets()), std::vector<DockPlace>{aBottom});
  EXPECT_EQ(placesOf(watch.arrival().targets()), std::vector<DockPlace>{bBottom});
  EXPECT_EQ(watch.outcome()->edge, E::bottom);
  EXPECT_FALSE(watch.outcome()->edgeIsAssumed);
  EXPECT_EQ(watch.outcome()->edges, Edges{});
  EXPECT_TRUE(blocked().empty());

  // 2. The Dock's window moves to B: within the grace it counts as present there and the slide-in
  // model arrives on B's bottom edge.
  location = watch.look(facts(screenB.bounds), 10);
  EXPECT_EQ(location.slidesInOn, "B");
  EXPECT_EQ(location.edges, (Edges{{"B", E::bottom}}));
  EXPECT_EQ(watch.slideIn().places(), std::vector<DockPlace>{bBottom});
  EXPECT_EQ(placesOf(watch.arrival().targets()), std::vector<DockPlace>{aBottom});
  EXPECT_EQ(watch.outcome()->edges, (Edges{{"B", E::bottom}}));
  EXPECT_EQ(blocked(), std::vector<DockPlace>{bBottom});

  // 3. After the grace the hold keeps B's edge visible.
  location = watch.look(facts(screenB.bounds), 13);
  EXPECT_EQ(location.edges, Edges{});
  EXPECT_EQ(watch.outcome()->edges, (Edges{{"B", E::bottom}}));
  EXPECT_EQ(watch.releaseDeadline(), std::nullopt);

  // 4. The pointer touches A's bottom edge: the arrival model holds it; the slide-in hold on B is
  // away from now on.
  EXPECT_TRUE(watch.pointerMoved({500, 1}, 14));
  EXPECT_EQ(watch.arrival().places(), std::vector<DockPlace>{aBottom});
  EXPECT_EQ(watch.outcome()->edges, (Edges{{"A", E::bottom}, {"B", E::bottom}}));
  EXPECT_EQ(blocked(), (std::vector<DockPlace>{aBottom, bBottom}));
  EXPECT_EQ(watch.releaseDeadline(), 15);

  // 5. It leaves: no change yet, the arrival hold is away too.
  EXPECT_FALSE(watch.pointerMoved({500, 500}, 14.5));
  EXPECT_EQ(watch.releaseDeadline(), 15);
  EXPECT_EQ(blocked(), (std::vector<DockPlace>{aBottom, bBottom}));

  // 6. The first deadline releases B; the next one is the arrival hold's.
  EXPECT_FALSE(watch.expire(14.9));
  EXPECT_TRUE(watch.expire(15));
  EXPECT_EQ(watch.outcome()->edges, (Edges{{"A", E::bottom}}));
  EXPECT_EQ(blocked(), std::vector<DockPlace>{aBottom});
  EXPECT_EQ(watch.releaseDeadline(), 15.5);

  // 7. And then A: nothing is held back any more.
  EXPECT_TRUE(watch.expire(15.5));
  EXPECT_EQ(watch.outcome()->edges, Edges{});
  EXPECT_TRUE(blocked().empty());
  EXPECT_EQ(watch.releaseDeadline(), std::nullopt);
  EXPECT_FALSE(watch.expire(20));
}

}  // namespace
}  // namespace vidoduro
