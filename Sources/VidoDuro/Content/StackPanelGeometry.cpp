/*
 * Works out where a stack's panel or fan goes beside its tile, as plain arithmetic on rectangles.
 * Each public function first refuses numbers outside the plane, then insets the visible rectangle
 * and measures the space on the side the dock opens towards. The panel shrinks itself to that
 * space, while the fan takes its row count from the caller, so fanCapacity has to be asked
 * beforehand and must measure the column the same way fan lays it out.
 */
#include "VidoDuro/Content/StackPanelGeometry.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace vidoduro::StackPanelGeometry {

namespace {

constexpr double halfIcon = fanIcon / 2;

// `visible` inset by `margin` on every side, as four edges: a rectangle too small for the inset
// keeps its inverted edges, which the clamps below read as they stand.
struct Bounds {
  double minX, maxX, minY, maxY;
  // Negative for a rectangle narrower than both margins: 10 points wide gives -6.
  double width() const { return maxX - minX; }
  double height() const { return maxY - minY; }
};

Bounds inset(const Rect& visible) {
  return {visible.minX() + margin, visible.maxX() - margin, visible.minY() + margin,
          visible.maxY() - margin};
}

bool inPlane(double value) { return std::isfinite(value) && std::fabs(value) <= maximumCoordinate; }

bool inPlane(const Rect& rect) {
  return inPlane(rect.origin.x) && inPlane(rect.origin.y) && inPlane(rect.size.width) &&
         inPlane(rect.size.height);
}

bool inPlane(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return inPlane(v); });
}

// The arc offset of a distance along the column: how far the circle has bent away at that distance.
double arcOffset(double distance) {
  // Capping at the radius keeps the root's argument from going negative. A distance of 58 gives
  // 900 - sqrt(810000 - 3364), about 1.9; from 900 on the offset stays 900.
  const double m = std::min(distance, fanRadius);
  return fanRadius - std::sqrt(fanRadius * fanRadius - m * m);
}

}  // namespace

Placement panel(const Rect& anchor, DockEdge edge, const Size& content, const Rect& visible,
                double cornerRadius) {
  if (!inPlane(anchor) || !inPlane(visible) ||
      !inPlane({content.width, content.height, cornerRadius})) {
    return Placement{Rect{}, 0};
  }
  const Bounds v = inset(visible);
  const double wantedWidth = std::max(content.width, 0.0);
  const double wantedHeight = std::max(content.height, 0.0);
  double room = 0;
  switch (edge) {
    case DockEdge::bottom:
      room = v.maxY - (anchor.maxY() + gap);
      break;
    case DockEdge::top:
      room = (anchor.minY() - gap) - v.minY;
      break;
    case DockEdge::left:
      room = v.maxX - (anchor.maxX() + gap);
      break;
    case DockEdge::right:
      room = (anchor.minX() - gap) - v.minX;
      break;
  }
  // A tile too close to the far side leaves negative room, which becomes a panel of zero depth.
  room = std::max(room, 0.0);

  double x = 0, y = 0, width = 0, height = 0;
  if (isHorizontal(edge)) {
    width = std::min(wantedWidth, v.width());
    height = std::min(wantedHeight, room);
    // The width never exceeds the inset width, so both limits can hold at once. With an inset area
    // from 8 to 992, a width of 300 and a tile centred at 950, the wanted 800 is pushed back to
    // 692.
    x = std::min(v.maxX - width, std::max(v.minX, anchor.midX() - width / 2));
    y = edge == DockEdge::bottom ? anchor.maxY() + gap : anchor.minY() - gap - height;
  } else {
    width = std::min(wantedWidth, room);
    height = std::min(wantedHeight, v.height());
    y = std::min(v.maxY - height, std::max(v.minY, anchor.midY() - height / 2));
    x = edge == DockEdge::left ? anchor.maxX() + gap : anchor.minX() - gap - width;
  }
  const Rect frame = Rect::make(roundHalfAwayFromZero(x), roundHalfAwayFromZero(y),
                                roundHalfAwayFromZero(width), roundHalfAwayFromZero(height));

  // Measured from the rounded frame, not from x or y, so the notch agrees with the edges returned.
  const double d = isHorizontal(edge) ? anchor.midX() - frame.minX() : anchor.midY() - frame.minY();
  const double length = isHorizontal(edge) ? frame.width() : frame.height();
  const double clearance = cornerRadius + 10;
  // The length test keeps the lower limit below the upper one. For a radius of 12 and a length of
  // 300 the notch stays within 22 to 278, so a tile centre at 293 gives 278.
  const double notch =
      length > 2 * clearance ? std::min(std::max(d, clearance), length - clearance) : length / 2;
  return Placement{frame, notch};
}

std::int64_t fanCapacity(const Rect& anchor, DockEdge edge, const Rect& visible) {
  if (!inPlane(anchor) || !inPlane(visible)) return 0;
  const Bounds v = inset(visible);
  double room = 0;
  switch (edge) {
    case DockEdge::bottom:
      room = v.maxY - (anchor.maxY() + gap);
      break;
    case DockEdge::top:
      room = (anchor.minY() - gap) - v.minY;
      break;
    case DockEdge::left:
    case DockEdge::right:
      // The first icon is centred on the tile, so the column may run up or down; the longer way
      // counts, from that icon's opposite edge. fan picks its direction by the same comparison.
      room = std::max(v.maxY - (anchor.midY() - halfIcon), (anchor.midY() + halfIcon) - v.minY);
      break;
  }
  // 600 points of room hold 10 rows; 800 would hold 13 and are cut to 12. Negative room, or less
  // than one pitch, gives 0.
  const double rows = std::trunc(room / fanRowPitch);
  if (!(rows >= 1)) return 0;
  return rows >= static_cast<double>(fanMaximumRows) ? fanMaximumRows
                                                     : static_cast<std::int64_t>(rows);
}

Fan fan(const Rect& anchor, DockEdge edge, std::int64_t count, const Rect& visible) {
  Fan out;
  // Set ahead of the refusal, so a refused fan on a right dock still reports its labels on the
  // left.
  out.labelsOnLeft = edge == DockEdge::right;
  if (!inPlane(anchor) || !inPlane(visible)) return out;
  const Bounds v = inset(visible);
  const std::int64_t n = std::clamp<std::int64_t>(count, 0, maximumFanCount);
  // Sideways reach of the last row, the largest of the column.
  const double bend = n >= 1 ? arcOffset(static_cast<double>(n - 1) * fanRowPitch) : 0;

  std::vector<Point> centres;
  centres.reserve(static_cast<std::size_t>(n));
  double labelRoom = 0;
  if (!isHorizontal(edge)) {
    const bool left = edge == DockEdge::left;
    const double x0 = left ? anchor.maxX() + gap + halfIcon : anchor.minX() - gap - halfIcon;
    out.labelsOnLeft = !left;
    // Measured beside the last icon, which stands furthest from the dock, so the tightest row
    // decides the label width shared by all.
    labelRoom = left ? v.maxX - (x0 + bend + halfIcon + fanLabelGap)
                     : (x0 - bend - halfIcon - fanLabelGap) - v.minX;
    const double direction = v.maxY - anchor.midY() >= anchor.midY() - v.minY ? 1 : -1;
    for (std::int64_t i = 0; i < n; ++i) {
      const double along = static_cast<double>(i) * fanRowPitch;
      const double offset = arcOffset(along);
      centres.push_back({left ? x0 + offset : x0 - offset, anchor.midY() + direction * along});
    }
  } else {
    const double leftRoom = (anchor.midX() - halfIcon - fanLabelGap) - v.minX;
    const double rightRoom = v.maxX - (anchor.midX() + halfIcon + fanLabelGap);
    const double bendRightRoom = v.maxX - (anchor.midX() + halfIcon);
    const double bendLeftRoom = (anchor.midX() - halfIcon) - v.minX;
    // Labels go on the side away from the bend. Bending right is the default, kept even when
    // neither way fits; bending left needs room for itself and a reason against the default. With
    // an inset area from 8 to 992, a tile centred at 100 and five rows, the left offers labels
    // only 60 points, so the column bends left.
    const bool bendsLeft = rightRoom >= fanMinimumLabelWidth && bendLeftRoom >= bend &&
                           (leftRoom < fanMinimumLabelWidth || bendRightRoom < bend);
    out.labelsOnLeft = !bendsLeft;
    labelRoom = bendsLeft ? rightRoom : leftRoom;
    for (std::int64_t i = 0; i < n; ++i) {
      const double offset = arcOffset(static_cast<double>(i) * fanRowPitch);
      // Half a pitch puts each icon in the middle of its 58-point slot, so n rows fill exactly the
      // n pitches fanCapacity counted.
      const double step = (static_cast<double>(i) + 0.5) * fanRowPitch;
      centres.push_back(
          {bendsLeft ? anchor.midX() - offset : anchor.midX() + offset,
           edge == DockEdge::bottom ? anchor.maxY() + gap + step : anchor.minY() - gap - step});
    }
  }
  const double labelWidth =
      labelRoom < fanMinimumLabelWidth ? fanMinimumLabelWidth : std::min(labelRoom, fanLabelWidth);

  out.rows.reserve(centres.size());
  out.icons.reserve(centres.size());
  // Starts as the null rectangle because a zero one would draw the screen origin into the union.
  Rect frame = Rect::null();
  for (const Point& centre : centres) {
    // Icons are pushed back inside the inset area, so rows beyond the available height pile up at
    // its edge.
    const double ix = std::min(v.maxX - fanIcon, std::max(v.minX, centre.x - halfIcon));
    const double iy = std::min(v.maxY - fanIcon, std::max(v.minY, centre.y - halfIcon));
    // Cuts the row at the inset edge, since the minimum label width may exceed the room there is.
    const double rowMinX = out.labelsOnLeft ? std::max(v.minX, ix - fanLabelGap - labelWidth) : ix;
    const double rowMaxX =
        out.labelsOnLeft ? ix + fanIcon : std::min(v.maxX, ix + fanIcon + fanLabelGap + labelWidth);
    out.icons.push_back(Rect::make(ix, iy, fanIcon, fanIcon).integral());
    out.rows.push_back(Rect::make(rowMinX, iy, rowMaxX - rowMinX, fanIcon).integral());
    frame = frame.unionWith(out.rows.back());
  }
  out.frame = out.rows.empty() ? Rect{} : frame;
  return out;
}

}  // namespace vidoduro::StackPanelGeometry
