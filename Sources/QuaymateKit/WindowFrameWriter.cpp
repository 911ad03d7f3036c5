#include "QuaymateKit/WindowFrameWriter.hpp"

#include <cmath>

#include "Platform/Accessibility/Names.hpp"
#include "QuaymateKit/AXAttribute.hpp"

namespace quaymatekit::WindowFrameWriter {

namespace ax = platform::ax;
namespace nm = platform::ax::name;

namespace {

bool isFinite(const vidoduro::Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool isFinite(const vidoduro::Size& s) { return std::isfinite(s.width) && std::isfinite(s.height); }

}  // namespace

std::optional<vidoduro::Rect> frame(const platform::Services& sys, const ax::Element& window) {
  auto& api = *sys.accessibility;
  const auto position = axAttribute<vidoduro::Point>(api, window, nm::position);
  const auto size = axAttribute<vidoduro::Size>(api, window, nm::size);
  if (!position || !size) return std::nullopt;
  return vidoduro::Rect{*position, *size};
}

Outcome write(const platform::Services& sys, const ax::Element& window, const vidoduro::Rect& wanted,
              const vidoduro::Rect& current, const vidoduro::Rect& within) {
  auto& api = *sys.accessibility;
  // A value the platform could not carry is never sent.
  if (!isFinite(wanted.origin) || !isFinite(wanted.size)) return Outcome::unchanged;
  const ax::Code firstMove = api.setAttribute(window, nm::position, ax::Value(wanted.origin));
  // A window that refused the move is left alone: no resize, no second move.
  if (firstMove != ax::code::success) return Outcome::unchanged;
  // NaN compares unequal, so a current size that is not a number counts as different.
  const bool resize = !(wanted.size.width == current.size.width) || !(wanted.size.height == current.size.height);
  if (resize) api.setAttribute(window, nm::size, ax::Value(wanted.size));
  // Moving again after the resize settles apps that constrain the origin by the size.
  api.setAttribute(window, nm::position, ax::Value(wanted.origin));
  const auto landed = frame(sys, window);
  if (!landed) return Outcome::moved;
  if (within.insetBy(-fittingTolerance, -fittingTolerance).contains(*landed)) return Outcome::moved;
  // Put the window back as it was: the size first, so the old origin fits the old size.
  if (resize && isFinite(current.size)) api.setAttribute(window, nm::size, ax::Value(current.size));
  api.setAttribute(window, nm::position, ax::Value(current.origin));
  return Outcome::doesNotFit;
}

}  // namespace quaymatekit::WindowFrameWriter
