#include "VidoDuro/Windows/ReplyThrottle.hpp"

#include <algorithm>

namespace vidoduro {

std::optional<double> ReplyThrottle::request(double now) {
  if (pending) return std::nullopt;
  pending = true;
  if (!lastReply) return 0.0;
  const double elapsed = now - *lastReply;
  // The dates come from the wall clock, which can step back: a negative (or NaN) elapsed time must
  // not stretch the wait, or every request in between would be swallowed by `pending`.
  if (!(elapsed >= 0)) return interval;
  return std::max(0.0, interval - elapsed);
}

void ReplyThrottle::replied(double now) {
  pending = false;
  lastReply = now;
}

}  // namespace vidoduro
