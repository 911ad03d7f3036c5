#include "VidoDuro/Windows/WindowCatalogProjection.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace vidoduro::WindowCatalogProjection {

namespace {

// Window-server frames are bucketed by process and by the grid cell of their origin. A frame near
// another has its origin within frameTolerance of the other's, so a lookup visits the cells that
// the origin's surroundings (with a margin for rounding) overlap: one or two per axis, as the
// cells are much wider than that, yet small enough that a cell of one process rarely holds more
// than the frame sought. A power of two keeps the division exact.
constexpr double kCellSize = 16;
constexpr double kReach = frameTolerance + 0.5;
static_assert(kCellSize > 2 * kReach);

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// The cell of one origin component. Clamping keeps the cell a monotone function of the
// coordinate, so frames far out merely share a cell.
std::int32_t cellOf(double coordinate) {
  const double cell = std::floor(coordinate / kCellSize);
  if (!(cell > std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (!(cell < std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(cell);
}

// Dense numbers for the processes of both lists, so the grid compares small integers. Listings
// come app by app, so the last answer is kept at hand.
class ProcessNumbers {
 public:
  std::uint32_t of(const ProcessInstanceID& process) {
    if (last_ && *last_ == process) return lastNumber_;
    const auto it =
        numbers_.try_emplace(process, static_cast<std::uint32_t>(numbers_.size())).first;
    last_ = &it->first;
    lastNumber_ = it->second;
    return lastNumber_;
  }

 private:
  std::unordered_map<ProcessInstanceID, std::uint32_t> numbers_;
  const ProcessInstanceID* last_ = nullptr;  // node keys stay put while the map grows
  std::uint32_t lastNumber_ = 0;
};

// The valid window-server frames in an open-addressing table keyed by (process, cell). The
// frames of one cell lie side by side, in list order, copied with their capture times and
// on-screen flags so that a lookup reads one slot and one run of nodes and touches no record.
class FrameGrid {
 public:
  struct Node {
    Rect frame;
    double capturedAt;
    std::uint32_t record;  // index in the list
    std::optional<bool> isOnScreen;
  };

  FrameGrid(const std::vector<CGWindowRecord>& records, const std::vector<std::uint32_t>& process) {
    std::size_t capacity = 16;
    while (capacity < 2 * records.size()) capacity *= 2;
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
    // Count the frames per cell, give each cell its run, then fill the runs in list order.
    std::vector<std::uint32_t> slotOf(records.size(), kNone);
    for (std::size_t i = 0; i < records.size(); ++i) {
      const Rect& frame = records[i].frame;
      if (!isValid(frame)) continue;
      const Key key = homeKey(process[i], frame);
      const std::size_t at = probe(key);
      slots_[at].key = key;
      ++slots_[at].count;
      slotOf[i] = static_cast<std::uint32_t>(at);
    }
    std::uint32_t begin = 0;
    for (Slot& slot : slots_) {
      slot.begin = begin;
      begin += slot.count;
      slot.count = 0;
    }
    nodes_.resize(begin);
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (slotOf[i] == kNone) continue;
      Slot& slot = slots_[slotOf[i]];
      const CGWindowRecord& r = records[i];
      nodes_[slot.begin + slot.count++] =
          Node{r.frame, r.capturedAt, static_cast<std::uint32_t>(i), r.isOnScreen};
    }
  }

  // Cache hints for a lookup to come around `frame`, in two stages some records apart: the first
  // fetches the slot of the frame's own cell, the second the nodes that slot names. They change
  // nothing; a large list spends most of its time waiting for memory otherwise.
  void prefetchSlot(std::uint32_t process, const Rect& frame) const {
    __builtin_prefetch(&slots_[home(homeKey(process, frame))]);
  }
  void prefetchNodes(std::uint32_t process, const Rect& frame) const {
    const Slot& slot = slots_[home(homeKey(process, frame))];
    if (slot.count > 0) __builtin_prefetch(&nodes_[slot.begin]);
  }

  // Calls visit(node) for every valid frame of `process` in the cells around `frame`, each cell
  // once.
  template <class Visit>
  void around(std::uint32_t process, const Rect& frame, Visit&& visit) const {
    std::int32_t columns[3], rows[3];
    const int columnCount = cellsAround(frame.origin.x, columns);
    const int rowCount = cellsAround(frame.origin.y, rows);
    for (int c = 0; c < columnCount; ++c) {
      for (int r = 0; r < rowCount; ++r) {
        const Slot& slot = slots_[probe(Key{columns[c], rows[r], process})];
        for (std::uint32_t n = slot.begin, end = slot.begin + slot.count; n < end; ++n)
          visit(nodes_[n]);
      }
    }
  }

 private:
  struct Key {
    std::int32_t column = 0;
    std::int32_t row = 0;
    std::uint32_t process = 0;
    bool operator==(const Key&) const = default;
  };
  struct Slot {
    Key key;
    std::uint32_t begin = 0;  // the cell's run in nodes_
    std::uint32_t count = 0;  // 0: empty
  };

  static Key homeKey(std::uint32_t process, const Rect& frame) {
    return Key{cellOf(frame.origin.x), cellOf(frame.origin.y), process};
  }

  // The distinct cells of coordinate - kReach, coordinate and coordinate + kReach, in order.
  static int cellsAround(double coordinate, std::int32_t (&cells)[3]) {
    int count = 0;
    for (double v : {coordinate - kReach, coordinate, coordinate + kReach}) {
      const std::int32_t cell = cellOf(v);
      if (count == 0 || cells[count - 1] != cell) cells[count++] = cell;
    }
    return count;
  }

  // The slot holding `key`, or the empty slot where it would go. The table is at least twice as
  // large as the frames, so probing always ends.
  std::size_t probe(const Key& key) const {
    for (std::size_t at = home(key);; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      if (slot.count == 0 || slot.key == key) return at;
    }
  }

  // Where probing for `key` starts.
  std::size_t home(const Key& key) const {
    std::uint64_t h = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.column)) << 32) |
                      static_cast<std::uint32_t>(key.row);
    h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDULL + key.process;
    h = (h ^ (h >> 33)) * 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return static_cast<std::size_t>(h) & mask_;
  }

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::vector<Node> nodes_;  // the valid frames, cell by cell
};

// A finite age in 0 ... maxCaptureAge; -0 compares equal to 0.
bool freshAge(double age) { return std::isfinite(age) && age >= 0 && age <= maxCaptureAge; }

}  // namespace

bool isValid(const Rect& r) {
  const double x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h) &&
         std::isfinite(x + w) && std::isfinite(y + h) && w > 0 && h > 0;
}

bool isFresh(double capturedAt, double now) {
  return std::isfinite(capturedAt) && std::isfinite(now) && freshAge(now - capturedAt);
}

bool areNear(const Rect& a, const Rect& b) {
  return std::fabs(a.origin.x - b.origin.x) <= frameTolerance &&
         std::fabs(a.origin.y - b.origin.y) <= frameTolerance &&
         std::fabs(a.size.width - b.size.width) <= frameTolerance &&
         std::fabs(a.size.height - b.size.height) <= frameTolerance;
}

std::optional<std::string> display(const Rect& rect, const std::vector<CatalogDisplay>& among) {
  if (!isValid(rect) || among.empty()) return std::nullopt;
  double bestArea = 0;
  const CatalogDisplay* best = nullptr;
  bool tie = false;
  for (const CatalogDisplay& d : among) {
    if (!isValid(d.bounds)) continue;
    const Rect shared = rect.intersection(d.bounds);
    if (shared.isNull() || !(shared.size.width > 0) || !(shared.size.height > 0)) continue;
    const double area = shared.size.width * shared.size.height;
    if (!std::isfinite(area)) return std::nullopt;
    if (area > bestArea) {
      bestArea = area;
      best = &d;
      tie = false;
    } else if (area == bestArea) {
      tie = true;
    }
  }
  if (tie || best == nullptr) return std::nullopt;
  return best->uuid;
}

std::unordered_map<WindowActionToken, WindowLocationEvidence> join(
    const std::vector<AXWindowRecord>& ax, const std::vector<CGWindowRecord>& cg,
    const CatalogStamp& stamp, const std::vector<CatalogDisplay>& displays, double now) {
  std::unordered_map<WindowActionToken, WindowLocationEvidence> out;
  if (ax.empty() || cg.empty()) return out;
  ProcessNumbers numbers;
  std::vector<std::uint32_t> cgProcess(cg.size());
  for (std::size_t j = 0; j < cg.size(); ++j) cgProcess[j] = numbers.of(cg[j].process);
  const FrameGrid grid(cg, cgProcess);

  // One pass over every Accessibility record, fresh or not: its window-server candidate, and for
  // each window-server window how many Accessibility windows claim it (counted up to 2). The
  // candidate's facts are copied so the second pass reads in list order.
  struct Match {
    std::uint32_t index = kNone;  // kNone: no candidate; kAmbiguous: more than one
    FrameGrid::Node node{};
  };
  constexpr std::uint32_t kAmbiguous = kNone - 1;
  std::vector<Match> matches(ax.size());
  std::vector<std::uint8_t> claims(cg.size(), 0);
  std::vector<std::uint32_t> axProcess(ax.size());
  for (std::size_t i = 0; i < ax.size(); ++i) axProcess[i] = numbers.of(ax[i].process);
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i < ax.size(); ++i) {
    if (i + 2 * kAhead < ax.size())
      grid.prefetchSlot(axProcess[i + 2 * kAhead], ax[i + 2 * kAhead].frame);
    if (i + kAhead < ax.size()) grid.prefetchNodes(axProcess[i + kAhead], ax[i + kAhead].frame);
    const Rect& frame = ax[i].frame;
    if (!isValid(frame)) continue;
    Match& m = matches[i];
    grid.around(axProcess[i], frame, [&](const FrameGrid::Node& node) {
      if (!areNear(frame, node.frame)) return;
      if (claims[node.record] < 2) ++claims[node.record];
      m.index = m.index == kNone ? node.record : kAmbiguous;
      m.node = node;
    });
  }

  out.reserve(ax.size());
  for (std::size_t i = 0; i < ax.size(); ++i) {
    const AXWindowRecord& a = ax[i];
    const Match& m = matches[i];
    if (m.index == kNone || m.index == kAmbiguous || !isFresh(a.capturedAt, now)) continue;
    // Exactly one Accessibility window (this one) may claim the window-server window.
    if (claims[m.index] != 1 || !isFresh(m.node.capturedAt, now)) continue;
    out.insert_or_assign(a.token,
                         WindowLocationEvidence{display(m.node.frame, displays), m.node.isOnScreen,
                                                a.capturedAt, m.node.capturedAt, stamp});
  }
  return out;
}

WindowLocationState state(const std::optional<WindowLocationEvidence>& evidence,
                          const CatalogStamp& current, double now) {
  if (!evidence) return WindowLocationState::unknown;
  const CatalogStamp& s = evidence->stamp;
  if (s.safetyGeneration != current.safetyGeneration ||
      s.displayRevision != current.displayRevision || s.spaceRevision != current.spaceRevision) {
    return WindowLocationState::unknown;
  }
  if (!std::isfinite(now) || !std::isfinite(evidence->axCapturedAt) ||
      !std::isfinite(evidence->cgCapturedAt)) {
    return WindowLocationState::unknown;
  }
  const double axAge = now - evidence->axCapturedAt;
  const double cgAge = now - evidence->cgCapturedAt;
  if (!std::isfinite(axAge) || !std::isfinite(cgAge) || axAge < 0 || cgAge < 0)
    return WindowLocationState::unknown;
  if (axAge > maxCaptureAge || cgAge > maxCaptureAge) return WindowLocationState::outdated;
  return WindowLocationState::current;
}

bool matches(const WindowLocationEvidence& evidence, const WindowSpatialFilter& filter) {
  if (filter.displayUUID && evidence.displayUUID != filter.displayUUID) return false;
  if (filter.onCurrentDesktops && evidence.isOnScreen != true) return false;
  return true;
}

RunningAppFilterDecision runningApp(const ProcessInstanceID& process,
                                    const std::vector<CGWindowRecord>& cg,
                                    CatalogSourceStatus status, const CatalogStamp& /*stamp*/,
                                    const std::vector<CatalogDisplay>& displays,
                                    const WindowSpatialFilter& filter, double now) {
  if (!filter.displayUUID && !filter.onCurrentDesktops) return RunningAppFilterDecision::include;
  if (status == CatalogSourceStatus::unavailable || status == CatalogSourceStatus::stale) {
    return RunningAppFilterDecision::fallbackUnknown;
  }
  if (filter.displayUUID) {
    const bool known = std::any_of(displays.begin(), displays.end(), [&](const CatalogDisplay& d) {
      return d.uuid == *filter.displayUUID && isValid(d.bounds);
    });
    if (!known) return RunningAppFilterDecision::fallbackUnknown;
  }
  bool uncertain = status == CatalogSourceStatus::partial;
  for (const CGWindowRecord& record : cg) {
    if (!(record.process == process)) continue;
    if (!isValid(record.frame) || !isFresh(record.capturedAt, now)) {
      uncertain = true;
      continue;
    }
    const std::optional<std::string> on = display(record.frame, displays);
    if (filter.displayUUID && !on) {
      uncertain = true;
      continue;
    }
    if (filter.onCurrentDesktops && !record.isOnScreen) {
      uncertain = true;
      continue;
    }
    const bool onDisplay = !filter.displayUUID || on == filter.displayUUID;
    const bool onDesktop = !filter.onCurrentDesktops || *record.isOnScreen;
    if (onDisplay && onDesktop) return RunningAppFilterDecision::include;
  }
  return uncertain ? RunningAppFilterDecision::fallbackUnknown : RunningAppFilterDecision::exclude;
}

}  // namespace vidoduro::WindowCatalogProjection
