#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Content/DockZone.hpp"
#include "VidoDuro/Support/CaseNames.hpp"
#include "VidoDuro/Support/Geometry.hpp"
#include "VidoDuro/Support/Uuid.hpp"

// The geometry of the arrangement editor: every display drawn as a rectangle in a canvas, docks as
// bars on display edges, places where a dock can be added. Two spaces meet here: screen frames are
// in AppKit screen space (origin at the main display's bottom-left corner, y up); the map's own
// space has its origin at the canvas's top-left corner and y pointing down, so a display
// rectangle's top edge is its smaller y there. Display keys compare as canonically equal texts.

namespace vidoduro {

// One display to draw.
struct MapScreen {
  std::string id;  // display key
  Rect frame;      // AppKit screen space: the display's full frame

  bool operator==(const MapScreen& other) const;
};

// One edge of one display.
struct MapSlot {
  std::string displayID;  // display key
  DockEdge edge = DockEdge::bottom;

  bool operator==(const MapSlot& other) const;
};

// A dock drawn as a bar.
struct MapBar {
  Uuid id;  // the dock's
  MapSlot slot;
  Rect rect;                  // map space
  bool occupiesEdge = false;  // the bar claims its edge: no add target and no free-edge hit there

  bool operator==(const MapBar&) const = default;
};

// A place where a dock can be added.
struct MapAddTarget {
  MapSlot slot;
  Rect rect;  // map space

  bool operator==(const MapAddTarget&) const = default;
};

// What lies under a point of the map.
struct MapHit {
  struct Bar {
    Uuid id;
    bool operator==(const Bar&) const = default;
  };
  struct FreeEdge {
    MapSlot slot;
    bool operator==(const FreeEdge&) const = default;
  };
  struct Display {
    std::string key;
    bool operator==(const Display& other) const;
  };
  struct Nothing {
    bool operator==(const Nothing&) const = default;
  };
  std::variant<Bar, FreeEdge, Display, Nothing> value;

  static MapHit bar(Uuid id) { return MapHit{Bar{id}}; }
  static MapHit freeEdge(MapSlot slot) { return MapHit{FreeEdge{std::move(slot)}}; }
  static MapHit display(std::string key) { return MapHit{Display{std::move(key)}}; }
  static MapHit nothing() { return MapHit{Nothing{}}; }

  bool operator==(const MapHit&) const = default;
};

enum class MapDirection { left, right, up, down };

template <>
struct CaseNames<MapDirection> {
  static constexpr std::string_view typeName = "MapDirection";
  static constexpr std::array<std::string_view, 4> names{"left", "right", "up", "down"};
};

// The displays' arrangement scaled and centred into a canvas.
class ArrangementMap {
 public:
  // Keeps the screens whose frame is finite, wider and higher than 0, in order, and scales their
  // union to fit the canvas less `padding` on every side, at most `maxScale` map points per
  // screen point, centred in the whole canvas. Without such screens: scale `maxScale`, a zero
  // bounds rectangle and the canvas centre as origin. A canvas extent that is not finite counts
  // as 0.
  ArrangementMap(const std::vector<MapScreen>& screens, const Size& canvas, double padding,
                 double maxScale);

  // Numbers exactly, rectangles by area (see sameRect).
  bool operator==(const ArrangementMap& other) const;

  double scale() const { return scale_; }  // map points per screen point
  const Rect& bounds() const {
    return bounds_;
  }  // AppKit screen space: union of the screens' frames
  const Point& origin() const {
    return origin_;
  }  // map space: where the top-left of `bounds` lands
  const std::vector<MapScreen>& screens() const { return screens_; }
  // Map space: where `bounds` is drawn.
  Rect contentRect() const;

  // A rectangle of screen space on the map.
  Rect rect(const Rect& forScreenFrame) const;
  // The map rectangle of the first screen with the key, or absent.
  std::optional<Rect> rect(std::string_view of) const;
  // The free dock area a map rectangle stands for on the display `in` (screen frame), clamped into
  // the display; the centred half (0.25, 0.25, 0.5, 0.5) when the map has no scale or the display
  // no area.
  DockZone zone(const Rect& forMapRect, const Rect& in) const;

  // The display under a map point: the first whose rectangle holds it (border included), else the
  // nearest within `tolerance` (the earlier on a tie).
  std::optional<std::string> display(const Point& at, double tolerance) const;
  // The display under the point and its edge nearest the point.
  std::optional<MapSlot> dropSlot(const Point& at, double tolerance) const;

  // What lies under `at`, in this order: a bar holding it (the last drawn first); a bar within
  // `barSlack`, its target grown to at least `minimumBarTarget` across (the nearest, the later on
  // a tie); an add target holding it or within `targetSlack` of it whose slot no edge-claiming
  // bar holds; the display holding it; nothing.
  MapHit hit(const Point& at, const std::vector<MapBar>& bars,
             const std::vector<MapAddTarget>& addTargets, double barSlack, double targetSlack,
             double minimumBarTarget) const;

  // The bar the arrow key `towards` moves the focus to from the bar `of`: the nearest ahead,
  // favouring bars straight ahead over ones to the side. The first bar when `of` names none;
  // absent without bars or when none lies ahead.
  static std::optional<Uuid> neighbour(const std::optional<Uuid>& of, MapDirection towards,
                                       const std::vector<MapBar>& among);

  // The distance from a point to a rectangle; 0 inside and on the border.
  static double distance(const Point& from, const Rect& to);
  // The edge of a map rectangle nearest a point; ties go bottom, top, left, right.
  static DockEdge nearestEdge(const Point& to, const Rect& in);

 private:
  // The screen display(at:tolerance:) answers with.
  const MapScreen* screen(const Point& at, double tolerance) const;

  double scale_;
  Rect bounds_;
  Point origin_;
  std::vector<MapScreen> screens_;
};

}  // namespace vidoduro

template <>
struct std::hash<vidoduro::MapSlot> {
  // Over the key's canonical form, so equal slots hash alike.
  std::size_t operator()(const vidoduro::MapSlot& slot) const noexcept;
};
