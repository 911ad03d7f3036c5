#pragma once

#include <algorithm>
#include <cmath>
#include <iosfwd>
#include <limits>
#include <optional>

namespace vidoduro {

// Plane geometry in points, with the semantics of the platform's rectangle functions. A type does
// not say which coordinate space it is in: the name or comment of the member or parameter that
// holds it does ("frame // global top-left points", "barFrame // AppKit screen space").

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

// A rectangle given by an origin and a size. The size may be negative: every query below works on
// the standardized rectangle (origin at the smaller corner, size not negative) and every function
// that returns a rectangle returns it standardized. The null rectangle (origin at +infinity, size
// zero) is "no rectangle": the intersection of rectangles that do not meet, the neutral element of
// unionWith. The infinite rectangle spans the whole plane as far as doubles reach ("no limit").
// Equality (==) compares the four stored numbers as they are, without standardizing; sameRect
// below is the platform's rectangle equality.
struct Rect {
  Point origin;
  Size size;
  bool operator==(const Rect&) const = default;

  static constexpr Rect make(double x, double y, double width, double height) {
    return Rect{Point{x, y}, Size{width, height}};
  }
  static constexpr Rect null() {
    return make(std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0,
                0);
  }
  static constexpr Rect infinite() {
    constexpr double most = std::numeric_limits<double>::max();
    return make(-most / 2, -most / 2, most, most);
  }

  double minX() const { return std::min(origin.x, origin.x + size.width); }
  double maxX() const { return std::max(origin.x, origin.x + size.width); }
  double midX() const { return origin.x + size.width / 2; }
  double minY() const { return std::min(origin.y, origin.y + size.height); }
  double maxY() const { return std::max(origin.y, origin.y + size.height); }
  double midY() const { return origin.y + size.height / 2; }
  double width() const { return std::fabs(size.width); }
  double height() const { return std::fabs(size.height); }

  // The null rectangle: an origin coordinate is +infinity.
  bool isNull() const;
  // Null, or a width or a height of zero.
  bool isEmpty() const;
  // All four numbers are finite (a null rectangle is not).
  bool isFinite() const;
  // Exactly the infinite rectangle.
  bool isInfinite() const { return *this == infinite(); }

  // The same rectangle with no negative size: a negative width moves the origin to the other edge
  // and flips the sign (likewise the height); sizes that are not negative keep their numbers
  // exactly. Any null rectangle gives Rect::null().
  Rect standardized() const;

  // Whether the two rectangles share an area: an empty rectangle intersects nothing, and rectangles
  // that only touch along an edge do not intersect.
  bool intersects(const Rect& other) const;
  // The shared area, or the null rectangle when the two do not intersect.
  Rect intersection(const Rect& other) const;
  // The smallest rectangle containing both; a null rectangle is ignored (empty ones are not).
  Rect unionWith(const Rect& other) const;

  // minX <= x < maxX and minY <= y < maxY: a point on the maximum edges lies outside, and an empty
  // or null rectangle contains no point.
  bool contains(const Point& point) const;
  // Whether `other` lies within this rectangle, edges included; false when either is null.
  bool contains(const Rect& other) const;

  // Shrunk by dx on the left and right and dy on the top and bottom (grown when negative); the null
  // rectangle when the result would have a negative width or height.
  Rect insetBy(double dx, double dy) const;
  // Moved by dx and dy; the null rectangle stays null.
  Rect offsetBy(double dx, double dy) const;
  // The smallest rectangle with whole-number edges that contains this one; null stays null.
  Rect integral() const;
};

// The platform's rectangle equality: the standardized rectangles have equal numbers, so a
// rectangle with a negative size equals the one spanning the same edges, every null rectangle
// equals every other, and a NaN anywhere equals nothing.
inline bool sameRect(const Rect& a, const Rect& b) { return a.standardized() == b.standardized(); }

inline bool sameRect(const std::optional<Rect>& a, const std::optional<Rect>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || sameRect(*a, *b);
}

// Print as "(x, y)", "(width x height)" and "[[x, y], [width, height]]" for logs and test failures.
std::ostream& operator<<(std::ostream& out, const Point& point);
std::ostream& operator<<(std::ostream& out, const Size& size);
std::ostream& operator<<(std::ostream& out, const Rect& rect);

// Rounds to the nearest whole number, halves away from zero (2.5 becomes 3, -2.5 becomes -3).
inline double roundHalfAwayFromZero(double value) { return std::round(value); }

}  // namespace vidoduro
