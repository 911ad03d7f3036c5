#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VidoDuro/Displays/WindowInfo.hpp"
#include "VidoDuro/Support/Geometry.hpp"

namespace vidoduro {

// Whether an application covers a display in full screen, from the window server's window list.
// Everything here is in global top-left points (origin at the main display's top-left corner,
// y down), windows and display bounds alike, so a window's "top" is its smaller y. The windows are
// taken front to back, in the order given.
namespace FullScreenDetector {

// The pop-up menu window level: the highest layer at which an application window may still cover
// a display. The platform layer reads the real value; this is what the window server reports.
inline constexpr std::int64_t popUpMenuWindowLevel = 101;

// The owner of the frontmost window that covers `displayBounds`: a visible window spanning the
// display's width (1 point of slack) down to its bottom whose top is level with the display's top,
// or, for a layer-0 window up to 220 points lower, one with a strip of the same owner over its top
// (a title bar or toolbar shown apart from the content). Windows above layer 0 count only when
// their owner is in `applicationPIDs` and their layer is at most `popUpMenuLevel`; windows of an
// owner in `ignoring` never count.
std::optional<std::int32_t> fullScreenOwner(const Rect& displayBounds,
                                            const std::vector<WindowInfo>& windows,
                                            const std::set<std::int32_t>& applicationPIDs,
                                            const std::set<std::int32_t>& ignoring,
                                            std::int64_t popUpMenuLevel = popUpMenuWindowLevel);

// Whether fullScreenOwner finds an owner.
bool isFullScreen(const Rect& displayBounds, const std::vector<WindowInfo>& windows,
                  const std::set<std::int32_t>& applicationPIDs,
                  const std::set<std::int32_t>& ignoring,
                  std::int64_t popUpMenuLevel = popUpMenuWindowLevel);

// The keys of the displays (display key -> bounds, global top-left points) that have a full-screen
// owner by the same rule.
std::set<std::string> fullScreenDisplays(const std::map<std::string, Rect>& displayBounds,
                                         const std::vector<WindowInfo>& windows,
                                         const std::set<std::int32_t>& applicationPIDs,
                                         const std::set<std::int32_t>& ignoring,
                                         std::int64_t popUpMenuLevel = popUpMenuWindowLevel);

}  // namespace FullScreenDetector
}  // namespace vidoduro
