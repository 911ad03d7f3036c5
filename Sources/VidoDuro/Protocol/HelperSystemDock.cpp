/*
 * Converts the Dock's state to and from a JSON object, using the same five keys both ways.
 */
#include "VidoDuro/Protocol/HelperSystemDock.hpp"

namespace vidoduro {

HelperSystemDock HelperSystemDock::decode(const json::Decoder& in) {
  // Values fill the struct by position, so this order must follow the member order; swapped bools
  // would still compile.
  return HelperSystemDock{in.required<bool>("hiddenByPelmora"), in.required<bool>("hiddenByHelper"),
                          in.required<bool>("autohide"), in.required<bool>("hiddenTimeModifier"),
                          in.optional<std::string>("orientation")};
}

json::Value HelperSystemDock::encode() const {
  json::Value out = json::Value::object();
  out.set("hiddenByPelmora", hiddenByPelmora)
      .set("hiddenByHelper", hiddenByHelper)
      .set("autohide", autohide)
      .set("hiddenTimeModifier", hiddenTimeModifier)
      .setIfPresent("orientation", orientation);
  return out;
}

}  // namespace vidoduro
