/*
 * Exercises the model that decides at which display edges a sliding-in system dock is held as
 * present, driven by pointer positions and explicit times instead of a real clock. A test gives
 * the model its targets, then feeds it pointer moves, arrivals or a location to follow, and reads
 * back the held places and the release deadline. The mutating calls return whether the set of held
 * places changed, so going away returns false and only the later expiry returns true. Times have
 * to be passed in ascending order, because a deadline is the first away time plus one second.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "VidoDuro/SystemDock/SystemDockSlideIn.hpp"

namespace vidoduro {
namespace {

using SlideIn = SystemDockSlideIn;
using Stretch = SlideIn::Stretch;

// Display A in AppKit space: 1000 x 800 at the origin.
const Rect frameA = Rect::make(0, 0, 1000, 800);
const DockPlace aBottom("A", DockEdge::bottom);
const DockPlace aLeft("A", DockEdge::left);
const DockPlace aRight("A", DockEdge::right);
const DockPlace bBottom("B", DockEdge::bottom);

// Without a value for exposed the whole edge can be touched, while an empty vector leaves nowhere
// to touch. The frame is always frameA, so a target on another display has to be written out by
// hand.
SlideIn::Target target(DockPlace place, std::optional<std::vector<Stretch>> exposed = std::nullopt,
                       std::vector<Rect> others = {}) {
  return {std::move(place), frameA, std::move(exposed), std::move(others)};
}

// A touch reaches from 2 points inside the edge to 1 point beyond it, both ends included. On the
// right edge the depth counts back from x = 1000: 998.5 is 1.5 deep and held, 997 is 3 deep and
// not. The end of an exposed stretch still belongs to it, so x = 200 holds and 201 does not.
TEST(SystemDockSlideInTouch, Cases) {
  struct Case {
    const char* name;
    SlideIn::Target target;
    Point pointer;
    bool held;
  };
  const Case cases[] = {
      {"on the bottom edge", target(aBottom), {500, 0}, true},
      {"2 points inside", target(aBottom), {500, 2}, true},
      {"3 points inside", target(aBottom), {500, 3}, false},
      {"1 point beyond", target(aBottom), {500, -1}, true},
      {"1.5 points beyond", target(aBottom), {500, -1.5}, false},
      {"left edge", target(aLeft), {1.5, 400}, true},
      {"right edge", target(aRight), {998.5, 400}, true},
      {"right edge 3 inside", target(aRight), {997, 400}, false},
      {"exposed stretch, inside it",
       target(aBottom, std::vector<Stretch>{{100, 200}}),
       {200, 1},
       true},
      {"exposed stretch, outside it",
       target(aBottom, std::vector<Stretch>{{100, 200}}),
       {201, 1},
       false},
      {"exposed empty: nowhere", target(aBottom, std::vector<Stretch>{}), {500, 0}, false},
      {"inside an other area",
       target(aBottom, std::nullopt, {Rect::make(400, -5, 200, 10)}),
       {500, 0},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh model for each case, since a hold left by the previous one would outlast its pointer
    // position.
    SlideIn model(SlideIn::releaseDepth);
    model.setTargets({c.target}, 0);
    EXPECT_EQ(model.pointerMoved(c.pointer, 0), c.held);
    EXPECT_EQ(model.places().size(), c.held ? 1u : 0u);
  }
}

TEST(SystemDockSlideIn, NoHoldBeforeThePointerIsKnown) {
  SlideIn model(SlideIn::releaseDepth);
  EXPECT_FALSE(model.setTargets({target(aBottom)}, 0));
  EXPECT_TRUE(model.places().empty());
}

// Once held, a place tolerates far more depth than the touch that started it: 160 is still within,
// 161 is away. Leaving at 3 sets the deadline to 4, and moving further off at 3.5 does not restart
// it. Expiry counts at the deadline itself.
TEST(SystemDockSlideIn, HoldStaysWithinTheHoldDepthAndIsReleasedOneSecondAfterLeaving) {
  SlideIn model(160);
  model.setTargets({target(aBottom)}, 0);
  ASSERT_TRUE(model.pointerMoved({500, 0}, 0));
  EXPECT_FALSE(model.pointerMoved({500, 100}, 1));
  EXPECT_EQ(model.releaseDeadline(), std::nullopt);
  EXPECT_FALSE(model.pointerMoved({500, 160}, 2));
  EXPECT_EQ(model.releaseDeadline(), std::nullopt);
  EXPECT_FALSE(model.pointerMoved({500, 161}, 3));  // away: no change of places yet
  EXPECT_EQ(model.releaseDeadline(), 4);
  EXPECT_FALSE(model.pointerMoved({500, 300}, 3.5));  // the first away time stays
  EXPECT_EQ(model.releaseDeadline(), 4);
  EXPECT_FALSE(model.expire(3.9));
  EXPECT_TRUE(model.expire(4));
  EXPECT_TRUE(model.places().empty());
}

TEST(SystemDockSlideIn, ComingBackWithinTheSecondKeepsTheHold) {
  SlideIn model(160);
  model.setTargets({target(aBottom)}, 0);
  model.pointerMoved({500, 0}, 0);
  model.pointerMoved({500, 400}, 1);
  EXPECT_EQ(model.releaseDeadline(), 2);
  // Depth 50 would be too deep for a new touch but lies within the hold depth, which is enough to
  // cancel the deadline.
  model.pointerMoved({500, 50}, 1.5);
  EXPECT_EQ(model.releaseDeadline(), std::nullopt);
  EXPECT_FALSE(model.expire(5));
  EXPECT_EQ(model.places(), std::vector<DockPlace>{aBottom});
}

TEST(SystemDockSlideIn, OtherAreasAndLeavingTheFrameMakeAHoldAway) {
  SlideIn model(160);
  model.setTargets({target(aBottom, std::nullopt, {Rect::make(0, 50, 100, 100)})}, 0);
  model.pointerMoved({50, 0}, 0);
  // Depth 60 is within the hold depth, yet the point lies in the other area (x 0 to 100, y 50 to
  // 150), and that alone makes the hold away.
  model.pointerMoved({50, 60}, 1);
  EXPECT_EQ(model.releaseDeadline(), 2);
  model.pointerMoved({500, 10}, 1.2);
  EXPECT_EQ(model.releaseDeadline(), std::nullopt);
  model.pointerMoved({500, -10}, 1.4);  // below the grown frame
  EXPECT_EQ(model.releaseDeadline(), 2.4);
}

TEST(SystemDockSlideIn, OneHoldPerDisplay) {
  SlideIn model(160);
  const std::vector<SlideIn::Target> assumed = SlideIn::targets("A", frameA, DockEdge::top, true);
  ASSERT_EQ(assumed.size(), 3u);
  EXPECT_EQ(assumed[0].place, aBottom);
  EXPECT_EQ(assumed[1].place, aLeft);
  EXPECT_EQ(assumed[2].place, aRight);
  model.setTargets(assumed, 0);
  model.pointerMoved({500, 0}, 0);
  // Touching another edge of the same display replaces the hold at once, without waiting for the
  // release second.
  EXPECT_TRUE(model.pointerMoved({0, 400}, 1));
  EXPECT_EQ(model.places(), std::vector<DockPlace>{aLeft});
  EXPECT_EQ(model.place(), aLeft);
  EXPECT_EQ(SlideIn::targets("A", frameA, DockEdge::top, false).front().place,
            DockPlace("A", DockEdge::top));
}

TEST(SystemDockSlideIn, ArrivedHoldsOnlyTargetedPlaces) {
  SlideIn model(2);
  model.setTargets({target(aBottom), {bBottom, Rect::make(1000, 0, 500, 500), std::nullopt, {}}},
                   0);
  EXPECT_FALSE(model.arrived(DockPlace("C", DockEdge::bottom), 0));
  EXPECT_TRUE(model.places().empty());
  EXPECT_TRUE(model.arrived(bBottom, 0));
  EXPECT_TRUE(model.arrived(aBottom, 0));
  EXPECT_FALSE(model.arrived(aBottom, 0));
  // Places keep the order of arrival, not that of the targets.
  EXPECT_EQ(model.places(), (std::vector<DockPlace>{bBottom, aBottom}));
  // Retargeting drops the holds of places no longer targeted.
  EXPECT_TRUE(model.setTargets({target(aBottom)}, 1));
  EXPECT_EQ(model.places(), std::vector<DockPlace>{aBottom});
}

TEST(SystemDockSlideInFollow, ArrivesOnlyWithTheLocatorsGraceEntry) {
  const std::vector<SlideIn::Target> targets =
      SlideIn::targets("A", frameA, DockEdge::bottom, true);
  SystemDockLocator::Location noGrace{{}, "A", DockEdge::bottom, true};
  SystemDockLocator::Location grace{{{"A", DockEdge::bottom}}, "A", DockEdge::bottom, true};

  SlideIn model(160);
  // Without a grace entry follow still takes over the targets, but holds nothing.
  EXPECT_FALSE(model.follow(noGrace, targets, {}, 0));
  EXPECT_EQ(model.targets(), targets);
  EXPECT_TRUE(model.places().empty());

  struct Case {
    const char* name;
    std::vector<DockPlace> foretold;
    std::optional<DockPlace> heldBefore;
    DockPlace expected;
  };
  // The foretold places are searched from the back: bBottom and A's top are no targets here, so
  // aLeft is chosen before aRight is reached. With nothing foretold, the first target is taken.
  const Case cases[] = {
      {"first target", {}, std::nullopt, aBottom},
      {"last foretold that is a target",
       {aRight, aLeft, DockPlace("A", DockEdge::top), bBottom},
       std::nullopt,
       aLeft},
      {"last hold on the display wins", {aRight}, aLeft, aLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SlideIn following(160);
    if (c.heldBefore) {
      following.setTargets(targets, 0);
      following.arrived(*c.heldBefore, 0);
    }
    // With an earlier hold on the display, follow keeps that place, so nothing changes and it
    // returns false.
    EXPECT_EQ(following.follow(grace, targets, c.foretold, 1), !c.heldBefore.has_value());
    EXPECT_EQ(following.places(), std::vector<DockPlace>{c.expected});
  }
}

// Depth is measured from the target's own edge only: 1000 - 990 = 10 on the right, 800 - 780 = 20
// at the top. Within the 1 point tolerance beyond the edge it is clamped to 0, and further out
// there is no distance.
TEST(SystemDockSlideInDistance, DepthInsideTheEdge) {
  EXPECT_EQ(SlideIn::distance({500, 30}, target(aBottom)), 30);
  EXPECT_EQ(SlideIn::distance({500, -0.5}, target(aBottom)), 0);
  EXPECT_EQ(SlideIn::distance({500, -2}, target(aBottom)), std::nullopt);
  EXPECT_EQ(SlideIn::distance({990, 30}, target(aRight)), 10);
  EXPECT_EQ(SlideIn::distance({500, 780}, target(DockPlace("A", DockEdge::top))), 20);
}

}  // namespace
}  // namespace vidoduro
