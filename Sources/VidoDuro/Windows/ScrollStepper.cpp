#include "VidoDuro/Windows/ScrollStepper.hpp"

#include <cmath>

namespace vidoduro {

namespace {

int sign(double value) { return value > 0 ? 1 : -1; }

}  // namespace

int ScrollStepper::feed(const ScrollSample& sample) {
  if (!std::isfinite(sample.time)) return 0;
  if (sample.began || sample.time - lastSample_ > staleAfter) accumulated_ = 0;
  lastSample_ = sample.time;

  const auto step = [&]() -> int {
    if (sample.momentum || !std::isfinite(sample.deltaX) || !std::isfinite(sample.deltaY)) return 0;
    if (sample.deltaY == 0 || std::fabs(sample.deltaY) < std::fabs(sample.deltaX)) return 0;
    const double distance = sample.inverted ? -sample.deltaY : sample.deltaY;
    const bool intervalPassed = sample.time - lastStep_ >= minimumInterval;
    if (!sample.precise) {
      if (!intervalPassed) return 0;
      lastStep_ = sample.time;
      return sign(distance);
    }
    if (accumulated_ != 0 && sign(accumulated_) != sign(distance)) accumulated_ = 0;
    accumulated_ += distance;
    if (std::fabs(accumulated_) < pointsPerStep) return 0;
    if (!intervalPassed) {
      // Held at one step's worth, so the step comes as soon as the interval allows and no more
      // than one step is ever owed.
      accumulated_ = sign(accumulated_) * pointsPerStep;
      return 0;
    }
    const int direction = sign(accumulated_);
    accumulated_ = 0;
    lastStep_ = sample.time;
    return direction;
  }();

  if (sample.ended) accumulated_ = 0;
  return step;
}

}  // namespace vidoduro
