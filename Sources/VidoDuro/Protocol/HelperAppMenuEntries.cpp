/*
 * Converts an app's menu entries to and from one JSON object.
 */
#include "VidoDuro/Protocol/HelperAppMenuEntries.hpp"

namespace vidoduro {

HelperAppMenuEntries HelperAppMenuEntries::decode(const json::Decoder& in) {
  return HelperAppMenuEntries{in.optional<HelperAppMenuItem>("newWindow"),
                              in.optional<HelperAppMenuChoiceGroup>("choices"),
                              in.required<std::vector<HelperAppMenuItem>>("others")};
}

json::Value HelperAppMenuEntries::encode() const {
  json::Value out = json::Value::object();
  // For none() this writes just an empty "others", which decode accepts; without that key its
  // required read would fail.
  out.setIfPresent("newWindow", newWindow).setIfPresent("choices", choices).set("others", json::encode(others));
  return out;
}

}  // namespace vidoduro
