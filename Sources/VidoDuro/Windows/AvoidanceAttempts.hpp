#pragma once

#include <cstdint>
#include <unordered_map>

#include "VidoDuro/Support/Geometry.hpp"

namespace vidoduro {

// How often window avoidance may move one process's window to one frame, and a generation
// counter for the caller's asynchronous work. One owner mutates it at a time.
struct AvoidanceAttempts {
  struct Tried {
    Rect frame;  // the frame last attempted, global top-left points
    std::int64_t count;

    bool operator==(const Tried& other) const {
      return sameRect(frame, other.frame) && count == other.count;
    }
  };

  static constexpr std::int64_t limit = 3;     // attempts per process and frame
  static constexpr double settleDelay = 0.05;  // seconds the caller lets a moved window settle

  std::unordered_map<std::int32_t, Tried> tried;  // by process id
  std::int64_t generation = 0;

  bool operator==(const AvoidanceAttempts&) const = default;

  // Starts a new generation of the caller's work and returns it.
  std::int64_t arrived() { return ++generation; }
  // Whether `generation` is the newest one.
  bool isLatest(std::int64_t candidate) const { return candidate == generation; }

  // Whether the caller may write `frame` to the process's window now: the same frame (sameRect)
  // at most `limit` times in a row; another frame starts a new count.
  bool allows(std::int32_t pid, const Rect& frame);

  // Forgets the process's attempts.
  void clear(std::int32_t pid) { tried.erase(pid); }
};

}  // namespace vidoduro
