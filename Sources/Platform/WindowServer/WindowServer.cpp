/*
 * Finds one display's bounds in a fresh activeDisplays list; a failed read and an unknown id look
 * alike.
 */
#include "Platform/WindowServer/WindowServer.hpp"

namespace platform {

std::optional<vidoduro::Rect> WindowServer::displayBounds(std::uint32_t id) {
  const auto displays = activeDisplays();
  if (!displays) return std::nullopt;
  for (const auto& display : *displays) {
    if (display.id == id) return display.bounds;
  }
  return std::nullopt;
}

}  // namespace platform
