/*
 * Applies one coordinate rule with inclusive limits: latitude 90 and longitude 180 pass, while
 * 90.1 degrees latitude, NaN and infinities fail.
 */
#include "TarnwickWeatherLocation/DockWeatherLocation.hpp"

#include <cmath>

namespace tarnwick {

bool areValidCoordinates(double latitude, double longitude) noexcept {
  return std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90 &&
         std::fabs(longitude) <= 180;
}

bool DockWeatherLocation::isValid() const noexcept { return areValidCoordinates(latitude, longitude); }

}  // namespace tarnwick
