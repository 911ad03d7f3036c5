/*
 * Converts a titled group of menu entries to and from a JSON object whose two keys are both
 * required on reading and both written.
 */
#include "VidoDuro/Protocol/HelperAppMenuChoiceGroup.hpp"

namespace vidoduro {

HelperAppMenuChoiceGroup HelperAppMenuChoiceGroup::decode(const json::Decoder& in) {
  return HelperAppMenuChoiceGroup{in.required<std::string>("title"),
                                  in.required<std::vector<HelperAppMenuItem>>("items")};
}

json::Value HelperAppMenuChoiceGroup::encode() const {
  json::Value out = json::Value::object();
  out.set("title", title).set("items", json::encode(items));
  return out;
}

}  // namespace vidoduro
