#pragma once

#include <optional>

namespace vidoduro {

// Paces the answers to other apps' reserved-area requests: at most one reply promised at a time,
// and replies at least `interval` apart. Times are dates in seconds; the caller posts the reply
// after the delay `request` gives and then calls `replied`.
struct ReplyThrottle {
  static constexpr double interval = 0.25;  // seconds between two replies, at least

  std::optional<double> lastReply;  // when the last reply was sent
  bool pending = false;             // a reply has been promised and not yet sent

  bool operator==(const ReplyThrottle&) const = default;

  // None while a reply is promised (this request adds nothing); else promises one and gives its
  // delay in seconds: 0 before the first reply, else what is left of `interval` since the last
  // one, never more than `interval` (a clock that stepped back, or a NaN, waits `interval`).
  std::optional<double> request(double now);

  // The promised reply went out at `now`.
  void replied(double now);
};

}  // namespace vidoduro
