#pragma once

#include <optional>
#include <string>

#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {

// The macOS Dock's state as the helper reads it, the answer to a systemDockState request.
struct HelperSystemDock {
  bool hiddenByPelmora = false;     // autohide on with the hidden delay of 1000 seconds
  bool hiddenByHelper = false;      // as hiddenByPelmora, and the user's own values are saved
  bool autohide = false;            // the Dock's autohide preference
  bool hiddenTimeModifier = false;  // the autohide time modifier equals the hidden value 1000
  std::optional<std::string> orientation;  // the orientation preference text, when the Dock has one

  bool operator==(const HelperSystemDock&) const = default;

  // The four Bool keys are required; "orientation" may be missing or null.
  static HelperSystemDock decode(const json::Decoder& in);
  // "orientation" is written only when present.
  json::Value encode() const;
};

}  // namespace vidoduro
