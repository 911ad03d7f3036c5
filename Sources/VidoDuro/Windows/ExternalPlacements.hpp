#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "VidoDuro/Support/Geometry.hpp"

namespace vidoduro {

// The windows a sibling app of the same maker has just placed, as it announces them, so that
// window avoidance leaves them alone. An announcement counts for `lifetime` seconds until a
// window is seen at its frame (`protects`); from then on it counts until newer announcements push
// it out or the same window is announced again. Frames are in global top-left points; times are
// dates in seconds.
struct ExternalPlacements {
  struct Entry {
    std::int32_t pid;  // the process owning the placed window
    Rect frame;        // where the sibling placed it
    double announced;  // when the announcement was recorded
    bool confirmed;    // a window was seen at that frame since

    bool operator==(const Entry& other) const {
      return pid == other.pid && sameRect(frame, other.frame) && announced == other.announced &&
             confirmed == other.confirmed;
    }
  };

  // What a sibling message announces.
  struct Placement {
    std::int32_t pid;
    Rect frame;

    bool operator==(const Placement& other) const {
      return pid == other.pid && sameRect(frame, other.frame);
    }
  };

  static constexpr std::string_view notificationName = "com.Orvell.Vistrel.windowPlaced";
  static constexpr double lifetime = 2;        // seconds an unconfirmed announcement counts
  static constexpr double tolerance = 2;       // points a frame may differ and still match
  static constexpr std::size_t capacity = 16;  // entries kept, the newest
  static constexpr std::size_t maxMessageBytes = 4096;

  std::vector<Entry> entries;  // oldest first

  bool operator==(const ExternalPlacements&) const = default;

  // Reads a sibling message: {"schema": 1, "pid": n, "frame": {"x", "y", "width", "height"}}, other
  // keys ignored. None for a text over maxMessageBytes (not read at all), malformed, too deep or
  // wrongly typed JSON, a schema other than 1, a pid outside 1 ... 2^31 - 1, a non-finite frame or
  // one without area, or a frame no display takes: a display must share an area with it and be at
  // least its size less `tolerance` in each direction. Then `acceptsPID` is asked once, and its
  // refusal gives none.
  static std::optional<Placement> parse(std::string_view text, const std::vector<Rect>& displays,
                                        const std::function<bool(std::int32_t)>& acceptsPID);

  // Records an announcement at `now`, replacing the process's entries at a matching frame and
  // keeping the newest `capacity`.
  void record(std::int32_t pid, const Rect& frame, double now);

  // Whether the window of `pid` at `frame` was just placed by the sibling: expires unconfirmed
  // entries older than `lifetime`, then confirms the oldest entry of the process at a matching
  // frame and answers true, or answers false when there is none.
  bool protects(std::int32_t pid, const Rect& frame, double now);

  // Whether two frames match: minimum x and y, width and height of the standardized rectangles
  // each within `tolerance`, inclusive.
  static bool framesMatch(const Rect& a, const Rect& b);
};

}  // namespace vidoduro
