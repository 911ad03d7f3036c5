/*
 * Reads and writes a render context as a JSON object with three keys, which must stay the same in
 * both functions for a written value to be read back.
 */
#include "VidoDuro/Content/RenderContext.hpp"

namespace vidoduro {

RenderContext RenderContext::decode(const json::Decoder& in) {
  return RenderContext{in.required<ContentContext>("content"), in.required<Uuid>("dockID"),
                       in.required<std::uint64_t>("selectionGeneration")};
}

json::Value RenderContext::encode() const {
  json::Value out = json::Value::object();
  out.set("content", content.encode());
  out.set("dockID", json::encode(dockID));
  out.set("selectionGeneration", json::encode(selectionGeneration));
  return out;
}

}  // namespace vidoduro
