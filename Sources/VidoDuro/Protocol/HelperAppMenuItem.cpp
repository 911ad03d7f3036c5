/*
 * Converts one menu entry to and from a JSON object; reading needs both the handle and the title.
 */
#include "VidoDuro/Protocol/HelperAppMenuItem.hpp"

namespace vidoduro {

HelperAppMenuItem HelperAppMenuItem::decode(const json::Decoder& in) {
  return HelperAppMenuItem{in.required<std::uint32_t>("handle"), in.required<std::string>("title")};
}

json::Value HelperAppMenuItem::encode() const {
  json::Value out = json::Value::object();
  out.set("handle", json::encode(handle)).set("title", title);
  return out;
}

}  // namespace vidoduro
