/*
 * Checks how a weather location is read from JSON and written back. A good place must survive
 * decoding, encoding and decoding again unchanged; a bad one must throw a DecodingError whose kind
 * and key path tell a caller what was wrong. Missing or mistyped keys report themselves, while
 * coordinates out of range share one error.
 */
#include <gtest/gtest.h>

#include <string>

#include "VidoDuro/Content/WeatherLocationCoding.hpp"

namespace vidoduro {
namespace {

using Place = tarnwick::DockWeatherLocation;

TEST(WeatherLocationCoding, ReadsValidPlacesAndWritesThemBack) {
  // The limits of 90 and 180 degrees are inclusive, an empty name is allowed, key order is free
  // and an unknown key such as "extra" is ignored.
  const struct {
    const char* json;
    Place place;
  } cases[] = {
      {R"({"name":"North Pole","latitude":90,"longitude":-180})", {"North Pole", 90, -180}},
      {R"({"name":"","latitude":-33.8688,"longitude":151.2093,"extra":1})", {"", -33.8688, 151.2093}},
      {R"({"longitude":0,"latitude":-90,"name":"S"})", {"S", -90, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const Place place = json::decode<Place>(c.json);
    EXPECT_EQ(place, c.place);
    EXPECT_TRUE(place.isValid());
    EXPECT_EQ(json::decode<Place>(json::encodeToString(place)), place);
  }
  // Comparing the exact text fixes the written key order as well as the values.
  EXPECT_EQ(json::encodeToString(Place{"Oslo", 59.91, 10.75}), R"({"name":"Oslo","latitude":59.91,"longitude":10.75})");
}

TEST(WeatherLocationCoding, RefusesPlacesOffTheGlobeAtLatitude) {
  for (const char* json : {R"({"name":"x","latitude":90.000001,"longitude":0})",
                           R"({"name":"x","latitude":0,"longitude":180.5})",
                           R"({"name":"x","latitude":10,"longitude":200})",
                           R"({"name":"x","latitude":-91,"longitude":-181})"}) {
    SCOPED_TRACE(json);
    try {
      (void)json::decode<Place>(json);
      // Without this line a decode that returns normally would skip the catch block and the test
      // would pass.
      ADD_FAILURE() << "decoded";
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.kind, DecodingError::Kind::dataCorrupted);
      // The pair is checked as a whole and reported under latitude, even when only the longitude
      // is off, as with 180.5.
      EXPECT_EQ(e.path(), "latitude");
      EXPECT_EQ(e.debugDescription, "a weather location needs finite geographic coordinates");
    }
  }
}

TEST(WeatherLocationCoding, MissingOrMistypedKeysFailWithTheirOwnError) {
  const struct {
    const char* json;
    DecodingError::Kind kind;
    const char* path;
  } cases[] = {
      {R"({"latitude":1,"longitude":2})", DecodingError::Kind::keyNotFound, "name"},
      {R"({"name":null,"latitude":1,"longitude":2})", DecodingError::Kind::valueNotFound, "name"},
      {R"({"name":"x","latitude":"1","longitude":2})", DecodingError::Kind::typeMismatch, "latitude"},
      {R"({"name":"x","latitude":1})", DecodingError::Kind::keyNotFound, "longitude"},
      {R"({"name":3,"latitude":100,"longitude":2})", DecodingError::Kind::typeMismatch, "name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      (void)json::decode<Place>(c.json);
      ADD_FAILURE() << "decoded";
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.kind, c.kind);
      EXPECT_EQ(e.path(), c.path);
    }
  }
}

TEST(WeatherLocationCoding, RefusesToWriteANonFiniteCoordinate) {
  // JSON has no number for NaN, so encoding has to throw instead of producing text.
  EXPECT_THROW((void)json::encodeToString(Place{"x", std::numeric_limits<double>::quiet_NaN(), 0}), EncodingError);
}

}  // namespace
}  // namespace vidoduro
