/*
 * Converts store identities and their URLs to and from JSON, rejecting text that does not parse as
 * a URL.
 */
#include "VidoDuro/Content/StoreIdentity.hpp"

namespace vidoduro {

URL json::Coding<URL>::decode(const json::Decoder& in) {
  auto url = URL::parse(in.stringView());
  if (!url) in.dataCorrupted("Invalid URL string.");
  // Dereferencing here relies on dataCorrupted not returning.
  return *url;
}

StoreIdentity StoreIdentity::decode(const json::Decoder& in) {
  return StoreIdentity{in.required<Uuid>("documentID"), in.required<URL>("effectiveURL")};
}

json::Value StoreIdentity::encode() const {
  json::Value out = json::Value::object();
  out.set("documentID", json::encode(documentID));
  out.set("effectiveURL", json::encode(effectiveURL));
  return out;
}

}  // namespace vidoduro
