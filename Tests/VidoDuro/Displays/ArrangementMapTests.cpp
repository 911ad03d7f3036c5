/*
 * Checks how an arrangement of displays is fitted onto a canvas, and how points on that canvas are
 * turned back into displays, edges, bars and free edges. Screen space has y growing upwards and
 * map space downwards, so conversions between them flip y. Many tests share the map from
 * twoDisplays, and their expected numbers follow from its scale of 1/6 and its origin at (20, 60).
 * Bars and add targets are passed to each hit call in map coordinates and are not kept by the map.
 * The neighbour search, distance and nearest edge need no map at all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

#include "VidoDuro/Displays/ArrangementMap.hpp"

namespace vidoduro {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// AppKit screen space: the main display and a taller one to its right.
const MapScreen mainScreen{"A", Rect::make(0, 0, 1440, 900)};
// Both screens start at y 0 and meet at x 1440, so their union is 3360 by 1080 and they share a
// border.
const MapScreen rightScreen{"B", Rect::make(1440, 0, 1920, 1080)};

// Padding of 20 leaves 560 by 260 of the canvas. The width allows 560 / 3360, about 0.167, the
// height 260 / 1080, about 0.24, and the largest scale is 0.2, so the width decides. The drawing
// is then 560 by 180 and is centred, which puts its top at (300 - 180) / 2 = 60.
ArrangementMap twoDisplays() {
  return ArrangementMap({mainScreen, rightScreen}, Size{600, 300}, 20, 0.2);
}

// A scale of 1/6 has no exact double, so the products are compared within a small tolerance.
void expectNear(const Rect& actual, const Rect& expected) {
  SCOPED_TRACE(testing::Message() << "actual " << actual << ", expected " << expected);
  EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9);
  EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9);
  EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9);
  EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9);
}

// Each bar gets a fresh random id, so tests must compare against the id of the bar they built.
// With occupies true the bar also claims its slot, which takes that edge away from the add
// targets.
MapBar bar(Rect rect, std::string display = "A", DockEdge edge = DockEdge::bottom,
           bool occupies = true) {
  return MapBar{Uuid::random(), MapSlot{std::move(display), edge}, rect, occupies};
}

TEST(ArrangementMap, ScalesAndCentresTheArrangement) {
  const ArrangementMap map = twoDisplays();
  EXPECT_DOUBLE_EQ(map.scale(), 560.0 / 3360.0);
  EXPECT_EQ(map.bounds(), Rect::make(0, 0, 3360, 1080));
  EXPECT_NEAR(map.origin().x, 20, 1e-9);
  EXPECT_NEAR(map.origin().y, 60, 1e-9);
  expectNear(map.contentRect(), Rect::make(20, 60, 560, 180));
  // y grows downwards: the lower display's top sits lower on the map.
  expectNear(*map.rect("B"), Rect::make(260, 60, 320, 180));
  // A is 900 high against 1080 for the union, so its top lies 180 lower, or 30 on the map: 60 + 30
  // = 90.
  expectNear(*map.rect("A"), Rect::make(20, 90, 240, 150));
  EXPECT_EQ(map.rect("C"), std::nullopt);
}

TEST(ArrangementMap, TheLargestScaleAndTheHeightLimitTheFit) {
  const ArrangementMap small({mainScreen}, Size{2000, 2000}, 20, 0.1);
  // The canvas would allow 1960 / 1440, but the largest scale holds it at 0.1. The 144 by 90
  // drawing is then centred.
  EXPECT_EQ(small.scale(), 0.1);
  EXPECT_EQ(small.origin(), (Point{(2000 - 144) / 2.0, (2000 - 90) / 2.0}));
  const ArrangementMap wide({mainScreen}, Size{2000, 200}, 10, 1);
  // Height decides here: 200 less twice 10 is 180 for 900 points, while the width would allow 1980
  // / 1440.
  EXPECT_DOUBLE_EQ(wide.scale(), 180.0 / 900.0);
  // A canvas smaller than its padding still scales to one map point.
  const ArrangementMap tiny({mainScreen}, Size{10, 10}, 20, 1);
  // The room is 10 - 40 = -30, raised to 1, and the longer side of 1440 then gives the smaller
  // scale.
  EXPECT_DOUBLE_EQ(tiny.scale(), 1.0 / 1440.0);
}

TEST(ArrangementMap, UnusableScreensAreLeftOut) {
  const MapScreen flat{"F", Rect::make(3360, 0, 0, 1080)};
  const MapScreen infinite{"I", Rect::make(0, 0, inf, 900)};
  const MapScreen notANumber{"N", Rect::make(nan, 0, 100, 100)};
  const ArrangementMap map({flat, mainScreen, infinite, notANumber, rightScreen}, Size{600, 300},
                           20, 0.2);
  // Comparing whole maps shows that the dropped screens leave no trace in the bounds, scale or
  // origin. An infinite width let into the union would have spoiled all three.
  EXPECT_EQ(map, twoDisplays());
  EXPECT_EQ(map.screens(), (std::vector<MapScreen>{mainScreen, rightScreen}));
  EXPECT_EQ(map.rect("F"), std::nullopt);

  const ArrangementMap none({flat, infinite}, Size{600, 300}, 20, 0.2);
  // With no usable screen the map falls back to the largest scale, with its origin in the middle
  // of the canvas, so there is no division by an empty union.
  EXPECT_EQ(none.scale(), 0.2);
  EXPECT_EQ(none.origin(), (Point{300, 150}));
  EXPECT_EQ(none.bounds(), Rect::make(0, 0, 0, 0));
  EXPECT_TRUE(none.screens().empty());
  EXPECT_EQ(none.display(Point{300, 150}, 100), std::nullopt);
  EXPECT_EQ(none.hit(Point{300, 150}, {}, {}, 4, 4, 16), MapHit::nothing());
}

TEST(ArrangementMap, ACanvasThatIsNotFiniteGivesFiniteCoordinates) {
  for (const Size canvas : {Size{inf, 300}, Size{nan, nan}, Size{0, 0}, Size{-50, 300}}) {
    SCOPED_TRACE(testing::Message() << canvas);
    const ArrangementMap map({mainScreen, rightScreen}, canvas, 20, 0.2);
    EXPECT_TRUE(std::isfinite(map.scale()));
    EXPECT_TRUE(map.rect(mainScreen.frame).isFinite());
    // A NaN kept in a compared value would make two maps built alike unequal.
    EXPECT_EQ(map, ArrangementMap({mainScreen, rightScreen}, canvas, 20, 0.2));
  }
}

TEST(ArrangementMap, ZoneOfAMapRectangle) {
  const ArrangementMap map = twoDisplays();
  // The right half of the main display's lower half, drawn on the map.
  const Rect mapRect = map.rect(Rect::make(720, 0, 720, 450));
  const DockZone zone = map.zone(mapRect, mainScreen.frame);
  EXPECT_NEAR(zone.rect.origin.x, 0.5, 1e-9);
  EXPECT_NEAR(zone.rect.origin.y, 0, 1e-9);
  EXPECT_NEAR(zone.rect.size.width, 0.5, 1e-9);
  EXPECT_NEAR(zone.rect.size.height, 0.5, 1e-9);

  // Hanging off the display's right and top (A is drawn at (20, 90, 240, 150)): clamped back in.
  const DockZone off = map.zone(Rect::make(240, 80, 60, 30), mainScreen.frame);
  // The zone is moved, not cut. Its size is 60 / 240 = 0.25 by 30 / 150 = 0.2. Unclamped it would
  // start at 220 / 240, about 0.92, and 130 / 150, about 0.87, so it is pushed back to 1 - 0.25
  // and 1 - 0.2.
  EXPECT_NEAR(off.rect.origin.x, 0.75, 1e-9);
  EXPECT_NEAR(off.rect.origin.y, 0.8, 1e-9);
  EXPECT_NEAR(off.rect.size.width, 0.25, 1e-9);
  EXPECT_NEAR(off.rect.size.height, 0.2, 1e-9);

  // An empty display frame cannot be divided by, so the answer is a centred zone of half the width
  // and height. A map with a scale of 0 gives the same.
  EXPECT_EQ(map.zone(mapRect, Rect::make(0, 0, 0, 0)), DockZone(Rect::make(0.25, 0.25, 0.5, 0.5)));
  const ArrangementMap unscaled({}, Size{100, 100}, 0, 0);
  EXPECT_EQ(unscaled.zone(mapRect, mainScreen.frame), DockZone(Rect::make(0.25, 0.25, 0.5, 0.5)));
  // A tiny rectangle gets the smallest extent.
  EXPECT_EQ(map.zone(Rect::make(100, 150, 0, 0), mainScreen.frame).rect.size.width,
            DockZone::minimumExtent);
}

TEST(ArrangementMap, DisplayUnderAPoint) {
  const ArrangementMap map = twoDisplays();  // A: (20, 90, 240, 150); B: (260, 60, 320, 180)
  struct Case {
    Point at;
    double tolerance;
    std::optional<std::string> expected;
  };
  // Distance is a straight line and the tolerance is inclusive. The point (590, 250) is the square
  // root of 200, about 14.14, from B's corner, so 15 reaches it and 14 does not. With several
  // displays in reach the nearest wins, and NaN misses even with an infinite tolerance.
  const Case cases[] = {
      {{100, 100}, 0, "A"},
      {{400, 100}, 0, "B"},
      {{260, 100}, 0, "A"},          // on the shared border: the first screen holding it
      {{100, 80}, 0, std::nullopt},  // 10 above A
      {{100, 80}, 10, "A"},
      {{100, 80}, 9.9, std::nullopt},
      {{250, 70}, 30, "B"},  // inside B's column, 10 left of it and 20 above A
      {{10, 90}, 10, "A"},
      {{590, 250}, 15, "B"},  // beyond B's bottom-right corner by (10, 10)
      {{590, 250}, 14, std::nullopt},
      {{nan, 100}, inf, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at << " within " << c.tolerance);
    EXPECT_EQ(map.display(c.at, c.tolerance), c.expected);
  }
}

TEST(ArrangementMap, NearestWithinToleranceTheEarlierOnATie) {
  // Two displays 20 map points apart; a point midway is 10 from both.
  const ArrangementMap map(
      {MapScreen{"L", Rect::make(0, 0, 100, 100)}, MapScreen{"R", Rect::make(120, 0, 100, 100)}},
      Size{220, 100}, 0, 1);
  EXPECT_EQ(map.display(Point{110, 50}, 10), "L");
  // One point further right the distances are 11 and 9, so only R is within reach.
  EXPECT_EQ(map.display(Point{111, 50}, 10), "R");
}

TEST(ArrangementMap, DropSlotIsTheNearestEdge) {
  // No padding and a scale of 1 make map and screen points the same size, so the distances to the
  // edges can be read straight from the cases.
  const ArrangementMap square({MapScreen{"S", Rect::make(0, 0, 100, 100)}}, Size{100, 100}, 0, 1);
  struct Case {
    Point at;
    std::optional<MapSlot> expected;
  };
  // A display must first be within the tolerance of 10: (-5, 50) is 5 away and counts, (-50, 50)
  // does not. Equal distances are settled by a fixed order of edges, so a drop in the middle or on
  // a diagonal gives a repeatable slot.
  const Case cases[] = {
      {{1, 50}, MapSlot{"S", DockEdge::left}},
      {{99, 50}, MapSlot{"S", DockEdge::right}},
      {{50, 1}, MapSlot{"S", DockEdge::top}},  // map space: the smaller y
      {{50, 99}, MapSlot{"S", DockEdge::bottom}},
      {{50, 50}, MapSlot{"S", DockEdge::bottom}},  // a tie of all four: bottom first
      {{10, 10}, MapSlot{"S", DockEdge::top}},     // top before left
      {{90, 90}, MapSlot{"S", DockEdge::bottom}},  // bottom before right
      {{-5, 50}, MapSlot{"S", DockEdge::left}},    // outside, within the tolerance
      {{-50, 50}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at);
    EXPECT_EQ(square.dropSlot(c.at, 10), c.expected);
  }
}

TEST(ArrangementMap, APointThatIsNotANumberHitsNothing) {
  const ArrangementMap map = twoDisplays();
  const MapBar b = bar(Rect::make(100, 200, 60, 20));
  const MapAddTarget t{MapSlot{"A", DockEdge::left}, Rect::make(30, 130, 15, 60)};
  for (const Point p : {Point{nan, 210}, Point{130, nan}}) {
    // Infinite slack puts every real distance in reach, so only the NaN can cause the miss.
    EXPECT_EQ(map.hit(p, {b}, {t}, inf, inf, inf), MapHit::nothing());
    EXPECT_EQ(map.dropSlot(p, inf), std::nullopt);
  }
}

TEST(ArrangementMap, DistanceAndNearestEdge) {
  const Rect r = Rect::make(10, 10, 20, 10);
  EXPECT_EQ(ArrangementMap::distance(Point{15, 15}, r), 0);
  EXPECT_EQ(ArrangementMap::distance(Point{30, 20}, r), 0);
  // The rectangle ends at (30, 20), so the point is 3 and 4 beyond its corner, which is 5 in a
  // straight line.
  EXPECT_EQ(ArrangementMap::distance(Point{33, 24}, r), 5);
  EXPECT_EQ(ArrangementMap::distance(Point{5, 15}, r), 5);
  EXPECT_EQ(ArrangementMap::nearestEdge(Point{29, 15}, r), DockEdge::right);
}

TEST(ArrangementMap, HitPrecedence) {
  const ArrangementMap map = twoDisplays();  // A: (20, 90, 240, 150); B: (260, 60, 320, 180)
  const MapBar lower = bar(Rect::make(100, 200, 60, 20));
  // Overlaps the lower bar from (120, 210) to (160, 220) and does not claim its edge. The bottom
  // of A is still occupied, because the lower bar claims it.
  const MapBar upper = bar(Rect::make(120, 210, 60, 20), "A", DockEdge::bottom, false);
  const MapBar thin = bar(Rect::make(300, 100, 60, 4), "B", DockEdge::top);
  const MapAddTarget leftOfA{MapSlot{"A", DockEdge::left}, Rect::make(30, 130, 15, 60)};
  const MapAddTarget bottomOfA{MapSlot{"A", DockEdge::bottom}, Rect::make(60, 215, 30, 15)};
  const MapAddTarget rightOfB{MapSlot{"B", DockEdge::right}, Rect::make(550, 100, 15, 60)};
  const std::vector<MapBar> bars{lower, upper, thin};
  const std::vector<MapAddTarget> targets{leftOfA, bottomOfA, rightOfB};
  struct Case {
    const char* name;
    Point at;
    MapHit expected;
  };
  // Bars are tried first, then free edges, then displays. The calls use a bar slack of 2, a target
  // slack of 4 and a minimum bar thickness of 16. At (118.5, 221) the lower bar is 1 away and the
  // upper 1.5; at (119, 221) both are 1 away and the later wins. The thin bar reaches (16 - 4) / 2
  // = 6 points, more than its slack, so 5.5 hits and 6.5 misses.
  const Case cases[] = {
      {"two bars overlap: the later one", {130, 215}, MapHit::bar(upper.id)},
      {"inside the earlier bar only", {105, 205}, MapHit::bar(lower.id)},
      {"within the slack of a bar", {99, 205}, MapHit::bar(lower.id)},
      {"nearest of two within the slack", {118.5, 221}, MapHit::bar(lower.id)},
      {"equally near: the later one", {119, 221}, MapHit::bar(upper.id)},
      {"thin bar: within half the minimum target", {330, 109.5}, MapHit::bar(thin.id)},
      {"thin bar: beyond it", {330, 110.5}, MapHit::display("B")},
      {"free edge", {35, 150}, MapHit::freeEdge(leftOfA.slot)},
      {"free edge within the target slack", {27, 150}, MapHit::freeEdge(leftOfA.slot)},
      {"target of an occupied edge falls through to the display", {65, 220}, MapHit::display("A")},
      {"another display's free edge", {555, 120}, MapHit::freeEdge(rightOfB.slot)},
      {"display", {200, 120}, MapHit::display("A")},
      {"nothing", {5, 5}, MapHit::nothing()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(map.hit(c.at, bars, targets, 2, 4, 16), c.expected);
  }
}

TEST(ArrangementMap, AThinBarGetsTheMinimumTargetWithoutSlack) {
  const ArrangementMap map = twoDisplays();
  const MapBar thin = bar(Rect::make(300, 100, 60, 4), "B", DockEdge::top);
  // 4 points thick, 16 wanted: 6 points on either side.
  EXPECT_EQ(map.hit(Point{330, 109.9}, {thin}, {}, 0, 0, 16), MapHit::bar(thin.id));
  EXPECT_EQ(map.hit(Point{330, 94.1}, {thin}, {}, 0, 0, 16), MapHit::bar(thin.id));
  // The bar ends at y 104, so this point is 6.1 away and just out of reach.
  EXPECT_EQ(map.hit(Point{330, 110.1}, {thin}, {}, 0, 0, 16), MapHit::display("B"));
  EXPECT_EQ(map.hit(Point{330, 110.1}, {thin}, {}, 0, 0, 0), MapHit::display("B"));
}

TEST(ArrangementMap, AnOccupiedSlotStopsTheTargetSearch) {
  const ArrangementMap map = twoDisplays();
  // Lies well away from the tested point, so it can affect the result only through the slot it
  // claims.
  const MapBar occupying = bar(Rect::make(400, 220, 40, 10), "B", DockEdge::bottom);
  // Two targets under the point: the first is on the occupied slot, so the second is not tried.
  const MapAddTarget first{MapSlot{"B", DockEdge::bottom}, Rect::make(300, 150, 40, 40)};
  const MapAddTarget second{MapSlot{"B", DockEdge::left}, Rect::make(300, 150, 40, 40)};
  EXPECT_EQ(map.hit(Point{310, 160}, {occupying}, {first, second}, 0, 0, 0), MapHit::display("B"));
  // In the other order the free target is met first and wins, so the order of the list matters
  // where targets overlap.
  EXPECT_EQ(map.hit(Point{310, 160}, {occupying}, {second, first}, 0, 0, 0),
            MapHit::freeEdge(second.slot));
  // A bar that does not claim its edge leaves the target free.
  MapBar loose = occupying;
  loose.occupiesEdge = false;
  EXPECT_EQ(map.hit(Point{310, 160}, {loose}, {first}, 0, 0, 0), MapHit::freeEdge(first.slot));
}

TEST(ArrangementMap, NeighbourForwardAndSide) {
  // Takes the centre of a 20 by 10 bar, so differences between the arguments are distances between
  // centres.
  const auto at = [](double x, double y) { return bar(Rect::make(x - 10, y - 5, 20, 10)); };
  const MapBar from = at(100, 100);
  const MapBar above = at(100, 40);
  const MapBar nearLow = at(200, 110);  // 100 right, 10 lower: score 120
  const MapBar farLow = at(160, 140);   // 60 right, 40 lower: score 140
  const MapBar steep = at(130, 170);    // 30 right, 70 lower: outside the cone
  const MapBar behind = at(40, 100);
  const std::vector<MapBar> bars{from, above, farLow, nearLow, steep, behind};
  // The score is the distance ahead plus twice the distance aside, the lowest winning: 100 + 20
  // beats 60 + 80 although farLow is closer ahead.
  EXPECT_EQ(ArrangementMap::neighbour(from.id, MapDirection::right, bars), nearLow.id);
  EXPECT_EQ(ArrangementMap::neighbour(from.id, MapDirection::up, bars), above.id);
  EXPECT_EQ(ArrangementMap::neighbour(from.id, MapDirection::left, bars), behind.id);
  // Going down, steep is 70 ahead and 30 aside, inside the cone this time, and scores 130. By the
  // same sum farLow would come to 40 + 120 = 160.
  EXPECT_EQ(ArrangementMap::neighbour(from.id, MapDirection::down, bars), steep.id);
  EXPECT_EQ(ArrangementMap::neighbour(above.id, MapDirection::up, bars), std::nullopt);
  // With no starting bar, or an id that is not in the list, the first bar of the list is chosen
  // whatever the direction.
  EXPECT_EQ(ArrangementMap::neighbour(std::nullopt, MapDirection::left, bars), from.id);
  EXPECT_EQ(ArrangementMap::neighbour(Uuid::random(), MapDirection::left, bars), from.id);
  EXPECT_EQ(ArrangementMap::neighbour(from.id, MapDirection::left, {}), std::nullopt);
  // Equal scores: the earlier in the list.
  const MapBar twinA = at(150, 90), twinB = at(150, 110);
  EXPECT_EQ(ArrangementMap::neighbour(from.id, MapDirection::right, {from, twinB, twinA}),
            twinB.id);
  // Half a point ahead is not ahead.
  EXPECT_EQ(ArrangementMap::neighbour(from.id, MapDirection::right, {from, at(100.5, 100)}),
            std::nullopt);
}

TEST(ArrangementMapVocabulary, KeysCompareCanonically) {
  const std::string composed = "Caf\xC3\xA9";     // é as one scalar
  const std::string decomposed = "Cafe\xCC\x81";  // e and a combining acute accent
  EXPECT_EQ((MapSlot{composed, DockEdge::top}), (MapSlot{decomposed, DockEdge::top}));
  EXPECT_NE((MapSlot{composed, DockEdge::top}), (MapSlot{composed, DockEdge::left}));
  // Keys that compare equal must hash alike, or the set lookup below could search the wrong
  // bucket.
  EXPECT_EQ(std::hash<MapSlot>{}(MapSlot{composed, DockEdge::top}),
            std::hash<MapSlot>{}(MapSlot{decomposed, DockEdge::top}));
  EXPECT_EQ(MapHit::display(composed), MapHit::display(decomposed));
  const ArrangementMap map({MapScreen{composed, mainScreen.frame}}, Size{600, 300}, 20, 0.2);
  // Looking up a display by its identifier follows the same rule, so either spelling finds the
  // screen.
  EXPECT_TRUE(map.rect(decomposed).has_value());
  std::unordered_set<MapSlot> slots{MapSlot{composed, DockEdge::top}};
  EXPECT_EQ(slots.count(MapSlot{decomposed, DockEdge::top}), 1u);
}

}  // namespace
}  // namespace vidoduro
