#pragma once

#include <optional>
#include <string>
#include <vector>

#include "VidoDuro/Content/FullScreenBehavior.hpp"
#include "VidoDuro/Displays/DockFootprint.hpp"
#include "VidoDuro/Support/Geometry.hpp"

namespace vidoduro {

struct DockSettings;

// Whether the docks of a display make room for a full-screen window, and the frame that window
// gets when they do. Frames are in AppKit screen space (origin at the main display's bottom-left
// corner, y up) unless a name says otherwise.
namespace FullScreenRoom {

// Slack against rounding noise when the clear area is shrunk to whole points.
inline constexpr double wholePointTolerance = 0.000001;

// True when room can be made at all and one of the behaviours asks for it.
bool makesRoom(const std::vector<FullScreenBehavior>& behaviors, bool canMakeRoom);

// Whether the docks on the display `key` want room made: of its enabled docks that do not
// auto-hide (their own choice, else the document's), one whose full-screen behaviour is
// `makeRoom`, and room can be made.
bool wantsRoom(const std::string& on, const DockSettings& settings, bool canMakeRoom);

// The area the bars leave clear of `visibleFrame`, shrunk to whole points; absent when less than
// one point remains across either way, or when the frame is not finite.
std::optional<Rect> windowFrame(const Rect& visibleFrame,
                                const std::vector<DockGeometry::Footprint>& bars);

// `fromAppKit` (AppKit screen space) in global top-left points, given the main display's height.
Rect windowServerRect(const Rect& fromAppKit, double mainDisplayHeight);

}  // namespace FullScreenRoom
}  // namespace vidoduro
