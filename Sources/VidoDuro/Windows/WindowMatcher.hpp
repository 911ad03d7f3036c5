#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VidoDuro/Support/Geometry.hpp"

namespace vidoduro {

// One window as one of the app's two window sources describes it.
struct WindowDescriptor {
  std::string title;  // as the source gives it; may be empty
  Rect frame;         // both lists handed to the matcher use one coordinate space

  // Titles compare under canonical equivalence, frames as rectangles (sameRect).
  bool operator==(const WindowDescriptor& other) const;
};

// One entry of a window preview.
struct PreviewEntryPlan {
  std::optional<std::int64_t>
      listed;  // index in the listed windows; none: known only from pictures
  std::optional<std::int64_t> candidate;  // index of the picture-source window; none: no picture

  bool operator==(const PreviewEntryPlan&) const = default;
};

// Pairs the windows the app lists for an app (titles and frames) with the windows it can take
// pictures of, which share no identifiers with them, and plans a preview's entries. Pure.
namespace WindowMatcher {

inline constexpr double tolerance = 2;  // points each frame number may differ by

// A window of the picture source.
struct Candidate {
  WindowDescriptor window;
  bool isOnScreen = false;
  bool operator==(const Candidate&) const = default;
};

// Whether two frames agree: the smallest x, smallest y, width and height of their standard forms
// differ by at most `tolerance` each. A number that is not finite agrees with nothing.
bool framesAgree(const Rect& a, const Rect& b);

// For each listed window, in order, the index of its candidate or none. Three passes, each pairing
// only where the pair is unambiguous both ways (the one hit of a listed window has that listed
// window as its only unmatched hit): title and frame, then frame alone, then title alone. An empty
// listed title never matches by title.
std::vector<std::optional<std::int64_t>> match(const std::vector<WindowDescriptor>& listed,
                                               const std::vector<WindowDescriptor>& candidates);

// The preview's entries. Without a listing, one entry per candidate. With one, an entry per listed
// window in order (with its match), then in candidate order each unmatched candidate that is off
// screen, titled, and not titled like a listed window that stayed unmatched.
std::vector<PreviewEntryPlan> plan(const std::optional<std::vector<WindowDescriptor>>& listed,
                                   const std::vector<Candidate>& candidates);

}  // namespace WindowMatcher

}  // namespace vidoduro
