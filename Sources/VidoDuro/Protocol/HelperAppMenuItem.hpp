#pragma once

#include <cstdint>
#include <string>

#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {

// One entry of an app's menus that the dock may show and press.
struct HelperAppMenuItem {
  std::uint32_t handle = 0;  // the entry's handle on this connection; 0 names none
  std::string title;         // cleaned for display by the helper

  bool operator==(const HelperAppMenuItem&) const = default;

  static HelperAppMenuItem decode(const json::Decoder& in);
  json::Value encode() const;
};

}  // namespace vidoduro
