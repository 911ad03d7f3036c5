/*
 * Reads and writes the stamp as a flat JSON object, leaving the nested document and arrangement
 * forms to their own types.
 */
#include "VidoDuro/Content/ContentContext.hpp"

namespace vidoduro {

ContentContext ContentContext::decode(const json::Decoder& in) {
  ContentContext c;
  // The keys are read in this order, so when several are bad the first one listed here ends the
  // read.
  c.store = in.required<StoreIdentity>("store");
  c.arrangement = in.required<ArrangementScope>("arrangement");
  c.setID = in.required<Uuid>("setID");
  c.tabID = in.required<Uuid>("tabID");
  c.contentRevision = in.required<std::uint64_t>("contentRevision");
  c.arrangementGeneration = in.required<std::uint64_t>("arrangementGeneration");
  return c;
}

json::Value ContentContext::encode() const {
  json::Value out = json::Value::object();
  out.set("store", store.encode());
  out.set("arrangement", arrangement.encode());
  out.set("setID", json::encode(setID));
  out.set("tabID", json::encode(tabID));
  out.set("contentRevision", json::encode(contentRevision));
  out.set("arrangementGeneration", json::encode(arrangementGeneration));
  return out;
}

}  // namespace vidoduro
