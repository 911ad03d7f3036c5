/*
 * Feeds display lists and timed sightings of the Dock window to a locator and checks the location
 * it reports: the edges held by the Dock per display UUID, or the display and edge where it would
 * slide in. The display whose bounds agree with the window is the home. The locator remembers its
 * home, when that home began and the last seen edge, so the looks of a case must run in order on
 * one instance. The later tests cover the clock of a new home and how a sighting is built from the
 * Dock's preferences.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "VidoDuro/SystemDock/SystemDockLocator.hpp"

namespace vidoduro {
namespace {

using Locator = SystemDockLocator;
using E = DockEdge;
using OE = std::optional<DockEdge>;

// A at x 0 and B at x 1920, 1920 x 1080 each, global top-left points.
Locator::Display a(OE reserved = {}) { return {"A", Rect::make(0, 0, 1920, 1080), reserved}; }
Locator::Display b(OE reserved = {}) { return {"B", Rect::make(1920, 0, 1920, 1080), reserved}; }
// Window frames equal to the bounds of A and B, so a sighting with one of them finds its home
// without using the tolerance.
const Rect onA = Rect::make(0, 0, 1920, 1080);
const Rect onB = Rect::make(1920, 0, 1920, 1080);

// An empty window means the Dock was not found, and an empty autohides means the setting is
// unknown, which is not the same as off: the locator then judges by whether edges are reserved.
Locator::Sighting seen(std::optional<Rect> window, OE orientation, std::optional<bool> autohides,
                       bool hidden = false) {
  return {window, orientation, autohides, hidden};
}

// The input of one locate call. The times are in seconds, and a case depends on their differences.
struct Look {
  std::vector<Locator::Display> displays;
  Locator::Sighting sighting;
  double now;
};

struct Case {
  const char* name;
  // Handed to the constructor as the edge known from before. It serves as the slide-in edge when a
  // sighting has no orientation.
  OE startEdge;
  std::vector<Look> looks;  // the last one is checked
  Locator::Location expected;
  // Checked apart from the location because an orientation alone does not set it: in the cases it
  // comes from a reserved edge or from startEdge.
  OE expectedLastSeen;
};

// The expected location of a Dock that slides in. The edges stay empty except during the grace
// after a move, when the new home is listed there too.
Locator::Location slides(const char* on, E edge, bool assumed, Coexistence::EdgeMap edges = {}) {
  return {std::move(edges), on, edge, assumed};
}

// A Dock hidden by us yields only the reserved edges. With auto-hide off the home alone is
// reported. With auto-hide on, a home that reserves nothing gets a slide-in, but not while another
// display reserves an edge. The slide-in edge is the orientation, else the last known edge, else
// bottom, marked as assumed.
TEST(SystemDockLocator, Cases) {
  // In the cases with several looks the home changes from A to B at 10, so the grace entry for B
  // is still there at 11.9 and gone at 12, where exactly 2 seconds have passed.
  const Case cases[] = {
      {"no displays", {}, {{{}, seen(onA, E::left, true), 0}}, {}, {}},
      {"first of two agreeing displays is home",
       {},
       {{{a(), {"A2", onA, {}}}, seen(onA, E::left, false), 0}},
       {{{"A", E::left}}, {}, {}, false},
       {}},
      {"1 point off in every measure agrees",
       {},
       {{{a()}, seen(Rect::make(1, -1, 1921, 1079), E::left, false), 0}},
       {{{"A", E::left}}, {}, {}, false},
       {}},
      {"1.5 points off does not",
       {},
       {{{a(E::right)}, seen(Rect::make(0, 0, 1921.5, 1080), E::left, false), 0}},
       {{{"A", E::right}}, {}, {}, false},
       E::right},
      {"a NaN bound never agrees",
       {},
       {{{a()},
         seen(Rect::make(std::numeric_limits<double>::quiet_NaN(), 0, 1920, 1080), E::left, true),
         0}},
       {},
       {}},
      {"auto-hide off: only the home, with the orientation",
       {},
       {{{a(), b(E::left)}, seen(onA, E::right, false), 0}},
       {{{"A", E::right}}, {}, {}, false},
       E::left},
      {"auto-hide off without orientation: the last seen edge",
       {},
       {{{a(), b(E::left)}, seen(onA, {}, false), 0}},
       {{{"A", E::left}}, {}, {}, false},
       E::left},
      {"auto-hide unknown with reserved edges counts as shown",
       {},
       {{{a(E::bottom), b(E::left)}, seen(onA, E::right, {}), 0}},
       {{{"A", E::bottom}}, {}, {}, false},
       E::bottom},
      {"auto-hide with the home reserving an edge",
       {},
       {{{a(E::left), b(E::bottom)}, seen(onA, E::right, true), 0}},
       {{{"A", E::left}, {"B", E::bottom}}, {}, {}, false},
       E::left},
      {"sliding in, nothing known: bottom, assumed",
       {},
       {{{a(), b()}, seen(onA, {}, true), 0}},
       slides("A", E::bottom, true),
       {}},
      {"sliding in on the persisted edge",
       E::right,
       {{{a(), b()}, seen(onA, {}, {}), 0}},
       slides("A", E::right, false),
       E::right},
      {"the first sighting ever gets no grace entry",
       {},
       {{{a(), b()}, seen(onA, E::left, true), 0}, {{a(), b()}, seen(onA, E::left, true), 1}},
       slides("A", E::left, false),
       {}},
      {"moved from A to B: grace entry within 2 seconds",
       {},
       {{{a(), b()}, seen(onA, E::left, true), 0},
        {{a(), b()}, seen(onB, E::left, true), 10},
        {{a(), b()}, seen(onB, E::left, true), 11.9}},
       slides("B", E::left, false, {{"B", E::left}}),
       {}},
      {"moved from A to B: from 2 seconds on only the slide-in",
       {},
       {{{a(), b()}, seen(onA, E::left, true), 0},
        {{a(), b()}, seen(onB, E::left, true), 10},
        {{a(), b()}, seen(onB, E::left, true), 12}},
       slides("B", E::left, false),
       {}},
      {"moved across a time without a window still counts as another display",
       {},
       {{{a(), b()}, seen(onA, E::left, true), 0},
        {{a(), b()}, seen({}, E::left, true), 5},
        {{a(), b()}, seen(onB, E::left, true), 10}},
       slides("B", E::left, false, {{"B", E::left}}),
       {}},
      {"back on the display it was last found on: no grace",
       {},
       {{{a(), b()}, seen(onA, E::left, true), 0},
        {{a(), b()}, seen({}, E::left, true), 5},
        {{a(), b()}, seen(onA, E::left, true), 10}},
       slides("A", E::left, false),
       {}},
      {"sliding in with another display reserving: grace entry, no slide-in",
       {},
       {{{a(), b()}, seen(onA, E::left, true), 0},
        {{a(E::right), b()}, seen(onB, E::left, true), 10}},
       {{{"A", E::right}, {"B", E::left}}, {}, {}, false},
       E::right},
      {"sliding in with another display reserving, after the grace: nothing of the home",
       {},
       {{{a(), b()}, seen(onA, E::left, true), 0},
        {{a(E::right), b()}, seen(onB, E::left, true), 10},
        {{a(E::right), b()}, seen(onB, E::left, true), 12}},
       {{{"A", E::right}}, {}, {}, false},
       E::right},
      {"auto-hide on at a home that reserves: the reserved edges only",
       {},
       {{{a(), b(E::right)}, seen(onB, E::left, true), 0}},
       {{{"B", E::right}}, {}, {}, false},
       E::right},
      {"hidden by us: only reserved edges, though the home is found",
       {},
       {{{a(), b(E::left)}, seen(onA, E::bottom, true, true), 0}},
       {{{"B", E::left}}, {}, {}, false},
       E::left},
      {"no home: last seen edge from the smallest UUID",
       {},
       {{{{"Z", onB, E::left}, {"C", onA, E::right}}, seen({}, {}, true), 0}},
       {{{"C", E::right}, {"Z", E::left}}, {}, {}, false},
       E::right},
      {"a later display of the same UUID overwrites",
       {},
       {{{{"C", onA, E::right}, {"C", onB, E::left}}, seen({}, {}, true), 0}},
       {{{"C", E::left}}, {}, {}, false},
       E::left},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new locator for each case, since a home or edge left from the case before would change the
    // result.
    Locator locator(c.startEdge);
    Locator::Location location;
    // Each look overwrites the location, so the earlier ones matter only through what the locator
    // remembers.
    for (const Look& look : c.looks)
      location = locator.locate(look.displays, look.sighting, look.now);
    EXPECT_EQ(location.edges, c.expected.edges);
    EXPECT_EQ(location.slidesInOn, c.expected.slidesInOn);
    EXPECT_EQ(location.slideInEdge, c.expected.slideInEdge);
    EXPECT_EQ(location.edgeIsAssumed, c.expected.edgeIsAssumed);
    EXPECT_EQ(locator.lastSeenEdge(), c.expectedLastSeen);
  }
}

TEST(SystemDockLocator, LosingTheWindowRestartsTheHomeClock) {
  // A Dock that was found on A, lost, then found on B 3 s after it was lost but 10 s after it
  // first came: the grace counts from the moment B became home.
  Locator locator;
  // The first home ever found starts no grace, so the entries checked below can only come from the
  // move to B.
  locator.locate({a(), b()}, seen(onA, E::left, true), 0);
  locator.locate({a(), b()}, seen({}, E::left, true), 7);
  // B differs from A, the last display the Dock was found on, so the clock starts at 10 although
  // no window was seen at 7.
  EXPECT_TRUE(locator.locate({a(), b()}, seen(onB, E::left, true), 10).edges.contains("B"));
  EXPECT_TRUE(locator.locate({a(), b()}, seen(onB, E::left, true), 11.5).edges.contains("B"));
  // 12 - 10 is exactly 2 seconds, which is already outside the grace.
  EXPECT_FALSE(locator.locate({a(), b()}, seen(onB, E::left, true), 12).edges.contains("B"));
}

TEST(SystemDockLocatorSighting, HiddenByUsFollowsTheDockPlanRule) {
  // Auto-hide on with a delay of exactly 1000 counts as hidden by us; 999.5 below could be a
  // user's own delay and does not.
  const SystemDockPlan::State hidden{true, 1000, std::nullopt, std::nullopt};
  const SystemDockPlan::State almost{true, 999.5, std::nullopt, std::nullopt};
  EXPECT_TRUE(Locator::Sighting::of(onA, E::left, hidden).hiddenByPelmora);
  EXPECT_EQ(Locator::Sighting::of(onA, E::left, hidden).autohides, true);
  EXPECT_FALSE(Locator::Sighting::of(onA, E::left, almost).hiddenByPelmora);
  // Preferences that could not be read leave auto-hide unknown instead of off, and do not count as
  // hidden by us.
  const Locator::Sighting unread = Locator::Sighting::of(onA, E::left, std::nullopt);
  EXPECT_FALSE(unread.hiddenByPelmora);
  EXPECT_EQ(unread.autohides, std::nullopt);
}

}  // namespace
}  // namespace vidoduro
