#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// The search behind every "lower by one point while it does not fit" rule of the layout: a walk
// down from a huge or infinite size would never end (c - 1 == c), so it is replaced by a bisection
// over the same test. Short walks are taken step by step, which gives the identical answer
// without relying on the test being monotone. Above 2^52 the candidates are the doubles
// themselves (all whole numbers there), searched by bisection over their bit patterns.

namespace vidoduro::DockGeometry {

namespace fitting_detail {
inline std::uint64_t bitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}
inline double doubleOf(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
}  // namespace fitting_detail

template <typename Fits>
double largestFitting(double start, double minimumValue, Fits fits) {
  constexpr double largestExact = 4503599627370496.0;  // 2^52: below it, n - 1 is exact
  constexpr double shortWalk = 512;
  if (!(start > minimumValue)) return start;  // the walk does not start (NaN included)
  if (start > largestExact) {
    // The walk's first test is the start itself; only past it does the walk stall.
    if (fits(start)) return start;
    if (fits(largestExact)) {
      // From 2^52 up every double is a whole number and positive doubles are ordered like their
      // bit patterns: bisect over those for the largest one that fits.
      // Invariant: fits(lo) and !fits(hi), as bit patterns.
      std::uint64_t lo = fitting_detail::bitsOf(largestExact), hi = fitting_detail::bitsOf(start);
      while (hi - lo > 1) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        if (fits(fitting_detail::doubleOf(mid))) {
          lo = mid;
        } else {
          hi = mid;
        }
      }
      return fitting_detail::doubleOf(lo);
    }
  }
  const double c = start > largestExact ? largestExact : start;
  // The walk's candidates are c - k for k = 0 ... last, all above minimumValue; when none fits it
  // ends at c - (last + 1), the first value at or below minimumValue.
  const double last = std::ceil(c - minimumValue) - 1;
  if (last <= shortWalk) {
    for (double k = 0; k <= last; k += 1) {
      if (fits(c - k)) return c - k;
    }
    return c - (last + 1);
  }
  if (fits(c)) return c;
  if (!fits(c - last)) return c - (last + 1);
  // Invariant: !fits(c - failing) and fits(c - fitting), failing < fitting.
  double failing = 0, fitting = last;
  while (fitting - failing > 1) {
    const double mid = std::floor((failing + fitting) / 2);
    if (fits(c - mid)) {
      fitting = mid;
    } else {
      failing = mid;
    }
  }
  return c - fitting;
}

}  // namespace vidoduro::DockGeometry
