#include "VidoDuro/Windows/WindowCatalogProjection.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "VidoDuro/Content/ArrangementScope.hpp"

namespace vidoduro::WindowCatalogProjection {

namespace {

// Frames are bucketed by process and by the grid cell of their origin. A cell is at least as wide
// as the tolerance, so a frame only meets frames in its own or a neighbouring cell; a power of two
// keeps the division exact.
constexpr double kCellSize = 4;
static_assert(kCellSize >= frameTolerance);

struct CellKey {
  Uuid process;
  double column;
  double row;
  bool operator==(const CellKey&) const = default;
};

struct CellKeyHash {
  std::size_t operator()(const CellKey& key) const noexcept {
    std::size_t seed = std::hash<Uuid>{}(key.process);
    detail::hashCombine(seed, std::hash<double>{}(key.column));
    detail::hashCombine(seed, std::hash<double>{}(key.row));
    return seed;
  }
};

// The cell coordinate of one origin component; + 0.0 folds -0 into 0 so both hash alike.
double cellOf(double coordinate) { return std::floor(coordinate / kCellSize) + 0.0; }

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// The valid frames of one list, chained per cell: `first` gives a cell's first record and `next`
// each record's successor in its cell.
class FrameGrid {
 public:
  template <class Record>
  explicit FrameGrid(const std::vector<Record>& records) : next_(records.size(), kNone) {
    first_.reserve(records.size());
    for (std::size_t i = records.size(); i-- > 0;) {  // back to front, so chains run in list order
      const Record& r = records[i];
      if (!isValid(r.frame)) continue;
      const CellKey key{r.process.rawValue(), cellOf(r.frame.origin.x), cellOf(r.frame.origin.y)};
      auto [it, inserted] = first_.try_emplace(key, static_cast<std::uint32_t>(i));
      if (!inserted) {
        next_[i] = it->second;
        it->second = static_cast<std::uint32_t>(i);
      }
    }
  }

  // Calls visit(index) for every record of `process` in the cells around `frame` (each once), until
  // visit returns false.
  template <class Visit>
  void around(const ProcessInstanceID& process, const Rect& frame, Visit&& visit) const {
    const double column = cellOf(frame.origin.x);
    const double row = cellOf(frame.origin.y);
    const double columns[3] = {column - 1, column, column + 1};
    const double rows[3] = {row - 1, row, row + 1};
    for (int c = 0; c < 3; ++c) {
      if (c > 0 && columns[c] == columns[c - 1]) continue;  // beyond 2^53 neighbours coincide
      for (int r = 0; r < 3; ++r) {
        if (r > 0 && rows[r] == rows[r - 1]) continue;
        const auto it = first_.find(CellKey{process.rawValue(), columns[c], rows[r]});
        if (it == first_.end()) continue;
        for (std::uint32_t i = it->second; i != kNone; i = next_[i]) {
          if (!visit(i)) return;
        }
      }
    }
  }

 private:
  std::unordered_map<CellKey, std::uint32_t, CellKeyHash> first_;
  std::vector<std::uint32_t> next_;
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
  const FrameGrid cgGrid(cg);
  const FrameGrid axGrid(ax);
  for (const AXWindowRecord& a : ax) {
    if (!isFresh(a.capturedAt, now) || !isValid(a.frame)) continue;

    const CGWindowRecord* candidate = nullptr;
    int candidates = 0;
    cgGrid.around(a.process, a.frame, [&](std::uint32_t i) {
      if (!areNear(a.frame, cg[i].frame)) return true;
      candidate = &cg[i];
      return ++candidates < 2;
    });
    if (candidates != 1 || !isFresh(candidate->capturedAt, now)) continue;

    // From the window server's side: exactly one Accessibility window (this one) may claim it.
    int claims = 0;
    axGrid.around(candidate->process, candidate->frame, [&](std::uint32_t i) {
      if (areNear(ax[i].frame, candidate->frame)) ++claims;
      return claims < 2;
    });
    if (claims != 1) continue;

    out.insert_or_assign(
        a.token, WindowLocationEvidence{display(candidate->frame, displays), candidate->isOnScreen,
                                        a.capturedAt, candidate->capturedAt, stamp});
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
