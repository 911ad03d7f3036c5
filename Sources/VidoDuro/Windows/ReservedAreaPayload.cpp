/*
 * Works out how deep the bars reach into each display and carries the result to and from JSON. The
 * constructor folds the zones into one set of insets per display; `json` writes what `encode`
 * builds from the nested types, and `fromJSON` takes the reverse path through the `decode`
 * functions. Each `encode` and its `decode` must use the same keys, or a written payload could not
 * be read back.
 */
#include "VidoDuro/Windows/ReservedAreaPayload.hpp"

#include <exception>

#include "VidoDuro/Support/JsonWriter.hpp"

namespace vidoduro {

namespace {

json::Value object(json::Value::Object members) { return json::Value(std::move(members)); }

}  // namespace

ReservedAreaPayload::Rect ReservedAreaPayload::Rect::decode(const json::Decoder& in) {
  return Rect{in.required<double>("x"), in.required<double>("y"), in.required<double>("width"),
              in.required<double>("height")};
}

json::Value ReservedAreaPayload::Rect::encode() const {
  return object({{"x", x}, {"y", y}, {"width", width}, {"height", height}});
}

ReservedAreaPayload::Insets ReservedAreaPayload::Insets::decode(const json::Decoder& in) {
  return Insets{in.required<double>("top"), in.required<double>("left"),
                in.required<double>("bottom"), in.required<double>("right")};
}

json::Value ReservedAreaPayload::Insets::encode() const {
  return object({{"top", top}, {"left", left}, {"bottom", bottom}, {"right", right}});
}

ReservedAreaPayload::Display ReservedAreaPayload::Display::decode(const json::Decoder& in) {
  // Inside this class `Rect` means the payload's own nested type, not vidoduro::Rect.
  return Display{in.required<std::uint32_t>("displayID"), in.required<std::string>("uuid"),
                 in.required<Rect>("frame"), in.required<Insets>("insets")};
}

json::Value ReservedAreaPayload::Display::encode() const {
  return object({{"displayID", displayID},
                 {"uuid", uuid},
                 {"frame", frame.encode()},
                 {"insets", insets.encode()}});
}

ReservedAreaPayload::ReservedAreaPayload(bool enabled, const std::vector<DisplayEntry>& entries,
                                         const std::vector<AvoidanceZone>& zones, double gap,
                                         double now)
    : enabled(enabled), timestamp(now) {
  // A disabled payload lists no displays, whatever entries were passed.
  if (!enabled) return;
  displays.reserve(entries.size());
  for (const DisplayEntry& entry : entries) {
    const vidoduro::Rect& b = entry.bounds;
    Insets insets;
    // A depth replaces the kept one only when it is at least as deep, so no inset falls below 0
    // (and a NaN depth never replaces one).
    const auto deepen = [](double& kept, double depth) {
      // Bars on the same edge do not add up: depths of 60 and 80 give 80.
      if (kept <= depth) kept = depth;
    };
    for (const AvoidanceZone& z : zones) {
      // A zone belongs to a display by its bounds, not by an identifier, so entries with equal
      // bounds get the same insets.
      if (!sameRect(z.display, b)) continue;
      switch (z.edge) {
        case DockEdge::bottom:
          // The depth runs from the display's edge to the far side of the bar, plus the gap. With
          // y growing downwards, a display ending at 900 and a bar starting at 830 with a gap of 8
          // give 78.
          deepen(insets.bottom, b.maxY() - z.bar.minY() + gap);
          break;
        case DockEdge::top:
          // Subtracting the display's own origin keeps the depth right for displays that do not
          // start at 0: a bar ending at 960 on a display starting at 900 gives 68 with a gap of 8.
          deepen(insets.top, z.bar.maxY() + gap - b.minY());
          break;
        case DockEdge::left:
          deepen(insets.left, z.bar.maxX() + gap - b.minX());
          break;
        case DockEdge::right:
          deepen(insets.right, b.maxX() - z.bar.minX() + gap);
          break;
      }
    }
    // A display without a matching zone is still listed, with its insets as initialized.
    displays.push_back(
        Display{entry.id, entry.uuid, Rect{b.minX(), b.minY(), b.width(), b.height()}, insets});
  }
}

std::string ReservedAreaPayload::json() const {
  try {
    return json::write(encode(), json::WriterOptions::journal);
  } catch (const std::exception&) {
    // A failure while encoding or writing ends here instead of reaching the caller. The empty
    // object has none of the keys `decode` asks for.
    return "{}";
  }
}

// The timestamp is left out, so payloads built at different times from the same facts count as
// equal. The order of the displays matters, and an absent `other` is never the same.
bool ReservedAreaPayload::sameContent(const std::optional<ReservedAreaPayload>& other) const {
  return other && schema == other->schema && coordinates == other->coordinates &&
         enabled == other->enabled && displays == other->displays;
}

ReservedAreaPayload ReservedAreaPayload::decode(const json::Decoder& in) {
  ReservedAreaPayload out;
  out.schema = in.required<std::int64_t>("schema");
  out.coordinates = in.required<std::string>("coordinates");
  out.enabled = in.required<bool>("enabled");
  out.timestamp = in.required<double>("timestamp");
  out.displays = in.required<std::vector<Display>>("displays");
  return out;
}

ReservedAreaPayload ReservedAreaPayload::fromJSON(std::string_view text) {
  const json::Document document = json::Document::parse(text);
  return decode(document.root());
}

json::Value ReservedAreaPayload::encode() const {
  json::Value::Array list;
  list.reserve(displays.size());
  for (const Display& d : displays) list.push_back(d.encode());
  return object({{"schema", schema},
                 {"coordinates", coordinates},
                 {"enabled", enabled},
                 {"timestamp", timestamp},
                 {"displays", json::Value(std::move(list))}});
}

}  // namespace vidoduro
