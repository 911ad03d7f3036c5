/*
 * Checks the rectangle arithmetic and the rounding helper with tables of inputs and exact results.
 * A rectangle may be stored with a negative size, so the tests pair such values with their
 * standardized twins and expect the same edges, intersections and unions. Null, empty, infinite
 * and NaN rectangles are covered separately because each follows its own rule. Most operations
 * that take two rectangles are run in both orders to show that they are symmetric.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "VidoDuro/Support/Geometry.hpp"

namespace vidoduro {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Keeps table rows short. Negative sizes stay as given, which the rows that test standardizing
// depend on.
Rect R(double x, double y, double w, double h) { return Rect::make(x, y, w, h); }

TEST(RectEdges, StandardizeNegativeSizes) {
  struct Case {
    Rect rect;
    double minX, midX, maxX, minY, midY, maxY, width, height;
  };
  // Edges come from the standardized span: for x 40 and width -30 the far side is 40 - 30 = 10, so
  // minX is 10, midX 25, maxX 40 and width 30.
  const Case cases[] = {
      {R(10, 20, 30, 40), 10, 25, 40, 20, 40, 60, 30, 40},
      {R(40, 60, -30, -40), 10, 25, 40, 20, 40, 60, 30, 40},
      {R(-5, -5, 0, 0), -5, -5, -5, -5, -5, -5, 0, 0},
      {R(0, 0, -1, 2), -1, -0.5, 0, 0, 1, 2, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.rect));
    EXPECT_EQ(c.rect.minX(), c.minX);
    EXPECT_EQ(c.rect.midX(), c.midX);
    EXPECT_EQ(c.rect.maxX(), c.maxX);
    EXPECT_EQ(c.rect.minY(), c.minY);
    EXPECT_EQ(c.rect.midY(), c.midY);
    EXPECT_EQ(c.rect.maxY(), c.maxY);
    EXPECT_EQ(c.rect.width(), c.width);
    EXPECT_EQ(c.rect.height(), c.height);
  }
  EXPECT_EQ(R(40, 60, -30, -40).standardized(), R(10, 20, 30, 40));
  EXPECT_EQ(R(10, 20, 30, 40).standardized(), R(10, 20, 30, 40));
  EXPECT_NE(R(40, 60, -30, -40), R(10, 20, 30, 40));  // equality is memberwise
}

TEST(RectKinds, NullEmptyAndFinite) {
  struct Case {
    Rect rect;
    bool null, empty, finite;
  };
  // Emptiness is judged on the standardized size, so -10 by -10 is not empty while a zero in
  // either dimension is. An origin at positive infinity on one axis is enough to make a rectangle
  // null; negative infinity or a NaN size only makes it not finite.
  const Case cases[] = {
      {R(0, 0, 10, 10), false, false, true},
      {R(0, 0, 0, 10), false, true, true},
      {R(0, 0, 10, 0), false, true, true},
      {R(0, 0, -10, -10), false, false, true},
      {Rect{}, false, true, true},
      {Rect::null(), true, true, false},
      {R(kInf, 0, 10, 10), true, true, false},
      {R(0, kInf, 10, 10), true, true, false},
      {R(-kInf, 0, 10, 10), false, false, false},
      {R(0, 0, kNaN, 10), false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.rect));
    EXPECT_EQ(c.rect.isNull(), c.null);
    EXPECT_EQ(c.rect.isEmpty(), c.empty);
    EXPECT_EQ(c.rect.isFinite(), c.finite);
  }
}

TEST(RectKinds, InfiniteRectangleSpansThePlane) {
  const Rect inf = Rect::infinite();
  EXPECT_TRUE(inf.isInfinite());
  EXPECT_FALSE(inf.isNull());
  EXPECT_FALSE(inf.isEmpty());
  EXPECT_TRUE(inf.contains(R(-1e300, -1e300, 2e300, 2e300)));
  EXPECT_EQ(inf.intersection(R(10, 20, 30, 40)), R(10, 20, 30, 40));
  EXPECT_FALSE(R(0, 0, 10, 10).isInfinite());
  EXPECT_FALSE(Rect::null().isInfinite());
  // An infinite size alone is not enough: here origin plus size is -inf + inf, which is NaN, so
  // the far edges are not at positive infinity.
  EXPECT_FALSE(R(-kInf, -kInf, kInf, kInf).isInfinite());
}

TEST(RectEquality, ComparesStandardizedRectangles) {
  struct Case {
    Rect a, b;
    bool same;
  };
  // Unlike the memberwise ==, sameRect treats a negative size and its standardized form as equal,
  // and also any two null rectangles shown here, whatever their other members. NaN stays unequal
  // even to itself, as in plain floating-point comparison.
  const Case cases[] = {
      {R(10, 20, 30, 40), R(10, 20, 30, 40), true},
      {R(40, 60, -30, -40), R(10, 20, 30, 40), true},
      {R(40, 20, -30, 40), R(10, 20, 30, 40), true},
      {R(10, 20, 30, 40), R(10, 20, 30, 41), false},
      {R(0, 0, 0, 0), R(0, 0, -0.0, 0), true},
      {Rect::null(), R(kInf, 5, 3, 3), true},
      {Rect::null(), R(0, 0, 0, 0), false},
      {R(0, 0, kNaN, 10), R(0, 0, kNaN, 10), false},
      // Sizes that are not negative are compared as stored, not rebuilt from the edges (which would
      // lose the unit width next to 1e16).
      {R(1e16, 0, 1, 1), R(1e16, 0, 0, 1), false},
      {R(0.1, 0, 0.2, 1), R(0.1, 0, 0.2, 1), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.a) + " vs " + testing::PrintToString(c.b));
    EXPECT_EQ(sameRect(c.a, c.b), c.same);
    EXPECT_EQ(sameRect(c.b, c.a), c.same);
  }
  // Two empty optionals are the same, an empty one never matches a rectangle, and two present ones
  // are compared after standardizing: (1, 1, -1, -1) covers 0 to 1 on both axes.
  EXPECT_TRUE(sameRect(std::optional<Rect>{}, std::optional<Rect>{}));
  EXPECT_FALSE(sameRect(std::optional<Rect>{}, std::optional<Rect>{R(0, 0, 1, 1)}));
  EXPECT_TRUE(sameRect(std::optional<Rect>{R(1, 1, -1, -1)}, std::optional<Rect>{R(0, 0, 1, 1)}));
}

TEST(RectIntersection, SharesAreaOnlyWhenBothHaveArea) {
  struct Case {
    Rect a, b;
    bool intersects;
    Rect intersection;
  };
  // Without shared area the result is the null rectangle, not a zero-sized one at the contact
  // point. In the last row x runs from 9.5 to 10 and y from 0 to -1 + 1.25, which gives 0.5 by
  // 0.25.
  const Case cases[] = {
      {R(0, 0, 10, 10), R(5, 5, 10, 10), true, R(5, 5, 5, 5)},
      {R(0, 0, 10, 10), R(2, 3, 4, 5), true, R(2, 3, 4, 5)},        // inside
      {R(10, 10, -10, -10), R(5, 5, 10, 10), true, R(5, 5, 5, 5)},  // negative size
      {R(0, 0, 10, 10), R(10, 0, 10, 10), false, Rect::null()},     // touching edge
      {R(0, 0, 10, 10), R(10, 10, 5, 5), false, Rect::null()},      // touching corner
      {R(0, 0, 10, 10), R(20, 20, 5, 5), false, Rect::null()},      // apart
      {R(0, 0, 10, 10), R(5, 5, 0, 0), false, Rect::null()},        // empty inside
      {R(0, 0, 10, 10), R(5, 0, 0, 10), false, Rect::null()},       // zero-width line inside
      {R(0, 0, 10, 10), Rect::null(), false, Rect::null()},
      {R(0, 0, 10, 10), R(9.5, -1, 10, 1.25), true, R(9.5, 0, 0.5, 0.25)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.a) + " & " + testing::PrintToString(c.b));
    EXPECT_EQ(c.a.intersects(c.b), c.intersects);
    EXPECT_EQ(c.b.intersects(c.a), c.intersects);
    EXPECT_EQ(c.a.intersection(c.b), c.intersection);
    EXPECT_EQ(c.b.intersection(c.a), c.intersection);
  }
}

TEST(RectUnion, IgnoresOnlyTheNullRectangle) {
  struct Case {
    Rect a, b, united;
  };
  // The union spans the smallest minimum to the largest maximum: 0 to 10 joined with 15 to 20
  // gives 0 to 20, gap included. Joining with null still standardizes the other operand, so (5, 5,
  // -5, -5) comes back as (0, 0, 5, 5).
  const Case cases[] = {
      {R(0, 0, 10, 10), R(20, 5, 5, 10), R(0, 0, 25, 15)},
      {R(0, 0, 10, 10), R(2, 2, 2, 2), R(0, 0, 10, 10)},
      {R(10, 10, -10, -10), R(20, 20, -5, -5), R(0, 0, 20, 20)},
      {R(0, 0, 10, 10), R(30, 30, 0, 0), R(0, 0, 30, 30)},  // empty rectangles count
      {R(0, 0, 10, 10), Rect::null(), R(0, 0, 10, 10)},
      {Rect::null(), R(5, 5, -5, -5), R(0, 0, 5, 5)},
      {Rect::null(), Rect::null(), Rect::null()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.a) + " | " + testing::PrintToString(c.b));
    EXPECT_EQ(c.a.unionWith(c.b), c.united);
    EXPECT_EQ(c.b.unionWith(c.a), c.united);
  }
}

TEST(RectContains, PointsExcludeTheMaximumEdges) {
  struct Case {
    Rect rect;
    Point point;
    bool inside;
  };
  // Because the maximum edges are excluded, two rectangles that share an edge do not both claim a
  // point on it. For (10, 10, -10, -10) the excluded corner is its own stored origin, since that
  // is the standardized maximum. A zero width leaves no x that qualifies.
  const Case cases[] = {
      {R(0, 0, 10, 10), {0, 0}, true},         {R(0, 0, 10, 10), {5, 5}, true},
      {R(0, 0, 10, 10), {10, 5}, false},       {R(0, 0, 10, 10), {5, 10}, false},
      {R(0, 0, 10, 10), {9.999, 9.999}, true}, {R(0, 0, 10, 10), {-0.001, 5}, false},
      {R(10, 10, -10, -10), {0, 0}, true},     {R(10, 10, -10, -10), {10, 10}, false},
      {R(0, 0, 0, 10), {0, 5}, false},         {Rect::null(), {0, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.rect) + " " + testing::PrintToString(c.point));
    EXPECT_EQ(c.rect.contains(c.point), c.inside);
  }
}

TEST(RectContains, RectanglesIncludeTheEdges) {
  struct Case {
    Rect outer, inner;
    bool inside;
  };
  // Here the far edges count: 2 + 8 = 10 still fits, 2 + 9 = 11 does not. An empty rectangle can
  // be inside, but null neither contains nor is contained.
  const Case cases[] = {
      {R(0, 0, 10, 10), R(0, 0, 10, 10), true}, {R(0, 0, 10, 10), R(2, 2, 8, 8), true},
      {R(0, 0, 10, 10), R(2, 2, 9, 8), false},  {R(0, 0, 10, 10), R(10, 10, -10, -10), true},
      {R(0, 0, 10, 10), R(5, 5, 0, 0), true},   {R(0, 0, 10, 10), R(-1, 0, 2, 2), false},
      {R(0, 0, 10, 10), Rect::null(), false},   {Rect::null(), R(0, 0, 1, 1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.outer) + " contains " + testing::PrintToString(c.inner));
    EXPECT_EQ(c.outer.contains(c.inner), c.inside);
  }
}

TEST(RectTransforms, InsetOffsetAndIntegral) {
  // Each inset applies to both opposite sides, so the size shrinks by twice the amount: 10 - 2 * 2
  // = 6 and 20 - 2 * 3 = 14. Negative insets grow it.
  EXPECT_EQ(R(0, 0, 10, 20).insetBy(2, 3), R(2, 3, 6, 14));
  EXPECT_EQ(R(0, 0, 10, 20).insetBy(-2, -3), R(-2, -3, 14, 26));
  EXPECT_EQ(R(10, 20, -10, -20).insetBy(2, 3), R(2, 3, 6, 14));
  // An inset that uses up the width exactly leaves an empty rectangle with its position; going
  // past that, as 5.5 does with 10 - 11 = -1, yields null instead of a negative size.
  EXPECT_EQ(R(0, 0, 10, 20).insetBy(5, 0), R(5, 0, 0, 20));
  EXPECT_TRUE(R(0, 0, 10, 20).insetBy(5.5, 0).isNull());
  EXPECT_TRUE(R(0, 0, 10, 20).insetBy(0, 11).isNull());
  EXPECT_TRUE(Rect::null().insetBy(-1, -1).isNull());

  EXPECT_EQ(R(1, 2, 3, 4).offsetBy(10, -20), R(11, -18, 3, 4));
  // The result is standardized as well as moved: the input covers x 1 to 4 and y 2 to 6, which
  // shifts to 2 to 5 and 3 to 7.
  EXPECT_EQ(R(4, 6, -3, -4).offsetBy(1, 1), R(2, 3, 3, 4));
  EXPECT_TRUE(Rect::null().offsetBy(1, 1).isNull());

  struct Case {
    Rect rect, integral;
  };
  // Minimum edges round down and maximum edges round up. For y -1.25 with height 0.5 the span
  // -1.25 to -0.75 becomes -2 to 0, height 2. An empty rectangle at 2.5 grows to 2 to 3 and so
  // gains area.
  const Case cases[] = {
      {R(0.5, 0.5, 1, 1), R(0, 0, 2, 2)},        {R(1, 2, 3, 4), R(1, 2, 3, 4)},
      {R(-0.5, -1.25, 1, 0.5), R(-1, -2, 2, 2)}, {R(1.2, 1.2, 0.1, 0.1), R(1, 1, 1, 1)},
      {R(3.5, 3.5, -1, -1), R(2, 2, 2, 2)},      {R(2.5, 2.5, 0, 0), R(2, 2, 1, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.rect));
    EXPECT_EQ(c.rect.integral(), c.integral);
  }
  EXPECT_TRUE(Rect::null().integral().isNull());
}

TEST(Rounding, HalvesGoAwayFromZero) {
  struct Case {
    double value, rounded;
  };
  // Ties are what matter: 2.5 gives 3, where rounding to even would give 2. At 1e16 neighbouring
  // doubles are 2 apart, so the last value is already whole and must come back unchanged.
  const Case cases[] = {{2.5, 3}, {-2.5, -3}, {2.4999, 2}, {0.5, 1}, {-0.5, -1},
                        {1.5, 2}, {3.5, 4},   {-0.49, -0}, {7, 7},   {1e16 + 2, 1e16 + 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(roundHalfAwayFromZero(c.value), c.rounded);
  }
}

}  // namespace
}  // namespace vidoduro
