/*
 * Works out how tiles grow around the pointer and where they and the bar end up. Scales are always
 * taken from the unmagnified layout, then the bar is laid out again with them. A plain bar then
 * shifts so that the content under the pointer stays there; a bar with flexible spacers keeps its
 * length and searches for the matching focus instead. A grid first spreads its rows in depth and
 * then treats each row as a plain bar with its own magnified size. The general `arrangement` picks
 * among these paths.
 */
#include "VidoDuro/Displays/Magnification.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "VidoDuro/Displays/DockGrid.hpp"

namespace vidoduro::DockGeometry {
namespace {

constexpr double pi = std::numbers::pi;
// Halving a range of 1000 points 40 times leaves about a billionth of a point.
constexpr int bisectionRounds = 40;

// The magnification profile around one cursor: the mean of the width density over a base rect.
struct Profile {
  double reach = 0;      // R = k x s
  double amplitude = 0;  // A
  double cursor = 0;
  bool active = false;

  Profile(double iconSize, double magnifiedSize, double progress, double k, double cursor) : cursor(cursor) {
    reach = k * iconSize;
    if (!(reach > 0)) return;
    // Chosen so that an icon centred under the cursor reaches the magnified size at progress 1:
    // with sizes 50 and 100 and k 2, the reach is 100, the amplitude 25 / sin(pi / 8) = 65.3 and
    // the resulting scale 2.
    amplitude = 0.5 * (magnifiedSize - iconSize) * progress / std::sin(pi * iconSize / (4 * reach));
    active = std::isfinite(amplitude) && amplitude > 0 && std::isfinite(reach);
  }

  // Held at -1 and 1 beyond the reach, so a tile wholly outside it has equal values at both ends
  // and does not grow.
  double g(double t) const { return std::sin(pi / 2 * std::min(reach, std::max(-reach, t)) / reach); }

  double scale(TileSlot slot, const AxisRect& r) const {
    if (!active || slot != TileSlot::icon || !(r.length > 0)) return 1;
    const double value = (g(r.end() - cursor) * amplitude - g(r.start - cursor) * amplitude) / r.length + 1;
    return std::isfinite(value) ? value : 1;
  }
};

std::vector<AxisRect> shifted(std::vector<AxisRect> rects, double by) {
  for (AxisRect& r : rects) r.start += by;
  return rects;
}

std::optional<double> usableCursor(std::optional<double> cursor) {
  if (cursor && std::isnan(*cursor)) return std::nullopt;
  return cursor;
}

// Steps shared by plain bars and the rows of a grid: the unmagnified bar at `origin`, or the
// magnified one with the content point under the cursor kept in place.
DockArrangement barArrangement(const std::vector<TileSlot>& slots, const DockMetrics& metrics,
                               std::optional<double> cursor, double magnifiedSize, double progress, double origin,
                               double k) {
  const std::vector<AxisRect> base = layout(slots, metrics, std::nullopt, 0, std::nullopt);
  const double content = contentLength(slots, metrics);
  if (!cursor || !(magnifiedSize > metrics.iconSize) || !std::isfinite(magnifiedSize) || !(progress > 0) ||
      slots.empty()) {
    return DockArrangement{shifted(base, origin), origin, content};
  }
  const std::vector<double> scaleList = scales(slots, metrics, cursor, magnifiedSize, progress, k);
  const std::vector<AxisRect> scaled = layout(slots, metrics, scaleList, 0, std::nullopt);
  const double barLength = length(scaled, metrics);
  // The cursor is measured from the unmagnified bar's start and clamped to its content. If point
  // 100 maps to 130 in the scaled layout, the bar starts 30 before `origin`, which leaves that
  // point where it was.
  const double anchor = std::min(std::max(*cursor, 0.0), content);
  const double barStart = origin + anchor - mapped(anchor, base, scaled);
  return DockArrangement{shifted(scaled, barStart), barStart, barLength};
}

void keepInside(DockArrangement& a, double available) {
  const double room = available - a.barStart - a.barLength;
  double shift = 0;
  if (room < 0) {
    // The usable space runs from 0 to `available`; an overrun is pulled back, but not past 0. With
    // 500 available and a start of 20, a length of 490 moves the start to 10, while a length of
    // 510 moves it to 0 and still runs over by 10.
    shift = std::max(room, -a.barStart);
  } else if (a.barStart < 0) {
    shift = -a.barStart;
  }
  if (shift != 0 && std::isfinite(shift)) {
    a.barStart += shift;
    for (AxisRect& r : a.rects) r.start += shift;
  }
}

// The flexible bar laid out for a focus f, and where f lands in it.
struct FlexibleImage {
  std::vector<TileSlot> slots;
  std::vector<AxisRect> base;
  DockMetrics metrics;
  double magnifiedSize;
  double progress;
  double k;
  double flexible;  // the unmagnified flexible spacer length
  double count;     // flexible spacers to share the growth

  std::vector<AxisRect> scaledFor(double focus) const {
    const std::vector<double> s = scales(slots, base, metrics, focus, magnifiedSize, progress, k);
    double growth = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (slots[i] == TileSlot::icon) growth += (s[i] - 1) * metrics.iconSize;
    }
    // The spacers pay for the icons' growth, which keeps the bar's length: two spacers of 100 and
    // a growth of 60 leave 70 each. Once at their minimum they give no more, and the layout gets
    // longer.
    const double flex = std::max(metrics.smallSpacerLength(), flexible - growth / count);
    return layout(slots, metrics, s, 0, flex);
  }
  double position(double focus) const { return mapped(focus, base, scaledFor(focus)); }

  // Inverts `position`: finds the unmagnified point whose magnified place is `target`. The scales
  // depend on the focus, so each round lays the bar out afresh. The search relies on `position`
  // not falling as the focus rises, and its answer stays between 0 and `barLength`.
  double bisect(double target, double barLength) const {
    double lo = 0, hi = barLength;
    for (int round = 0; round < bisectionRounds; ++round) {
      const double f = (lo + hi) / 2;
      if (target > position(f)) {
        lo = f;
      } else {
        hi = f;
      }
    }
    return (lo + hi) / 2;
  }
};

// Both curves rise from -1 at t = -1 through 0 to 1 at t = 1 and are flat beyond. The grid code at
// the end reaches them by qualified name, which works only inside this source file because their
// namespace is unnamed.
double sigma(double t) { return t <= -1 ? -1 : std::sin(pi / 2 * std::min(1.0, t)); }
double quarter(double t) {
  if (t <= -1) return -1;
  if (t > 1) return 1;
  return std::sin(pi / 2 * t);
}

}  // namespace

std::vector<double> scales(const std::vector<TileSlot>& slots, const DockMetrics& metrics, std::optional<double> cursor,
                           double magnifiedSize, double progress, double k) {
  std::vector<double> out(slots.size(), 1.0);
  cursor = usableCursor(cursor);
  if (!cursor || !(magnifiedSize > metrics.iconSize) || !(progress > 0)) return out;
  const std::vector<AxisRect> base = layout(slots, metrics, std::nullopt, 0, std::nullopt);
  const Profile profile(metrics.iconSize, magnifiedSize, std::min(1.0, progress), k, *cursor);
  if (!profile.active) return out;
  for (std::size_t i = 0; i < slots.size() && i < base.size(); ++i) out[i] = profile.scale(slots[i], base[i]);
  return out;
}

std::vector<double> scales(const std::vector<TileSlot>& slots, const std::vector<AxisRect>& base,
                           const DockMetrics& metrics, double cursor, double magnifiedSize, double progress, double k) {
  // Without magnification every slot gets the scale 1, rects or not; otherwise slots and rects
  // are paired up to the shorter list.
  const std::vector<double> ones(slots.size(), 1.0);
  if (std::isnan(cursor)) return ones;
  const double p = progress > 0 ? std::min(1.0, progress) : 0.0;
  const Profile profile(metrics.iconSize, magnifiedSize, p, k, cursor);
  if (!profile.active) return ones;
  const std::size_t n = std::min(slots.size(), base.size());
  std::vector<double> out(n, 1.0);
  for (std::size_t i = 0; i < n; ++i) out[i] = profile.scale(slots[i], base[i]);
  return out;
}

double magnificationSpread(const std::vector<TileSlot>& slots, const DockMetrics&, double k) {
  const auto icons = std::count(slots.begin(), slots.end(), TileSlot::icon);
  if (icons == 0 || !(k > 0.5)) return 0;
  // All icons together grow by at most twice the amplitude, which is the size difference divided
  // by sin(pi / (4k)), and a single icon by at most the difference itself. With k 2, ten icons
  // give 2.61 and two give 2.
  return std::min(1 / std::sin(pi / (4 * k)), static_cast<double>(icons));
}

double magnificationSpread(const std::vector<TileSlot>& slots, const std::vector<AxisRect>&,
                           const DockMetrics& metrics, double k) {
  return magnificationSpread(slots, metrics, k);
}

double maxMagnificationGrowth(const std::vector<TileSlot>& slots, const DockMetrics& metrics, double magnifiedSize,
                              double k) {
  const double spread = magnificationSpread(slots, metrics, k);
  if (!(magnifiedSize > metrics.iconSize) || !(spread > 0)) return 0;
  return std::ceil((magnifiedSize - metrics.iconSize) * spread) + magnificationReserve;
}

double flexibleMagnificationLimit(const std::vector<TileSlot>& slots, const DockMetrics& metrics, double barLength) {
  const std::optional<double> fl = flexibleLength(slots, metrics, barLength);
  if (!fl) return metrics.iconSize;
  const auto count = std::count(slots.begin(), slots.end(), TileSlot::flexibleSpacer);
  const double spread = magnificationSpread(slots, metrics, 2);
  if (!(spread > 0)) return metrics.iconSize;
  // Turns `maxMagnificationGrowth` around, apart from its rounding up: what the spacers can give
  // above their minimum, less the reserve, divided by the spread. Two spacers of 100 with a
  // minimum of 20 offer 160 before the reserve.
  return metrics.iconSize +
         std::max(0.0, (*fl - metrics.smallSpacerLength()) * static_cast<double>(count) - magnificationReserve) / spread;
}

double mapped(double x, const std::vector<AxisRect>& base, const std::vector<AxisRect>& scaled) {
  const std::size_t n = std::min(base.size(), scaled.size());
  if (n == 0) return x;
  if (x <= base[0].start) return scaled[0].start - (base[0].start - x);
  if (x >= base[n - 1].end()) return x - base[n - 1].end() + scaled[n - 1].end();
  for (std::size_t i = 0; i < n; ++i) {
    if (x <= base[i].end()) {
      // In a gap the distance to the next tile is kept, inside a tile the fraction of its length.
      // With a base tile from 100 to 150 scaled to 110 to 190, 96 maps to 106 and 125 to 150.
      if (x < base[i].start) return scaled[i].start - (base[i].start - x);
      const double f = base[i].length > 0 ? (x - base[i].start) / base[i].length : 0;
      return scaled[i].start + f * scaled[i].length;
    }
  }
  // Reached when comparisons with NaN have failed throughout.
  return x;
}

DockArrangement arrangement(const std::vector<TileSlot>& slots, const DockMetrics& metrics, std::optional<double> cursor,
                            double magnifiedSize, double progress, double origin, std::optional<double> barLength,
                            double k, std::optional<double> cursorDepth, std::optional<double> availableLength) {
  cursor = usableCursor(cursor);
  if (metrics.isGrid()) {
    DockArrangement a = DockGrid::arrangement(slots, metrics, cursor, cursorDepth, magnifiedSize, progress, origin, k);
    // An unmagnified grid stays where `origin` puts it; only a magnified one is moved to fit.
    if (cursor && progress > 0 && magnifiedSize > metrics.iconSize && availableLength &&
        std::isfinite(*availableLength) && *availableLength > 0) {
      keepInside(a, *availableLength);
    }
    return a;
  }
  if (barLength && std::find(slots.begin(), slots.end(), TileSlot::flexibleSpacer) != slots.end()) {
    return flexibleArrangement(slots, metrics, *barLength, cursor, magnifiedSize, progress, origin, k);
  }
  DockArrangement a = barArrangement(slots, metrics, cursor, magnifiedSize, progress, origin, k);
  const bool magnified = cursor && magnifiedSize > metrics.iconSize && std::isfinite(magnifiedSize) && progress > 0 &&
                         !slots.empty();
  if (magnified && availableLength && std::isfinite(*availableLength) && *availableLength > 0) {
    keepInside(a, *availableLength);
  }
  return a;
}

DockArrangement flexibleArrangement(const std::vector<TileSlot>& slots, const DockMetrics& metrics, double barLength,
                                    std::optional<double> pointer, double magnifiedSize, double progress,
                                    double origin, double k) {
  pointer = usableCursor(pointer);
  const double small = metrics.smallSpacerLength();
  const double fl = flexibleLength(slots, metrics, barLength).value_or(small);
  const auto count = std::count(slots.begin(), slots.end(), TileSlot::flexibleSpacer);
  std::vector<AxisRect> base = layout(slots, metrics, std::nullopt, 0, fl);
  if (!std::isfinite(barLength)) {
    // No length to keep: the spacers stay at their minimum (see flexibleLength), and the bar is as
    // long as that content.
    return DockArrangement{shifted(std::move(base), origin), origin, contentLength(slots, metrics)};
  }
  if (!pointer || count == 0 || !(magnifiedSize > metrics.iconSize) || !std::isfinite(magnifiedSize) ||
      !(progress > 0)) {
    return DockArrangement{shifted(std::move(base), origin), origin, barLength};
  }
  const double target = std::min(std::max(*pointer, 0.0), barLength);
  const FlexibleImage image{slots, std::move(base), metrics, magnifiedSize, std::min(1.0, progress),
                            k, fl, static_cast<double>(count)};
  const double focus = image.bisect(target, barLength);
  // The start stays at `origin`: the focus search has already matched the content to the pointer,
  // so no shift follows.
  return DockArrangement{shifted(image.scaledFor(focus), origin), origin, barLength};
}

FlexibleFocus flexibleFocus(const std::vector<TileSlot>& slots, const DockMetrics& metrics, double barLength,
                            double pointer, double magnifiedSize, double progress) {
  const double small = metrics.smallSpacerLength();
  const double fl = flexibleLength(slots, metrics, barLength).value_or(small);
  const auto count = std::max<std::ptrdiff_t>(1, std::count(slots.begin(), slots.end(), TileSlot::flexibleSpacer));
  const double p = progress > 0 ? std::min(1.0, progress) : 0.0;
  // Shared, because the returned function goes on using the image after this call has ended.
  auto image = std::make_shared<const FlexibleImage>(FlexibleImage{
      slots, layout(slots, metrics, std::nullopt, 0, fl), metrics, magnifiedSize, p, 2.0, fl,
      static_cast<double>(count)});
  // A bar of a length that is not finite has no middle to bisect towards; its focus is the pointer.
  const double focus = std::isfinite(barLength) && !std::isnan(pointer) ? image->bisect(pointer, barLength)
                                                                         : (std::isnan(pointer) ? 0 : pointer);
  return FlexibleFocus{focus, [image](double x) { return image->position(x); }};
}

}  // namespace vidoduro::DockGeometry

namespace vidoduro::DockGrid {

DockArrangement arrangement(const std::vector<TileSlot>& slots, const DockMetrics& metrics,
                            std::optional<double> cursor, std::optional<double> cursorDepth, double magnifiedSize,
                            double progress, double origin, double k) {
  const double s = metrics.iconSize, sp = metrics.spacing(), pad = metrics.padding();
  std::vector<AxisRect> base = layout(slots, metrics, origin);
  const double content = contentLength(slots, metrics);
  // Without a depth, the pointer counts as being in the middle of the row nearest depth 0.
  const double depthAsked = cursorDepth.value_or(0.5 * s + pad);
  if (!cursor || !std::isfinite(*cursor) || !(magnifiedSize > s) || !std::isfinite(magnifiedSize) ||
      !(progress > 0) || slots.empty() || !(s > 0) || !std::isfinite(s) || !std::isfinite(depthAsked)) {
    return DockArrangement{std::move(base), origin, content};
  }
  const double d = std::max(0.0, depthAsked);
  const double w = (magnifiedSize - s) / 2, h = s / 2;
  double lo = 0, hi = std::max(metrics.thickness(), d);
  // Finds the unmagnified depth that full magnification carries to the pointer's depth `d`. With
  // sizes 50 and 100, `w` and `h` are both 25, and a depth of 50 gives the focus 25, since 25 + 25
  // * 1 = 50. Progress does not enter here.
  for (int round = 0; round < 40; ++round) {
    const double mid = (lo + hi) / 2;
    if (d > mid - w * DockGeometry::sigma(-mid / h)) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  const double focus = (lo + hi) / 2;
  // The curve's value at depth 0, subtracted below so that depth 0 itself does not move.
  const double a0 = DockGeometry::sigma(-focus / h);
  const double u = std::min(1.0, progress);

  DockMetrics rowMetrics = metrics;
  rowMetrics.rows = 1;
  rowMetrics.keepsGrid = false;
  const std::vector<RowRange> ranges = rowRanges(static_cast<std::int64_t>(slots.size()), metrics.rows, metrics.columns);
  const std::int64_t n = static_cast<std::int64_t>(ranges.size());
  std::vector<AxisRect> rects(slots.size());
  double barStart = origin, barEnd = origin + content;
  for (std::int64_t i = 0; i < n; ++i) {
    // `j` counts rows from depth 0: with three rows and `firstRowInside`, row 0 takes position 2.
    const std::int64_t j = metrics.firstRowInside ? n - 1 - i : i;
    const double rowDepth = static_cast<double>(j) * (s + sp) + pad;
    const double outer = rowDepth + s;
    const double magnifiedDepth = rowDepth + (DockGeometry::quarter((rowDepth - focus) / h) - a0) * w * u;
    // The row's size is the distance between its two displaced sides. With padding 0, spacing 10,
    // focus 25 and the sizes above, at full progress the row at depth 0 spans 0 to 100, and the
    // next keeps its 50 but moves from 60 to 110.
    const double magnifiedRow = outer + (DockGeometry::quarter((outer - focus) / h) - a0) * w * u - magnifiedDepth;
    const std::vector<TileSlot> rowSlots(slots.begin() + ranges[i].lowerBound, slots.begin() + ranges[i].upperBound);
    const DockArrangement row =
        DockGeometry::barArrangement(rowSlots, rowMetrics, cursor, magnifiedRow, 1, origin, k);
    for (std::size_t t = 0; t < row.rects.size(); ++t) {
      AxisRect r = row.rects[t];
      r.depth = magnifiedDepth;
      rects[static_cast<std::size_t>(ranges[i].lowerBound) + t] = r;
    }
    // Starting from the unmagnified extent, the bar widens to cover the rows that reach furthest,
    // and shorter rows cannot shrink it.
    barStart = std::min(barStart, row.barStart);
    barEnd = std::max(barEnd, row.barStart + row.barLength);
  }
  return DockArrangement{std::move(rects), barStart, barEnd - barStart};
}

}  // namespace vidoduro::DockGrid
