/*
 * Converts a shelf entry to and from a JSON object. Both directions spell the same four keys, so a
 * key changed in one must change in the other.
 */
#include "VidoDuro/Content/ShelfEntry.hpp"

namespace vidoduro {

ShelfEntry ShelfEntry::decode(const json::Decoder& in) {
  return ShelfEntry{in.required<Uuid>("id"), in.required<std::string>("path"), in.required<std::string>("name"),
                    in.optional<Bytes>("bookmark")};
}

json::Value ShelfEntry::encode() const {
  json::Value out = json::Value::object();
  out.set("id", json::encode(id)).set("path", path).set("name", name).setIfPresent("bookmark", bookmark);
  return out;
}

}  // namespace vidoduro
