#pragma once

#include <limits>

namespace vidoduro {

// One scroll event over a dock icon.
struct ScrollSample {
  double deltaX = 0;      // horizontal scroll distance, points
  double deltaY = 0;      // vertical scroll distance, points
  bool precise = false;   // pixel deltas (a trackpad); false for a line-stepping wheel
  bool began = false;     // the event starts a gesture
  bool ended = false;     // the event ends a gesture
  bool momentum = false;  // the event belongs to the momentum phase after the fingers lifted
  bool inverted = false;  // the device reports inverted deltas (natural scrolling)
  double time = 0;        // seconds, on the caller's clock

  bool operator==(const ScrollSample&) const = default;
};

// Turns a stream of scroll events over one icon into discrete steps: a precise device steps once
// per `pointsPerStep` of mostly vertical distance, a wheel once per notch, and neither more often
// than every `minimumInterval` seconds. Momentum after the fingers lift never steps. A plain value
// for one thread; time comes only from the samples.
class ScrollStepper {
 public:
  static constexpr double pointsPerStep = 40;
  static constexpr double minimumInterval = 0.12;  // seconds between two steps, at least
  static constexpr double staleAfter = 0.5;  // seconds without a sample that forget the distance

  ScrollStepper() = default;

  // Forgets the distance gathered toward the next step; the times of the last step and sample stay.
  void reset() { accumulated_ = 0; }

  // Takes one sample; answers +1 or -1 for one step (the sign of the vertical distance, flipped
  // for an inverted device) or 0 for none. A sample with a non-finite time answers 0 and changes
  // nothing, so one broken event cannot stall or unlock the interval for later ones.
  int feed(const ScrollSample& sample);

  bool operator==(const ScrollStepper&) const = default;

 private:
  double accumulated_ = 0;  // precise distance gathered toward the next step, points
  double lastStep_ = -std::numeric_limits<double>::infinity();
  double lastSample_ = -std::numeric_limits<double>::infinity();
};

}  // namespace vidoduro
