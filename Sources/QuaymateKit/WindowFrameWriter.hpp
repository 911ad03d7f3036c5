#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Platform/Services.hpp"
#include "VidoDuro/Support/CaseNames.hpp"
#include "VidoDuro/Support/Geometry.hpp"

// Reading and writing a window's frame through "AXPosition" and "AXSize", for apps that may refuse
// or clamp a move. Frames are global top-left points. Nothing is thrown.
namespace quaymatekit::WindowFrameWriter {

enum class Outcome {
  moved,       // moved (and resized when asked) within the display, or not readable afterwards
  unchanged,   // nothing was written, or the first position write failed
  doesNotFit,  // written but ended outside the display; put back where and as large as it was
};

// How far the read-back frame may stick out of the display on each side, in points.
inline constexpr double fittingTolerance = 4;

// The window's frame, or nothing when position or size cannot be read (no messaging timeout set).
std::optional<vidoduro::Rect> frame(const platform::Services& sys, const platform::ax::Element& window);

// Moves and resizes the window to `wanted`. `current` is its frame before the call, `within` the
// bounds of the display it must stay on.
Outcome write(const platform::Services& sys, const platform::ax::Element& window, const vidoduro::Rect& wanted,
              const vidoduro::Rect& current, const vidoduro::Rect& within);

}  // namespace quaymatekit::WindowFrameWriter

template <>
struct vidoduro::CaseNames<quaymatekit::WindowFrameWriter::Outcome> {
  static constexpr std::string_view typeName = "WindowFrameWriter.Outcome";
  static constexpr std::array<std::string_view, 3> names{"moved", "unchanged", "doesNotFit"};
};
