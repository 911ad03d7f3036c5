/*
 * Pins down which coordinates count as a real place and what makes two places equal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TarnwickWeatherLocation/DockWeatherLocation.hpp"

namespace tarnwick {
namespace {

TEST(DockWeatherLocation, IsValidOnlyOnTheGlobe) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Both poles and both ends of the longitude range are inside, so 90 passes and 90.000001 fails.
  // NaN and the infinities are refused on either axis, even when the other coordinate is fine.
  const struct {
    double latitude, longitude;
    bool valid;
  } cases[] = {
      {90, -180, true},   {-90, 180, true},  {0, 0, true},        {59.91, 10.75, true},
      {90.000001, 0, false}, {0, 180.5, false}, {0, 181, false},  {-90.5, 0, false},
      {nan, 0, false},    {0, nan, false},   {inf, 0, false},     {0, -inf, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.latitude << ", " << c.longitude);
    const DockWeatherLocation place{"P", c.latitude, c.longitude};
    EXPECT_EQ(place.isValid(), c.valid);
  }
  // Validity rests on the coordinates alone, so an empty name is accepted.
  EXPECT_TRUE((DockWeatherLocation{"", 1, 2}).isValid());
}

TEST(DockWeatherLocation, EqualityComparesNameExactlyAndCoordinates) {
  const DockWeatherLocation oslo{"Oslo", 59.91, 10.75};
  EXPECT_EQ(oslo, (DockWeatherLocation{"Oslo", 59.91, 10.75}));
  // Names are compared with their case, so a place that differs only in one capital is another
  // place.
  EXPECT_NE(oslo, (DockWeatherLocation{"oslo", 59.91, 10.75}));
  EXPECT_NE(oslo, (DockWeatherLocation{"Oslo", 59.92, 10.75}));
  EXPECT_NE(oslo, (DockWeatherLocation{"Oslo", 59.91, 10.76}));
}

}  // namespace
}  // namespace tarnwick
