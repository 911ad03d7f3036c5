#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VidoDuro/Support/Geometry.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/Windows/AvoidanceZone.hpp"

namespace vidoduro {

// The document that tells other apps which screen areas the docks reserve: posted under
// `changedName` whenever the docks' areas change, and sent in answer to `requestName` (at the
// pace of a ReplyThrottle). Rectangles are in global top-left points; a display's insets say how
// deep the docks reach in from each of its edges, the caller's gap included.
//
// Equality covers every field, the timestamp included; sameContent leaves the timestamp out.
struct ReservedAreaPayload {
  struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Rect&) const = default;

    static Rect decode(const json::Decoder& in);  // every key required
    json::Value encode() const;
  };

  struct Insets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    bool operator==(const Insets&) const = default;

    static Insets decode(const json::Decoder& in);  // every key required
    json::Value encode() const;
  };

  struct Display {
    std::uint32_t displayID = 0;  // the display's number in the window server
    std::string uuid;             // the display's identifying text as the caller gives it
    Rect frame;                   // the display's bounds
    Insets insets;
    bool operator==(const Display&) const = default;

    static Display decode(const json::Decoder& in);  // every key required
    json::Value encode() const;
  };

  // One display as the caller describes it when building a payload.
  struct DisplayEntry {
    std::uint32_t id = 0;
    std::string uuid;
    vidoduro::Rect bounds;  // global top-left points
  };

  static constexpr std::string_view changedName = "com.tarnwick.pelmora.reservedAreaChanged";
  static constexpr std::string_view requestName = "com.tarnwick.pelmora.reservedAreaRequest";
  static constexpr std::int64_t currentSchema = 1;
  static constexpr std::string_view coordinateSpace = "global-points-top-left";

  std::int64_t schema = currentSchema;
  std::string coordinates{coordinateSpace};
  bool enabled = false;
  double timestamp = 0;  // seconds since 1970-01-01 00:00:00 UTC
  std::vector<Display> displays;

  ReservedAreaPayload() = default;

  // The payload for `displays` in order; empty `displays` when `enabled` is false. A zone counts
  // for the display whose bounds equal its display rectangle (sameRect); per edge the deepest
  // reach of a bar plus `gap` is kept, never below 0. `now` is a date in seconds since 1970.
  ReservedAreaPayload(bool enabled, const std::vector<DisplayEntry>& displays,
                      const std::vector<AvoidanceZone>& zones, double gap, double now);

  bool operator==(const ReservedAreaPayload&) const = default;

  // Compact JSON, keys sorted at every level, "/" written as "\/", integral numbers without a
  // fraction; "{}" when the payload cannot be written (a non-finite number).
  std::string json() const;

  // True when `other` exists and equals this payload in everything but the timestamp.
  bool sameContent(const std::optional<ReservedAreaPayload>& other) const;

  // Reads a payload: every key of the payload, its displays, frames and insets is required (other
  // keys are ignored); the values are not checked. Throws DecodingError with the coding path.
  static ReservedAreaPayload decode(const json::Decoder& in);
  static ReservedAreaPayload fromJSON(std::string_view text);
  json::Value encode() const;
};

}  // namespace vidoduro
