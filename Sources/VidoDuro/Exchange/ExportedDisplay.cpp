/*
 * Reads and writes one display as a JSON object, with the same nine keys in both directions.
 */
#include "VidoDuro/Exchange/ExportedDisplay.hpp"

namespace vidoduro {

ExportedDisplay ExportedDisplay::decode(const json::Decoder& in) {
  // The values are matched to the fields by position, so the reads must follow the struct's
  // declaration order. Swapping two of the same type, such as x and y, would still compile.
  return ExportedDisplay{in.required<std::string>("uuid"), in.required<std::string>("name"),
                         in.required<bool>("builtIn"),     in.required<bool>("main"),
                         in.required<bool>("connected"),   in.optional<double>("x"),
                         in.optional<double>("y"),         in.optional<double>("width"),
                         in.optional<double>("height")};
}

json::Value ExportedDisplay::encode() const {
  json::Value out = json::Value::object();
  out.set("uuid", uuid);
  out.set("name", name);
  out.set("builtIn", builtIn);
  out.set("main", main);
  out.set("connected", connected);
  out.setIfPresent("x", x);
  out.setIfPresent("y", y);
  out.setIfPresent("width", width);
  out.setIfPresent("height", height);
  return out;
}

}  // namespace vidoduro
