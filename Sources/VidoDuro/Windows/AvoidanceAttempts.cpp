/*
 * Stops endless repeats of one window move: a process's fourth request in a row for the same frame
 * is refused, while another frame restarts the count.
 */
#include "VidoDuro/Windows/AvoidanceAttempts.hpp"

namespace vidoduro {

bool AvoidanceAttempts::allows(std::int32_t pid, const Rect& frame) {
  const auto it = tried.find(pid);
  if (it != tried.end() && sameRect(it->second.frame, frame)) {
    if (it->second.count >= limit) return false;
    ++it->second.count;
    return true;
  }
  tried.insert_or_assign(pid, Tried{frame, 1});
  return true;
}

}  // namespace vidoduro
