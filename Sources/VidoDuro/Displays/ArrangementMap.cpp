/*
 * Fits the displays' frames into a canvas and answers questions about points on the resulting map.
 * The constructor fixes scale, bounds and origin once; the conversions between screen and map
 * space all rest on these three, and the point queries on those conversions. Hit testing runs from
 * the most specific thing to the least, bars before add targets before displays. Moving the focus
 * between bars needs only the bars' rectangles, not the map.
 */
#include "VidoDuro/Displays/ArrangementMap.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "VidoDuro/Displays/RectEquality.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro {

namespace {

bool sameKey(std::string_view a, std::string_view b) {
  return a == b || unicode::canonicallyEqual(a, b);
}

// An extent of 0 must not get through, since the union's width and height are divisors when the
// scale is computed.
bool isUsable(const Rect& frame) {
  return frame.isFinite() && frame.width() > 0 && frame.height() > 0;
}

double finiteOrZero(double value) { return std::isfinite(value) ? value : 0; }

Point centre(const Rect& r) { return Point{r.midX(), r.midY()}; }

}  // namespace

bool MapScreen::operator==(const MapScreen& other) const {
  return sameKey(id, other.id) && sameRect(frame, other.frame);
}

bool MapSlot::operator==(const MapSlot& other) const {
  return edge == other.edge && sameKey(displayID, other.displayID);
}

bool MapHit::Display::operator==(const Display& other) const { return sameKey(key, other.key); }

ArrangementMap::ArrangementMap(const std::vector<MapScreen>& screens, const Size& canvas,
                               double padding, double maxScale) {
  for (const MapScreen& s : screens) {
    if (isUsable(s.frame)) screens_.push_back(s);
  }
  const double canvasWidth = finiteOrZero(canvas.width), canvasHeight = finiteOrZero(canvas.height);
  // Returning here keeps the fit below from dividing by the extent of an empty union.
  if (screens_.empty()) {
    scale_ = maxScale;
    bounds_ = Rect::make(0, 0, 0, 0);
    origin_ = Point{canvasWidth / 2, canvasHeight / 2};
    return;
  }
  // Starts from the null rectangle, not a zero one, which would pull the point (0, 0) into the
  // union.
  bounds_ = Rect::null();
  for (const MapScreen& s : screens_) bounds_ = bounds_.unionWith(s.frame);
  // fmin: a maxScale that is not a number leaves the fit to the canvas.
  scale_ =
      std::fmin(maxScale, std::min(std::max(1.0, canvasHeight - 2 * padding) / bounds_.height(),
                                   std::max(1.0, canvasWidth - 2 * padding) / bounds_.width()));
  // The smaller ratio wins, so both extents fit. Example: a 1000 x 500 canvas with padding 50 and
  // bounds of 3000 x 1000 gives min(900 / 3000, 400 / 1000) = 0.3; the drawing is 900 x 300 and
  // the origin (50, 100). The floor of 1.0 keeps the scale above 0 when the padding uses up the
  // canvas, provided maxScale is above 0.
  origin_ = Point{(canvasWidth - bounds_.width() * scale_) / 2,
                  (canvasHeight - bounds_.height() * scale_) / 2};
}

bool ArrangementMap::operator==(const ArrangementMap& other) const {
  return scale_ == other.scale_ && sameRect(bounds_, other.bounds_) && origin_ == other.origin_ &&
         screens_ == other.screens_;
}

Rect ArrangementMap::contentRect() const {
  return Rect::make(origin_.x, origin_.y, bounds_.width() * scale_, bounds_.height() * scale_);
}

Rect ArrangementMap::rect(const Rect& r) const {
  // The y axis flips, so the frame's maxY becomes the map rectangle's top. With bounds 1000 high
  // from y 0, scale 0.3 and origin y 100, a frame from y 0 to 200 gets the top (1000 - 200) * 0.3
  // + 100 = 340 and the height 60.
  return Rect::make((r.minX() - bounds_.minX()) * scale_ + origin_.x,
                    (bounds_.maxY() - r.maxY()) * scale_ + origin_.y, r.width() * scale_,
                    r.height() * scale_);
}

std::optional<Rect> ArrangementMap::rect(std::string_view key) const {
  for (const MapScreen& s : screens_) {
    if (sameKey(s.id, key)) return rect(s.frame);
  }
  return std::nullopt;
}

DockZone ArrangementMap::zone(const Rect& m, const Rect& in) const {
  // Written as negated comparisons so that a value that is not a number also takes this branch.
  if (!(scale_ > 0) || !(in.width() > 0) || !(in.height() > 0))
    return DockZone(Rect::make(0.25, 0.25, 0.5, 0.5));
  const double x = (m.minX() - origin_.x) / scale_ + bounds_.minX();
  // Undoes the flip made in rect: a map rectangle ending at y 400 gives 1000 - (400 - 100) / 0.3 =
  // 0 with the numbers used there.
  const double y = bounds_.maxY() - (m.maxY() - origin_.y) / scale_;  // the bottom, in screen space
  const double width = m.width() / scale_, height = m.height() / scale_;
  return DockZone(Rect::make((x - in.minX()) / in.width(), (y - in.minY()) / in.height(),
                             width / in.width(), height / in.height()));
}

double ArrangementMap::distance(const Point& p, const Rect& r) {
  // At most one of the two differences is positive on each axis; between the edges both are 0 or
  // less and the 0.0 wins.
  const double dx = std::max({0.0, r.minX() - p.x, p.x - r.maxX()});
  const double dy = std::max({0.0, r.minY() - p.y, p.y - r.maxY()});
  return std::hypot(dx, dy);
}

DockEdge ArrangementMap::nearestEdge(const Point& p, const Rect& r) {
  // Map space: the bottom edge is the larger y.
  const std::array<std::pair<DockEdge, double>, 4> distances{{{DockEdge::bottom, r.maxY() - p.y},
                                                              {DockEdge::top, p.y - r.minY()},
                                                              {DockEdge::left, p.x - r.minX()},
                                                              {DockEdge::right, r.maxX() - p.x}}};
  auto best = distances[0];
  for (const auto& d : distances) {
    // The strict comparison lets the earlier entry win a tie. A point beyond an edge has a
    // negative distance to it, so 5 below the rectangle gives -5 for the bottom, which beats the
    // edges it has not passed.
    if (d.second < best.second) best = d;
  }
  return best.first;
}

// The result points into screens_, so it is valid only as long as this map is alive and unchanged.
const MapScreen* ArrangementMap::screen(const Point& p, double tolerance) const {
  const MapScreen* best = nullptr;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (const MapScreen& s : screens_) {
    const double d = distance(p, rect(s.frame));
    if (d == 0) return &s;
    if (std::isfinite(d) && d <= tolerance && d < bestDistance) {
      best = &s;
      bestDistance = d;
    }
  }
  return best;
}

std::optional<std::string> ArrangementMap::display(const Point& p, double tolerance) const {
  if (const MapScreen* s = screen(p, tolerance)) return s->id;
  return std::nullopt;
}

std::optional<MapSlot> ArrangementMap::dropSlot(const Point& p, double tolerance) const {
  const MapScreen* s = screen(p, tolerance);
  if (!s) return std::nullopt;
  return MapSlot{s->id, nearestEdge(p, rect(s->frame))};
}

MapHit ArrangementMap::hit(const Point& p, const std::vector<MapBar>& bars,
                           const std::vector<MapAddTarget>& targets, double barSlack,
                           double targetSlack, double minimumBarTarget) const {
  // Walks backwards because later bars are drawn over earlier ones.
  for (auto bar = bars.rbegin(); bar != bars.rend(); ++bar) {
    if (bar->rect.contains(p)) return MapHit::bar(bar->id);
  }
  const MapBar* nearest = nullptr;
  double nearestDistance = std::numeric_limits<double>::infinity();
  for (auto bar = bars.rbegin(); bar != bars.rend(); ++bar) {
    // Thin bars get a target at least minimumBarTarget across.
    const double dx = std::max(barSlack, (minimumBarTarget - bar->rect.width()) / 2);
    // Half of what is missing goes on each side: a bar 6 high with a minimum of 24 and a slack of
    // 4 grows by max(4, 9) = 9 above and below, to 24.
    const double dy = std::max(barSlack, (minimumBarTarget - bar->rect.height()) / 2);
    if (!bar->rect.insetBy(-dx, -dy).contains(p)) continue;
    const double d = distance(p, bar->rect);
    // Since the walk is backwards, the strict comparison keeps the later bar on a tie.
    if (!nearest || d < nearestDistance) {
      nearest = &*bar;
      nearestDistance = d;
    }
  }
  if (nearest) return MapHit::bar(nearest->id);

  auto target = std::find_if(targets.begin(), targets.end(),
                             [&](const MapAddTarget& t) { return t.rect.contains(p); });
  // The grown rectangles are tried only after all exact ones, so a target's slack cannot take a
  // point that lies inside its neighbour.
  if (target == targets.end()) {
    target = std::find_if(targets.begin(), targets.end(), [&](const MapAddTarget& t) {
      return t.rect.insetBy(-targetSlack, -targetSlack).contains(p);
    });
  }
  if (target != targets.end()) {
    const bool occupied = std::any_of(bars.begin(), bars.end(), [&](const MapBar& b) {
      return b.occupiesEdge && b.slot == target->slot;
    });
    // An occupied slot does not lead on to another target; the point falls through to the display
    // test.
    if (!occupied) return MapHit::freeEdge(target->slot);
  }
  if (const MapScreen* s = screen(p, 0)) return MapHit::display(s->id);
  return MapHit::nothing();
}

std::optional<Uuid> ArrangementMap::neighbour(const std::optional<Uuid>& of, MapDirection towards,
                                              const std::vector<MapBar>& among) {
  if (among.empty()) return std::nullopt;
  // An absent `of` matches no bar, which leads to the first bar just as an unknown id does.
  const auto current =
      std::find_if(among.begin(), among.end(), [&](const MapBar& b) { return of && b.id == *of; });
  if (current == among.end()) return among.front().id;
  const Point c = centre(current->rect);
  const MapBar* best = nullptr;
  double bestScore = std::numeric_limits<double>::infinity();
  for (auto bar = among.begin(); bar != among.end(); ++bar) {
    if (bar == current) continue;
    const Point v{bar->rect.midX() - c.x, bar->rect.midY() - c.y};  // map space, y down
    double forward = 0, aside = 0;
    // Splits the offset into the part along the direction and the part across it. Up negates y
    // because map y points down; the sign of `aside` is irrelevant, as only its size is used.
    switch (towards) {
      case MapDirection::left:
        forward = -v.x, aside = v.y;
        break;
      case MapDirection::right:
        forward = v.x, aside = v.y;
        break;
      case MapDirection::up:
        forward = -v.y, aside = v.x;
        break;
      case MapDirection::down:
        forward = v.y, aside = v.x;
        break;
    }
    // Ahead, within about 63 degrees of the direction on either side.
    if (!(forward > 0.5 && forward >= std::fabs(aside) * 0.5)) continue;
    // Sideways offset costs double: a bar 100 straight ahead scores 100 and beats one 60 ahead and
    // 30 aside, which scores 120.
    const double score = forward + 2 * std::fabs(aside);
    if (!best || score < bestScore) {
      best = &*bar;
      bestScore = score;
    }
  }
  if (!best) return std::nullopt;
  return best->id;
}

}  // namespace vidoduro

std::size_t std::hash<vidoduro::MapSlot>::operator()(const vidoduro::MapSlot& slot) const noexcept {
  // Canonically equal ids can differ in their bytes, so the hash is taken over the normalized text
  // to agree with MapSlot's equality.
  const std::size_t key = std::hash<std::string>{}(vidoduro::unicode::nfc(slot.displayID));
  return key ^
         (static_cast<std::size_t>(slot.edge) + 0x9e3779b97f4a7c15ULL + (key << 6) + (key >> 2));
}
