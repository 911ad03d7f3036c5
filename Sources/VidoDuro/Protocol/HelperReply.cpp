/*
 * Codes the helper's replies as JSON. The choice of case is left to the shared case coder, while
 * Badges brings its own payload functions because its map travels as an object keyed by file path.
 */
#include "VidoDuro/Protocol/HelperReply.hpp"

namespace vidoduro {

namespace {
using Cases = messagecases::Cases<HelperReply::Kind>;
}

json::Value HelperReply::Badges::encodePayload(const Badges& value) {
  json::Value labels = json::Value::object();
  for (const auto& [path, badge] : value.labels) labels.set(path, badge);
  json::Value payload = json::Value::object();
  payload.set("_0", std::move(labels));
  return payload;
}

HelperReply::Badges HelperReply::Badges::decodePayload(const json::Decoder& payload) {
  Badges out;
  const json::Decoder labels = payload.nested("_0");
  // Checked before the members are walked, so an array or string here is reported as a type
  // mismatch.
  if (labels.kind() != json::Decoder::Kind::object) labels.typeMismatch("an object");
  // A repeated path keeps its last label, as a dictionary filled in document order would.
  labels.forEachMember([&](std::string_view path, const json::Decoder& badge) {
    // The path arrives as a view, so the map gets its own copy.
    out.labels.insert_or_assign(std::string(path), badge.stringValue());
  });
  return out;
}

std::string_view HelperReply::caseName() const { return Cases::name(kind); }

HelperReply HelperReply::decode(const json::Decoder& in) { return HelperReply{Cases::decode(in)}; }

json::Value HelperReply::encode() const { return Cases::encode(kind); }

}  // namespace vidoduro
