#pragma once

#include <string_view>

#include "VidoDuro/Support/Geometry.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {

// A free dock's area: a rectangle anywhere on its display, as fractions of the display's visible
// frame (x and width from its minimum x, y and height from its minimum y, in the screen space of
// the dock frames where y grows upwards).
//
// Two ways make one: the normalising constructor, which repairs any input into the unit square
// with both sides from minimumExtent to 1, and the reader, which accepts only a positive
// rectangle inside the unit square and keeps it exactly as stored.
struct DockZone {
  static constexpr double minimumExtent = 0.04;
  // How far past 1 a stored edge may lie (rounding of stored fractions).
  static constexpr double readTolerance = 1.000000001;

  Rect rect;

  // Normalising: sizes are taken absolute, a non-finite size becomes minimumExtent and sizes are
  // clamped into minimumExtent...1; a non-finite origin coordinate becomes 0, and the origin is
  // clamped so the zone lies inside the unit square (the stored origin is used as it is, even when
  // the given size was negative).
  explicit DockZone(const Rect& rect);

  // A zone holding `rect` unchanged (for values already checked, such as a stored one).
  static DockZone stored(const Rect& rect);

  bool operator==(const DockZone&) const = default;

  // The zone placed in a display frame (same coordinate space as the frame).
  Rect frame(const Rect& in) const;

  // {"rect": [[x, y], [w, h]]}. The standardised rectangle must be finite with positive sides,
  // minimum coordinates at least 0 and maximum coordinates at most readTolerance; otherwise
  // dataCorrupted at "rect" with the reason below. The accepted rectangle is kept as written.
  static DockZone decode(const json::Decoder& in);
  json::Value encode() const;

 private:
  struct Unchecked {};
  DockZone(Unchecked, const Rect& rect) : rect(rect) {}
};

namespace DockZoneReasons {
inline constexpr std::string_view notNormalized =
    "a free dock area must be a positive normalized rectangle";
}

}  // namespace vidoduro
