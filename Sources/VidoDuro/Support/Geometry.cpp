/*
 * Rectangle arithmetic on edges. Queries read minX() to maxY(), which hide negative sizes, and
 * results are rebuilt from edges or from standardized(). Null is tested first in most functions,
 * because its infinite origin would otherwise leak into the arithmetic.
 */
#include "VidoDuro/Support/Geometry.hpp"

#include <ostream>

namespace vidoduro {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

Rect fromEdges(double minX, double minY, double maxX, double maxY) {
  return Rect::make(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace

bool Rect::isNull() const { return origin.x == kInfinity || origin.y == kInfinity; }

// A negative size is not empty; only an exact zero is.
bool Rect::isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

bool Rect::isFinite() const {
  return std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(size.width) &&
         std::isfinite(size.height);
}

// An origin x of 10 with width -4 becomes x 6 with width 4.
Rect Rect::standardized() const {
  if (isNull()) return null();
  Rect r = *this;
  if (r.size.width < 0) {
    r.origin.x += r.size.width;
    r.size.width = -r.size.width;
  }
  if (r.size.height < 0) {
    r.origin.y += r.size.height;
    r.size.height = -r.size.height;
  }
  return r;
}

bool Rect::intersects(const Rect& other) const {
  // Needed because a zero-width rectangle strictly inside another would pass the comparisons
  // below.
  if (isEmpty() || other.isEmpty()) return false;
  return minX() < other.maxX() && other.minX() < maxX() && minY() < other.maxY() &&
         other.minY() < maxY();
}

Rect Rect::intersection(const Rect& other) const {
  // Past this test the edges overlap, so the sizes computed below can't be negative.
  if (!intersects(other)) return null();
  return fromEdges(std::max(minX(), other.minX()), std::max(minY(), other.minY()),
                   std::min(maxX(), other.maxX()), std::min(maxY(), other.maxY()));
}

Rect Rect::unionWith(const Rect& other) const {
  // Without these two tests the infinite maximum edge of a null rectangle would win in std::max.
  if (isNull()) return other.standardized();
  if (other.isNull()) return standardized();
  return fromEdges(std::min(minX(), other.minX()), std::min(minY(), other.minY()),
                   std::max(maxX(), other.maxX()), std::max(maxY(), other.maxY()));
}

bool Rect::contains(const Point& point) const {
  if (isNull()) return false;
  return point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
}

// Unlike for a point, the maximum edges count: a rectangle ending at 10 contains an empty one at
// 10, but not the point 10.
bool Rect::contains(const Rect& other) const {
  if (isNull() || other.isNull()) return false;
  return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() &&
         other.maxY() <= maxY();
}

Rect Rect::insetBy(double dx, double dy) const {
  if (isNull()) return null();
  // Standardized first, so that a positive dx shrinks whatever the sign of the width. From width
  // 10, dx 5 leaves a valid width of 0, while dx 6 gives -2 and so null.
  Rect r = standardized();
  r.origin.x += dx;
  r.origin.y += dy;
  r.size.width -= 2 * dx;
  r.size.height -= 2 * dy;
  if (r.size.width < 0 || r.size.height < 0) return null();
  return r;
}

Rect Rect::offsetBy(double dx, double dy) const {
  if (isNull()) return null();
  Rect r = standardized();
  r.origin.x += dx;
  r.origin.y += dy;
  return r;
}

// Rounds edges, not origin and size: x 0.5 with width 1 spans 0.5 to 1.5 and becomes 0 to 2.
Rect Rect::integral() const {
  if (isNull()) return null();
  return fromEdges(std::floor(minX()), std::floor(minY()), std::ceil(maxX()), std::ceil(maxY()));
}

std::ostream& operator<<(std::ostream& out, const Point& point) {
  return out << "(" << point.x << ", " << point.y << ")";
}

std::ostream& operator<<(std::ostream& out, const Size& size) {
  return out << "(" << size.width << " x " << size.height << ")";
}

std::ostream& operator<<(std::ostream& out, const Rect& rect) {
  return out << "[[" << rect.origin.x << ", " << rect.origin.y << "], [" << rect.size.width << ", "
             << rect.size.height << "]]";
}

}  // namespace vidoduro
