/*
 * Converts a tile's five-part identity to and from a JSON object, using the same five keys in both
 * directions.
 */
#include "VidoDuro/Content/QualifiedItemIdentity.hpp"

namespace vidoduro {

QualifiedItemIdentity QualifiedItemIdentity::decode(const json::Decoder& in) {
  // The values are assigned by position and the last three share a type, so swapping two of them
  // would still compile.
  return QualifiedItemIdentity{
      in.required<StoreIdentity>("store"), in.required<ArrangementScope>("arrangement"),
      in.required<Uuid>("setID"), in.required<Uuid>("tabID"), in.required<Uuid>("itemID")};
}

json::Value QualifiedItemIdentity::encode() const {
  json::Value out = json::Value::object();
  out.set("store", store.encode());
  out.set("arrangement", arrangement.encode());
  out.set("setID", json::encode(setID));
  out.set("tabID", json::encode(tabID));
  out.set("itemID", json::encode(itemID));
  return out;
}

}  // namespace vidoduro
