#pragma once

#include "TarnwickWeatherLocation/DockWeatherLocation.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

// The JSON form of a weather place, {"name", "latitude", "longitude"}, all three required.
// It lives on this side because the weather library itself depends on nothing.
namespace vidoduro::json {

template <>
struct Coding<tarnwick::DockWeatherLocation> {
  static constexpr std::string_view invalidCoordinatesMessage = "a weather location needs finite geographic coordinates";

  // A missing key or a value of the wrong type fails with that key's error; coordinates off the
  // globe fail as data corruption at "latitude", whichever of the two is at fault.
  static tarnwick::DockWeatherLocation decode(const Decoder& in);
  // Writes the three fields unchanged; a non-finite coordinate fails the write.
  static Value encode(const tarnwick::DockWeatherLocation& value);
};

}  // namespace vidoduro::json
