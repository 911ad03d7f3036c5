#pragma once

#include <cstdint>
#include <string>

#include "VidoDuro/Support/Geometry.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {

// One window of an app as the helper reports it in a `windows` reply.
struct HelperWindow {
  std::uint32_t id = 0;  // the helper's handle for the window on this connection; 0 names none
  std::string title;     // as the helper read it, cleaned for display
  Rect frame;            // global top-left points
  bool minimized = false;
  bool main = false;
  std::uint32_t windowNumber = 0;  // the window server's number, taken by windowPicture requests

  bool operator==(const HelperWindow&) const = default;

  // Every key is required.
  static HelperWindow decode(const json::Decoder& in);
  // Throws EncodingError when the frame holds a non-finite number (at write time).
  json::Value encode() const;
};

}  // namespace vidoduro
