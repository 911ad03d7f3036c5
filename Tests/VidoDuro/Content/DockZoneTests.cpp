#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "VidoDuro/Content/DockZone.hpp"

namespace vidoduro {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

void expectRect(const Rect& actual, const Rect& expected) {
  EXPECT_DOUBLE_EQ(actual.origin.x, expected.origin.x);
  EXPECT_DOUBLE_EQ(actual.origin.y, expected.origin.y);
  EXPECT_DOUBLE_EQ(actual.size.width, expected.size.width);
  EXPECT_DOUBLE_EQ(actual.size.height, expected.size.height);
}

TEST(DockZoneNormalising, BringsAnyRectangleIntoTheUnitSquare) {
  struct Case {
    Rect in, out;
  };
  const Case cases[] = {
      {Rect::make(0.9, 0.9, 0.5, 0.5), Rect::make(0.5, 0.5, 0.5, 0.5)},
      {Rect::make(0.2, 0.3, 0.01, 0.5), Rect::make(0.2, 0.3, 0.04, 0.5)},
      {Rect::make(0.5, 0.1, 2, 0.2), Rect::make(0, 0.1, 1, 0.2)},
      {Rect::make(0.2, 0.1, -0.3, 0.2),
       Rect::make(0.2, 0.1, 0.3, 0.2)},  // stored origin, positive size
      {Rect::make(nan, 0.1, 0.3, 0.2), Rect::make(0, 0.1, 0.3, 0.2)},
      {Rect::make(0.1, -inf, 0.3, 0.2), Rect::make(0.1, 0, 0.3, 0.2)},
      {Rect::make(-0.5, 0.1, inf, nan), Rect::make(0, 0.1, 0.04, 0.04)},
      {Rect::make(0.3, 0.97, 0.2, 0), Rect::make(0.3, 0.96, 0.2, 0.04)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.origin.x << "," << c.in.origin.y << ","
                                    << c.in.size.width << "," << c.in.size.height);
    expectRect(DockZone(c.in).rect, c.out);
  }
  // A zero origin, negative zero included, is stored (and so written) as plain 0.
  const DockZone zero(Rect::make(-0.0, -0.0, 0.5, 0.5));
  EXPECT_FALSE(std::signbit(zero.rect.origin.x));
  EXPECT_FALSE(std::signbit(zero.rect.origin.y));
}

TEST(DockZoneFrame, PlacesTheFractionsInTheDisplayFrame) {
  expectRect(DockZone(Rect::make(0.25, 0.5, 0.5, 0.25)).frame(Rect::make(100, 50, 800, 400)),
             Rect::make(300, 250, 400, 100));
}

TEST(DockZoneReading, AcceptsPositiveNormalizedRectanglesAsStored) {
  const char* accepted[] = {
      R"({"rect":[[0,0],[1,1.0000000005]]})",
      R"({"rect":[[0.1,0.1],[0.02,0.5]]})",   // below the minimum extent
      R"({"rect":[[0.5,0.5],[-0.5,0.25]]})",  // standardised it lies inside
  };
  for (const char* text : accepted) {
    SCOPED_TRACE(text);
    const DockZone zone = json::decode<DockZone>(text);
    EXPECT_EQ(json::encodeToString(zone), text);  // kept exactly as read
  }
}

TEST(DockZoneReading, RefusesOtherRectanglesWithOneReason) {
  const char* refused[] = {
      R"({"rect":[[0,0],[1,1.01]]})",     R"({"rect":[[0,0],[0,0.5]]})",
      R"({"rect":[[-0.1,0],[0.5,0.5]]})", R"({"rect":[[0.7,0],[0.4,0.5]]})",
      R"({"rect":[[0,0],[0.5,0]]})",      R"({"rect":[[0.2,0],[-0.3,0.5]]})",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    try {
      json::decode<DockZone>(text);
      ADD_FAILURE() << "read";
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.kind, DecodingError::Kind::dataCorrupted);
      EXPECT_EQ(e.path(), "rect");
      EXPECT_EQ(e.debugDescription, DockZoneReasons::notNormalized);
    }
  }
  EXPECT_THROW(json::decode<DockZone>(R"({})"), DecodingError);
  EXPECT_THROW(json::decode<DockZone>(R"({"rect":[0,0,1,1]})"), DecodingError);
}

}  // namespace
}  // namespace vidoduro
