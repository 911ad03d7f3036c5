#include "VidoDuro/Windows/WindowCatalogProjection.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The final mixing step of a 64-bit hash: every input bit reaches every output bit.
std::uint64_t mixed(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ULL;
  h ^= h >> 33;
  return h;
}

// The smallest power of two that is at least `n` and 16.
std::size_t powerOfTwoAtLeast(std::size_t n) {
  std::size_t size = 16;
  while (size < n) size *= 2;
  return size;
}

// A process identity as two words, to compare and hash without a byte loop.
struct ProcessKey {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  explicit ProcessKey(const ProcessInstanceID& process) {
    std::memcpy(&high, process.rawValue().bytes.data(), 8);
    std::memcpy(&low, process.rawValue().bytes.data() + 8, 8);
  }
  ProcessKey() = default;

  std::uint64_t hash() const { return mixed(high ^ mixed(low)); }
  bool operator==(const ProcessKey&) const = default;
};

// The valid window-server frames, bucketed by a hash of (process, cell) into one array: the nodes
// of a bucket lie side by side, and `begin_` gives where each bucket's run starts. A node carries
// the frame and capture time it is judged on, so a lookup reads one offset and one short run and
// touches no record. A bucket may also hold frames of other cells or processes; a lookup filters
// them by process and nearness, which is the rule itself, so that costs nothing in exactness.
class FrameGrid {
 public:
  // One cache line each, so a lookup that meets a frame reads one line for it.
  struct alignas(64) Node {
    Rect frame;
    ProcessKey process;
    double capturedAt;
    std::uint32_t record;  // index in the list
    std::optional<bool> isOnScreen;
  };

  explicit FrameGrid(const std::vector<CGWindowRecord>& records) {
    const std::size_t buckets = powerOfTwoAtLeast(records.size());
    mask_ = buckets - 1;
    begin_.assign(buckets + 1, 0);
    // Count the frames per bucket, turn the counts into run starts, fill the runs in list order
    // (moving each start to its run's end), then shift the starts back into place.
    std::vector<std::uint32_t> bucketOf(records.size(), kNone);  // kNone: invalid, left out
    for (std::size_t i = 0; i < records.size(); ++i) {
      const CGWindowRecord& r = records[i];
      if (!isValid(r.frame)) continue;
      const std::uint32_t b =
          bucket(ProcessKey(r.process).hash(), cellOf(r.frame.origin.x), cellOf(r.frame.origin.y));
      bucketOf[i] = b;
      ++begin_[b + 1];
    }
    for (std::size_t b = 0; b < buckets; ++b) begin_[b + 1] += begin_[b];
    nodes_.resize(begin_[buckets]);
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (bucketOf[i] == kNone) continue;
      const CGWindowRecord& r = records[i];
      nodes_[begin_[bucketOf[i]]++] = Node{r.frame, ProcessKey(r.process), r.capturedAt,
                                           static_cast<std::uint32_t>(i), r.isOnScreen};
    }
    for (std::size_t b = buckets; b > 0; --b) begin_[b] = begin_[b - 1];
    begin_[0] = 0;
  }

  // The buckets holding the frames that may be near `frame` (those of `process` whose origins
  // lie in the cells around its origin), each once: cells whose hashes meet share a bucket.
  struct Lookup {
    ProcessKey process;
    int count = 0;
    std::uint32_t buckets[4] = {};
  };
  Lookup lookup(const ProcessInstanceID& process, const Rect& frame) const {
    Lookup l;
    l.process = ProcessKey(process);
    const std::uint64_t hash = l.process.hash();
    std::int32_t columns[2], rows[2];
    const int columnCount = cellsAround(frame.origin.x, columns);
    const int rowCount = cellsAround(frame.origin.y, rows);
    for (int c = 0; c < columnCount; ++c) {
      for (int r = 0; r < rowCount; ++r) {
        const std::uint32_t b = bucket(hash, columns[c], rows[r]);
        if (std::find(l.buckets, l.buckets + l.count, b) == l.buckets + l.count)
          l.buckets[l.count++] = b;
      }
    }
    return l;
  }

  // Cache hints for a lookup to come, in two stages some records apart: the first fetches where
  // the buckets' runs start, the second the runs. They change nothing; a large list spends most
  // of its time waiting for memory otherwise.
  void prefetchStarts(const Lookup& l) const {
    for (int k = 0; k < l.count; ++k) __builtin_prefetch(&begin_[l.buckets[k]]);
  }
  void prefetchNodes(const Lookup& l) const {
    for (int k = 0; k < l.count; ++k) {
      const std::uint32_t start = begin_[l.buckets[k]];
      if (start < begin_[l.buckets[k] + 1]) __builtin_prefetch(&nodes_[start]);
    }
  }

  // Calls visit(node) for every valid frame of the lookup's process in its buckets.
  template <class Visit>
  void visit(const Lookup& l, Visit&& visit) const {
    for (int k = 0; k < l.count; ++k) {
      for (std::uint32_t n = begin_[l.buckets[k]], end = begin_[l.buckets[k] + 1]; n < end; ++n) {
        if (nodes_[n].process == l.process) visit(nodes_[n]);
      }
    }
  }

 private:
  // The distinct cells of coordinate - kReach and coordinate + kReach, in order: the cells are
  // wider than 2 * kReach, so there are at most two and the coordinate's own is one of them.
  static int cellsAround(double coordinate, std::int32_t (&cells)[2]) {
    cells[0] = cellOf(coordinate - kReach);
    cells[1] = cellOf(coordinate + kReach);
    return cells[0] == cells[1] ? 1 : 2;
  }

  // `processHash` is the process key's hash.
  std::uint32_t bucket(std::uint64_t processHash, std::int32_t column, std::int32_t row) const {
    const std::uint64_t cell =
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(column)) << 32) |
        static_cast<std::uint32_t>(row);
    return static_cast<std::uint32_t>(mixed(cell ^ processHash) & mask_);
  }

  std::size_t mask_ = 0;
  std::vector<std::uint32_t> begin_;  // the runs of the buckets in nodes_, one past the last too
  std::vector<Node> nodes_;           // the valid frames, bucket by bucket
};

// A finite age in 0 ... maxCaptureAge; -0 compares equal to 0.
bool freshAge(double age) { return std::isfinite(age) && age >= 0 && age <= maxCaptureAge; }

// The position in `among` of the one display that holds most of `rect`, as `display` describes.
std::optional<std::size_t> displayIndex(const Rect& rect,
                                        const std::vector<CatalogDisplay>& among) {
  if (!isValid(rect) || among.empty()) return std::nullopt;
  double bestArea = 0;
  std::optional<std::size_t> best;
  bool tie = false;
  for (std::size_t i = 0; i < among.size(); ++i) {
    const Rect& bounds = among[i].bounds;
    if (!isValid(bounds)) continue;
    const Rect shared = rect.intersection(bounds);
    if (shared.isNull() || !(shared.size.width > 0) || !(shared.size.height > 0)) continue;
    const double area = shared.size.width * shared.size.height;
    if (!std::isfinite(area)) return std::nullopt;
    if (area > bestArea) {
      bestArea = area;
      best = i;
      tie = false;
    } else if (area == bestArea) {
      tie = true;
    }
  }
  if (tie) return std::nullopt;
  return best;
}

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
  const std::optional<std::size_t> index = displayIndex(rect, among);
  if (!index) return std::nullopt;
  return among[*index].uuid;
}

std::unordered_map<WindowActionToken, WindowLocationEvidence> join(
    const std::vector<AXWindowRecord>& ax, const std::vector<CGWindowRecord>& cg,
    const CatalogStamp& stamp, const std::vector<CatalogDisplay>& displays, double now) {
  std::unordered_map<WindowActionToken, WindowLocationEvidence> out;
  if (ax.empty() || cg.empty()) return out;
  const FrameGrid grid(cg);

  // One pass over every Accessibility record, fresh or not: for each window-server window, how
  // many Accessibility windows claim it (counted up to 2), and for each fresh Accessibility window
  // with exactly one candidate what its entry needs, so that what follows reads no record.
  struct Candidate {
    Uuid token;
    double axCapturedAt = 0;
    double cgCapturedAt = 0;
    std::uint32_t record = 0;
    std::uint32_t display = kNone;  // position in `displays`; kNone: none
    std::optional<bool> isOnScreen;
  };
  std::vector<Candidate> candidates;
  candidates.reserve(ax.size());
  std::vector<std::uint8_t> claims(cg.size(), 0);
  // The lookups run ahead of the records they are for, so that their memory is on its way.
  constexpr std::size_t kAhead = 16, kRing = 64;
  static_assert(kRing > 2 * kAhead && (kRing & (kRing - 1)) == 0);
  FrameGrid::Lookup ahead[kRing];
  const auto prepare = [&](std::size_t i) {
    FrameGrid::Lookup& l = ahead[i % kRing];
    l = isValid(ax[i].frame) ? grid.lookup(ax[i].process, ax[i].frame) : FrameGrid::Lookup{};
    grid.prefetchStarts(l);
  };
  for (std::size_t i = 0; i < std::min(ax.size(), 2 * kAhead); ++i) prepare(i);
  for (std::size_t i = 0; i < std::min(ax.size(), kAhead); ++i) grid.prefetchNodes(ahead[i]);
  for (std::size_t i = 0; i < ax.size(); ++i) {
    if (i + 2 * kAhead < ax.size()) prepare(i + 2 * kAhead);
    if (i + kAhead < ax.size()) grid.prefetchNodes(ahead[(i + kAhead) % kRing]);
    const AXWindowRecord& a = ax[i];
    const FrameGrid::Node* only = nullptr;
    int found = 0;
    grid.visit(ahead[i % kRing], [&](const FrameGrid::Node& node) {
      if (!areNear(a.frame, node.frame)) return;
      if (claims[node.record] < 2) ++claims[node.record];
      ++found;
      only = &node;
    });
    if (found != 1 || !isFresh(a.capturedAt, now)) continue;
    // A display list cannot outgrow 32 bits of positions in memory.
    const std::optional<std::size_t> on = displayIndex(only->frame, displays);
    candidates.push_back(Candidate{a.token.rawValue(), a.capturedAt, only->capturedAt, only->record,
                                   on ? static_cast<std::uint32_t>(*on) : kNone, only->isOnScreen});
  }

  // Exactly one Accessibility window (this one) may claim the window-server window, whose capture
  // must be fresh. The entries go in bucket by bucket of the map, in list order within a bucket
  // (a later token replaces an earlier one): every insertion then meets only the entries it just
  // made instead of wandering over the whole map.
  std::size_t kept = 0;
  for (const Candidate& c : candidates) {
    if (claims[c.record] == 1 && isFresh(c.cgCapturedAt, now)) candidates[kept++] = c;
  }
  out.reserve(kept);
  const std::size_t buckets = out.bucket_count();
  std::vector<std::uint32_t> start(buckets + 1, 0), bucketOf(kept);
  for (std::size_t k = 0; k < kept; ++k) {
    bucketOf[k] = static_cast<std::uint32_t>(out.bucket(WindowActionToken(candidates[k].token)));
    ++start[bucketOf[k] + 1];
  }
  for (std::size_t b = 0; b < buckets; ++b) start[b + 1] += start[b];
  std::vector<Candidate> sorted(kept);
  for (std::size_t k = 0; k < kept; ++k) sorted[start[bucketOf[k]]++] = candidates[k];
  for (const Candidate& c : sorted) {
    std::optional<std::string> on;
    if (c.display != kNone) on = displays[c.display].uuid;
    out.insert_or_assign(
        WindowActionToken(c.token),
        WindowLocationEvidence{std::move(on), c.isOnScreen, c.axCapturedAt, c.cgCapturedAt, stamp});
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
    const std::optional<std::size_t> on = displayIndex(record.frame, displays);
    if (filter.displayUUID && !on) {
      uncertain = true;
      continue;
    }
    if (filter.onCurrentDesktops && !record.isOnScreen) {
      uncertain = true;
      continue;
    }
    const bool onDisplay = !filter.displayUUID || displays[*on].uuid == *filter.displayUUID;
    const bool onDesktop = !filter.onCurrentDesktops || *record.isOnScreen;
    if (onDisplay && onDesktop) return RunningAppFilterDecision::include;
  }
  return uncertain ? RunningAppFilterDecision::fallbackUnknown : RunningAppFilterDecision::exclude;
}

}  // namespace vidoduro::WindowCatalogProjection
