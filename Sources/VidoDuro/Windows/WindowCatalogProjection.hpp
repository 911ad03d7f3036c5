#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "VidoDuro/Support/Geometry.hpp"
#include "VidoDuro/Windows/CatalogRecords.hpp"
#include "VidoDuro/Windows/CatalogStatus.hpp"

// Answers the window panels and docks need from the catalog's raw observations: which
// Accessibility window is which window-server window and on which display, whether such evidence
// still holds, whether it passes a dock's spatial filter, and whether a running app belongs on a
// dock that lists only apps with windows in its area.
//
// Pure functions; `now` is seconds on the clock of the records' capture times. Rectangles are in
// global top-left points. Nothing fails: unusable frames, non-finite or future times, unknown
// displays and ambiguous matches give a missing entry, `unknown`, none or `fallbackUnknown`.
//
// A rectangle is valid when its four numbers and its maximum x and y are finite and its width
// and height are greater than 0. A capture time is fresh when its age at `now` is finite and
// within 0 ... maxCaptureAge (a future capture never is). Two frames are near when their x, y,
// width and height each differ by at most frameTolerance.
namespace vidoduro::WindowCatalogProjection {

inline constexpr double maxCaptureAge = 2;   // seconds
inline constexpr double frameTolerance = 2;  // points, per component

// One entry for every fresh Accessibility window matched to exactly one fresh window-server
// window of the same process, where that window-server window is near exactly one Accessibility
// window of its process (fresh or not). Ambiguity on either side leaves the window out. A later
// record with the same token replaces an earlier entry. Runs in time linear in the two lists.
std::unordered_map<WindowActionToken, WindowLocationEvidence> join(
    const std::vector<AXWindowRecord>& ax, const std::vector<CGWindowRecord>& cg,
    const CatalogStamp& stamp, const std::vector<CatalogDisplay>& displays, double now);

// `unknown` without evidence, under another safety, display or desktop revision (cgRevision is
// not compared), or with a non-finite or future time; `outdated` when either capture is older
// than maxCaptureAge; else `current`.
WindowLocationState state(const std::optional<WindowLocationEvidence>& of,
                          const CatalogStamp& comparedTo, double now);

// Whether the evidence passes the filter: the named display (evidence without one fails), and
// on-screen when only the current desktops count (false and none fail).
bool matches(const WindowLocationEvidence& evidence, const WindowSpatialFilter& filter);

// Whether a dock with `filter` shows the running app `process`, judged from its window-server
// records (other processes' records in `cg` are skipped, so a caller judging many apps passes each
// its own records to keep the round linear). `stamp` is part of the signature and not read.
RunningAppFilterDecision runningApp(const ProcessInstanceID& process,
                                    const std::vector<CGWindowRecord>& cg,
                                    CatalogSourceStatus status, const CatalogStamp& stamp,
                                    const std::vector<CatalogDisplay>& displays,
                                    const WindowSpatialFilter& filter, double now);

// The key of the one display that holds most of `rect`; none for an invalid rectangle, no
// display with a positive-area intersection, a tie for the largest area, or an area that
// overflows (a non-finite area gives none whatever came before).
std::optional<std::string> display(const Rect& for_, const std::vector<CatalogDisplay>& among);

// The validity rule above; exposed for the caller's own checks and tests.
bool isValid(const Rect& rect);
// The freshness rule above.
bool isFresh(double capturedAt, double now);
// The nearness rule above.
bool areNear(const Rect& a, const Rect& b);

}  // namespace vidoduro::WindowCatalogProjection
