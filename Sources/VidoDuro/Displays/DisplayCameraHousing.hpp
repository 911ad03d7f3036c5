#pragma once

#include <optional>

#include "VidoDuro/Content/DockAlignment.hpp"
#include "VidoDuro/Displays/CameraHousingMode.hpp"
#include "VidoDuro/Displays/RectEquality.hpp"
#include "VidoDuro/Support/Geometry.hpp"

namespace vidoduro {

// The cut-out in the top edge of some built-in displays, in AppKit screen space (origin at the
// bottom-left corner of the main display, y up).
struct DisplayCameraHousing {
  Rect frame;  // AppKit screen space: the gap between the two auxiliary top areas

  // Equal when the frames cover the same area (see sameRect).
  bool operator==(const DisplayCameraHousing& other) const { return sameRect(frame, other.frame); }

  // The housing of a display from what the platform reports for it: its frame, its top safe-area
  // inset and the auxiliary top areas left and right of the housing. Nothing unless all of them
  // agree exactly on one housing (areas present, usable, inside the frame, flush with its top and
  // sides, as deep as the safe area and apart).
  static std::optional<DisplayCameraHousing> make(const Rect& screenFrame, double safeAreaTop,
                                                  const std::optional<Rect>& auxiliaryTopLeftArea,
                                                  const std::optional<Rect>& auxiliaryTopRightArea);

  // `area` (AppKit screen space) cut below the housing, then centred on it (`show`) or narrowed to
  // one side of it (`hide`, the side chosen by the alignment).
  Rect applying(const Rect& to, CameraHousingMode mode, DockAlignment alignment) const;
};

}  // namespace vidoduro
