/*
 * Converts a diagnostics event to and from its JSON object and hands out a snapshot's text on
 * request. Reading and writing must use the same nine keys, since a key missing on reading is an
 * error.
 */
#include "VidoDuro/Runtime/DiagnosticsEvent.hpp"

#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro::diagnostics {

Event Event::decode(const json::Decoder& in) {
  // The values fill the members by position, so this order must match the declaration in the
  // struct. Braces also evaluate left to right, so the first bad key in this order is the one
  // reported.
  return Event{in.required<double>("time"),         in.required<std::uint64_t>("elapsedMS"),
               in.required<Uuid>("session"),        in.required<Kind>("kind"),
               in.required<State>("before"),        in.required<State>("after"),
               in.required<Reason>("reason"),       in.required<std::int64_t>("dock"),
               in.required<std::int64_t>("display")};
}

json::Value Event::encode() const {
  json::Value out = json::Value::object();
  out.asObject().reserve(9);  // one line per event: written often, so built without regrowing
  out.set("time", json::Coding<double>::encode(time));
  out.set("elapsedMS", json::Coding<std::uint64_t>::encode(elapsedMS));
  out.set("session", json::Coding<Uuid>::encode(session));
  out.set("kind", json::Coding<Kind>::encode(kind));
  out.set("before", json::Coding<State>::encode(before));
  out.set("after", json::Coding<State>::encode(after));
  out.set("reason", json::Coding<Reason>::encode(reason));
  out.set("dock", json::Coding<std::int64_t>::encode(dock));
  out.set("display", json::Coding<std::int64_t>::encode(display));
  return out;
}

std::optional<std::string> Snapshot::includedText(bool include) const {
  // An available snapshot without records still yields an empty string, which differs from
  // nothing.
  if (include && available) return text;
  return std::nullopt;
}

}  // namespace vidoduro::diagnostics
