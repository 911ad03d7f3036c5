/*
 * Converts a weather place to and from a JSON object, judging its coordinates only when reading.
 */
#include "VidoDuro/Content/WeatherLocationCoding.hpp"

namespace vidoduro::json {

tarnwick::DockWeatherLocation Coding<tarnwick::DockWeatherLocation>::decode(const Decoder& in) {
  // Braced initialisers run left to right, so a fault in the name is reported before one in the
  // latitude, and that before the longitude.
  tarnwick::DockWeatherLocation place{in.required<std::string>("name"), in.required<double>("latitude"),
                                      in.required<double>("longitude")};
  if (!place.isValid()) {
    const Decoder latitude = in.nested("latitude");
    latitude.dataCorrupted(std::string(invalidCoordinatesMessage));
  }
  return place;
}

Value Coding<tarnwick::DockWeatherLocation>::encode(const tarnwick::DockWeatherLocation& value) {
  Value out = Value::object();
  out.set("name", Value(value.name));
  out.set("latitude", Value(value.latitude));
  out.set("longitude", Value(value.longitude));
  return out;
}

}  // namespace vidoduro::json
