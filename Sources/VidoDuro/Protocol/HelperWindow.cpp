/*
 * Converts one window's record to and from a JSON object with the same six keys.
 */
#include "VidoDuro/Protocol/HelperWindow.hpp"

namespace vidoduro {

HelperWindow HelperWindow::decode(const json::Decoder& in) {
  // Filled by position: id and windowNumber share a type, as do minimized and main, so a reordered
  // struct could swap them unnoticed.
  return HelperWindow{
      in.required<std::uint32_t>("id"),     in.required<std::string>("title"), in.required<Rect>("frame"),
      in.required<bool>("minimized"),       in.required<bool>("main"),        in.required<std::uint32_t>("windowNumber"),
  };
}

json::Value HelperWindow::encode() const {
  json::Value out = json::Value::object();
  out.set("id", json::encode(id))
      .set("title", title)
      .set("frame", json::encode(frame))
      .set("minimized", minimized)
      .set("main", main)
      .set("windowNumber", json::encode(windowNumber));
  return out;
}

}  // namespace vidoduro
