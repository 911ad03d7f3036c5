#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "VidoDuro/Support/Geometry.hpp"
#include "VidoDuro/Windows/CatalogIdentifiers.hpp"

// The window catalog's observations. The app lists other apps' windows twice (per app through
// Accessibility, and for all apps from the window server) and keeps each observation as one of
// these records; WindowCatalogProjection joins them.
//
// Frames and display bounds are in global top-left points (origin at the main display's top-left
// corner, y down). Times are seconds on the caller's clock, the clock whose current value it
// passes as `now` to the projection. Equality compares every field: doubles by IEEE comparison (a
// NaN time equals nothing), rectangles by sameRect.
namespace vidoduro {

// The revision counters an observation was made under; the caller raises each one when the facts
// it stands for change.
struct CatalogStamp {
  std::uint64_t safetyGeneration;  // evidence of another safety generation is judged unknown
  std::uint64_t displayRevision;   // display configuration
  std::uint64_t spaceRevision;     // desktops (Spaces)
  std::uint64_t cgRevision;        // the window server's window list

  bool operator==(const CatalogStamp&) const = default;
};

// One display for assigning windows to displays.
struct CatalogDisplay {
  std::string uuid;  // the display key the dock configurations use
  Rect bounds;

  bool operator==(const CatalogDisplay& other) const {
    return uuid == other.uuid && sameRect(bounds, other.bounds);
  }
};

// One running app in the catalog.
struct CatalogProcess {
  ProcessInstanceID instance;
  std::int32_t pid;
  std::string name;  // as shown
  bool isHidden;

  bool operator==(const CatalogProcess&) const = default;
};

// One window of the window server's list.
struct CGWindowRecord {
  std::uint32_t windowID;          // the window server's window number
  ProcessInstanceID process;       // the owning app instance
  Rect frame;                      // the window's bounds
  std::optional<bool> isOnScreen;  // on a current desktop; none when not reported
  double capturedAt;               // when the list was taken

  bool operator==(const CGWindowRecord& other) const {
    return windowID == other.windowID && process == other.process && sameRect(frame, other.frame) &&
           isOnScreen == other.isOnScreen && capturedAt == other.capturedAt;
  }
};

// One window of an app as Accessibility reports it.
struct AXWindowRecord {
  WindowActionToken token;    // for later actions on this window
  ProcessInstanceID process;  // the owning app instance
  std::string title;
  Rect frame;  // position and size as Accessibility reports them
  bool isMinimized;
  bool isMain;
  double capturedAt;  // when the app's windows were read

  bool operator==(const AXWindowRecord& other) const {
    return token == other.token && process == other.process && title == other.title &&
           sameRect(frame, other.frame) && isMinimized == other.isMinimized &&
           isMain == other.isMain && capturedAt == other.capturedAt;
  }
};

// Where a joined window is, and on what evidence.
struct WindowLocationEvidence {
  std::optional<std::string>
      displayUUID;                 // the display holding the window; none when no single one does
  std::optional<bool> isOnScreen;  // the window server's flag of the matched window
  double axCapturedAt;
  double cgCapturedAt;
  CatalogStamp stamp;  // the revisions the evidence was made under

  bool operator==(const WindowLocationEvidence&) const = default;
};

// Which windows a dock lists.
struct WindowSpatialFilter {
  std::optional<std::string> displayUUID;  // only windows on this display; none: any display
  bool onCurrentDesktops;                  // only windows on the current desktops (on screen)

  bool operator==(const WindowSpatialFilter&) const = default;
};

}  // namespace vidoduro
