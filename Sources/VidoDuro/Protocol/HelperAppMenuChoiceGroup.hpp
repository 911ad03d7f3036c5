#pragma once

#include <string>
#include <vector>

#include "VidoDuro/Protocol/HelperAppMenuItem.hpp"

namespace vidoduro {

// A titled group of menu entries offered together, in menu order.
struct HelperAppMenuChoiceGroup {
  std::string title;
  std::vector<HelperAppMenuItem> items;

  bool operator==(const HelperAppMenuChoiceGroup&) const = default;

  static HelperAppMenuChoiceGroup decode(const json::Decoder& in);
  json::Value encode() const;
};

}  // namespace vidoduro
