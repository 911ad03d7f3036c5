/*
 * Decides whether window listings and captures may start, backing off after failures. Both share
 * one failure count and pause, so a failed capture also delays listings. A listing reported
 * through `listingBegan` makes `mayList` refuse others until `listingEnded`.
 */
#include "VidoDuro/Windows/CaptureGate.hpp"

#include <algorithm>
#include <cmath>

namespace vidoduro {

CaptureGate::State CaptureGate::state(double now) const {
  if (declined_) return State::declined();
  if (listingInFlight_) return State::waiting();
  if (quietUntil_ > now) return State::cooling(quietUntil_);
  return State::ready();
}

bool CaptureGate::mayList(bool granted, double now) {
  if (!granted) {
    reset();
    return false;
  }
  return !declined_ && !listingInFlight_ && !(quietUntil_ > now);
}

bool CaptureGate::mayCapture(bool granted, double now) {
  if (!granted) {
    reset();
    return false;
  }
  return !declined_ && now >= quietUntil_;
}

void CaptureGate::listingEnded(Outcome outcome, double now) {
  listingInFlight_ = false;
  record(outcome, now);
}

void CaptureGate::reset() {
  declined_ = false;
  failures_ = 0;
  quietUntil_ = -std::numeric_limits<double>::infinity();
}

void CaptureGate::record(Outcome outcome, double now) {
  switch (outcome) {
    case Outcome::success:
      failures_ = 0;
      quietUntil_ = -std::numeric_limits<double>::infinity();
      break;
    case Outcome::failure: {
      if (failures_ < std::numeric_limits<std::int64_t>::max()) ++failures_;
      // The first failure pauses for 60 seconds, the second for 120 and the sixth for 1920; the
      // seventh would give 3840 and is cut to 3600. Capping the exponent keeps the cast to int in
      // range.
      const auto doublings = static_cast<int>(std::min<std::int64_t>(failures_ - 1, maxDoublings));
      quietUntil_ = now + std::min(longestCooldown, std::ldexp(firstCooldown, doublings));
      break;
    }
    case Outcome::declinedByUser:
      declined_ = true;
      break;
  }
}

}  // namespace vidoduro
