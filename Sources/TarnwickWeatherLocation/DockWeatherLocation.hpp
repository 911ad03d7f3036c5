#pragma once

#include <string>

namespace tarnwick {

// The place a weather widget shows: a name and geographic coordinates. Pure data: nothing here
// fetches weather or resolves names. The constructor stores any values; callers ask `isValid()`.
struct DockWeatherLocation {
  std::string name;    // as shown; any text, empty allowed
  double latitude;     // degrees, north positive
  double longitude;    // degrees, east positive

  // Both coordinates finite, |latitude| <= 90 and |longitude| <= 180.
  bool isValid() const noexcept;

  // Names compare exactly (letter case counts); coordinates as real numbers.
  bool operator==(const DockWeatherLocation&) const = default;
};

// Whether a latitude and longitude name a point on the globe; the rule of isValid().
bool areValidCoordinates(double latitude, double longitude) noexcept;

}  // namespace tarnwick
