/*
 * Covers how two window listings, the ax and the cg records, are joined into location evidence per
 * token, and how that evidence answers later questions. join pairs records of one process whose
 * frames agree within two points and notes the display with the largest share of the window. state
 * then judges a stored entry against the time and the current stamp, and matches holds it against
 * a filter. runningApp works without the joined map and decides for a whole process straight from
 * the cg records. Times are plain seconds, mostly counted back from kNow.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "CatalogTestSupport.hpp"
#include "VidoDuro/Windows/WindowCatalogProjection.hpp"

namespace vidoduro {
namespace {

using namespace catalogtest;
namespace P = WindowCatalogProjection;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kNow = 1000;
// The numbers stand for safety, displays, spaces and cgRevision in that order, as the evidence
// cases show by changing one at a time.
const CatalogStamp kStamp{1, 2, 3, 4};

// The displays meet at x = 1000 without overlapping, so a frame from x 900 to 1100 is split evenly
// between them.
const std::vector<CatalogDisplay> kTwoDisplays{{"left", R(0, 0, 1000, 800)},
                                               {"right", R(1000, 0, 1000, 800)}};

TEST(CatalogJoin, CaptureAgeBoundaries) {
  struct Case {
    const char* name;
    double axAt, cgAt, now;
    bool joined;
  };
  // Both captures are checked against now separately. 998 is still accepted, 997.999 is not, and a
  // capture even 0.001 s ahead of now is refused. A non-finite time in any of the three places
  // leaves the window out.
  const Case cases[] = {
      {"both now", kNow, kNow, kNow, true},
      {"ax exactly 2 s old", kNow - 2, kNow, kNow, true},
      {"cg exactly 2 s old", kNow, kNow - 2, kNow, true},
      {"ax 2.001 s old", kNow - 2.001, kNow, kNow, false},
      {"cg 2.001 s old", kNow, kNow - 2.001, kNow, false},
      {"ax in the future", kNow + 0.001, kNow, kNow, false},
      {"cg in the future", kNow, kNow + 0.001, kNow, false},
      {"ax NaN", kNaN, kNow, kNow, false},
      {"cg infinite", kNow, kInf, kNow, false},
      {"now infinite", kNow, kNow, kInf, false},
      {"now NaN", kNow, kNow, kNaN, false},
      {"age of negative zero", -0.0, 0.0, 0.0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Apart from the times the two records match perfectly, so a missing token can only come from
    // the age rule.
    const auto map = P::join({ax(1, 1, R(10, 10, 300, 200), c.axAt)},
                             {cg(7, 1, R(10, 10, 300, 200), c.cgAt)}, kStamp, kTwoDisplays, c.now);
    EXPECT_EQ(map.contains(token(1)), c.joined);
  }
}

TEST(CatalogJoin, FramesWithinTwoPointsAreNear) {
  const Rect base = R(100, 100, 400, 300);
  struct Case {
    const char* name;
    Rect other;
    bool joined;
  };
  // The tolerance holds for x, y, width and height separately, so four differences of 2 at once
  // are still near. The frame with width -400 covers the same x range as base, 100 to 500, and is
  // refused all the same: join does not accept a negative size as another way to write a frame.
  const Case cases[] = {
      {"2 in every component", R(102, 98, 402, 298), true},
      {"x 2.01", R(102.01, 100, 400, 300), false},
      {"y 2.01", R(100, 97.99, 400, 300), false},
      {"width 2.01", R(100, 100, 402.01, 300), false},
      {"height 2.01", R(100, 100, 400, 297.99), false},
      {"width 0 is not valid", R(100, 100, 0, 300), false},
      {"negative width is not valid", R(500, 100, -400, 300), false},
      {"NaN x", R(kNaN, 100, 400, 300), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Run both ways round, because an unusable frame has to be refused whichever listing it comes
    // from.
    EXPECT_EQ(P::join({ax(1, 1, base, kNow)}, {cg(7, 1, c.other, kNow)}, kStamp, kTwoDisplays, kNow)
                  .size(),
              c.joined ? 1u : 0u);
    EXPECT_EQ(P::join({ax(1, 1, c.other, kNow)}, {cg(7, 1, base, kNow)}, kStamp, kTwoDisplays, kNow)
                  .size(),
              c.joined ? 1u : 0u);
  }
}

// The index buckets frames by position: frames near each other across a bucket boundary, at
// negative coordinates and far out still meet.
TEST(CatalogJoin, NearFramesMeetAcrossBucketBoundaries) {
  const double origins[][2] = {{3.5, 3.5},          {31.5, -32.5}, {-0.5, -0.5}, {-1000.25, 7.9},
                               {6.87e10, -6.87e10}, {1e15, -1e15}, {1e17, 1e17}};
  for (const auto& o : origins) {
    // Moves of 2 are the largest difference still accepted. At 1e17 neighbouring doubles are 16
    // apart, so adding 2 changes nothing there and the two frames come out equal.
    for (double dx : {-2.0, 0.0, 2.0}) {
      for (double dy : {-2.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << o[0] << "," << o[1] << " moved " << dx << "," << dy);
        // The display list is empty, which shows that a pair is kept even when no display can be
        // named for it.
        const auto map =
            P::join({ax(1, 1, R(o[0], o[1], 50, 50), kNow)},
                    {cg(7, 1, R(o[0] + dx, o[1] + dy, 50, 50), kNow)}, kStamp, {}, kNow);
        EXPECT_EQ(map.size(), 1u);
      }
    }
  }
}

TEST(CatalogJoin, AmbiguityOnEitherSideOrAnotherProcessLeavesTheWindowOut) {
  const Rect f = R(10, 10, 300, 200);
  struct Case {
    const char* name;
    std::vector<AXWindowRecord> ax;
    std::vector<CGWindowRecord> cg;
    std::vector<int> joined;
  };
  // A pair needs exactly one partner on each side. The stale claim shows that age does not thin
  // out the partners: a record 10 s old cannot be joined itself, yet it still makes cg 7 ambiguous
  // for the fresh one. An infinite frame, in contrast, does not count as a partner and leaves the
  // good pair intact.
  const Case cases[] = {
      {"one to one", {ax(1, 1, f, kNow)}, {cg(7, 1, f, kNow)}, {1}},
      {"two window-server candidates",
       {ax(1, 1, f, kNow)},
       {cg(7, 1, f, kNow), cg(8, 1, R(11, 11, 300, 200), kNow)},
       {}},
      {"two claims, the second stale",
       {ax(1, 1, f, kNow), ax(2, 1, R(11, 10, 300, 200), kNow - 10)},
       {cg(7, 1, f, kNow)},
       {}},
      {"another process with the same frame", {ax(1, 1, f, kNow)}, {cg(7, 2, f, kNow)}, {}},
      {"stale window-server match", {ax(1, 1, f, kNow)}, {cg(7, 1, f, kNow - 2.5)}, {}},
      {"the other process's twin does not count",
       {ax(1, 1, f, kNow), ax(2, 2, f, kNow)},
       {cg(7, 1, f, kNow), cg(8, 2, f, kNow)},
       {1, 2}},
      {"an invalid window-server frame is no candidate",
       {ax(1, 1, f, kNow)},
       {cg(7, 1, f, kNow), cg(8, 1, R(10, 10, 300, kInf), kNow)},
       {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto map = P::join(c.ax, c.cg, kStamp, kTwoDisplays, kNow);
    // The size is compared as well, so a token that should have been left out fails the case too.
    EXPECT_EQ(map.size(), c.joined.size());
    for (int t : c.joined) EXPECT_TRUE(map.contains(token(t))) << t;
  }
}

TEST(CatalogJoin, EntryCarriesTheMatchedWindowAndALaterTokenReplacesIt) {
  // Both ax records carry token 1 but lie on different displays, so each finds its own cg record:
  // x 10 meets x 10, and x 1200 meets x 1201.
  const auto map = P::join(
      {ax(1, 1, R(10, 10, 300, 200), kNow - 1), ax(1, 1, R(1200, 10, 300, 200), kNow - 0.5)},
      {cg(7, 1, R(10, 10, 300, 200), kNow - 0.25, false),
       cg(8, 1, R(1201, 10, 300, 200), kNow - 0.75, std::nullopt)},
      kStamp, kTwoDisplays, kNow);
  ASSERT_EQ(map.size(), 1u);
  // The later entry replaces the earlier one as a whole and nothing is merged. The on-screen flag
  // is empty although cg 7 said false, and the cg time is 999.25 although cg 7 was captured later,
  // at 999.75.
  EXPECT_EQ(map.at(token(1)),
            (WindowLocationEvidence{"right", std::nullopt, kNow - 0.5, kNow - 0.75, kStamp}));

  const auto first =
      P::join({ax(2, 1, R(10, 10, 300, 200), kNow - 1)},
              {cg(7, 1, R(10, 10, 300, 200), kNow, false)}, kStamp, kTwoDisplays, kNow);
  // A flag of false stays false, distinct from the empty flag above, and each capture time lands
  // in its own field.
  EXPECT_EQ(first.at(token(2)), (WindowLocationEvidence{"left", false, kNow - 1, kNow, kStamp}));
}

TEST(CatalogDisplayChoice, LargestShareWithoutTies) {
  const std::vector<CatalogDisplay> equal{{"a", R(0, 0, 100, 100)}, {"b", R(100, 0, 100, 100)}};
  struct Case {
    const char* name;
    Rect rect;
    std::vector<CatalogDisplay> displays;
    std::optional<std::string> expected;
  };
  // Shares are compared by area. x 40 to 140 puts 60 points of width on a and 40 on b; x 50 to 150
  // puts 50 on each, and a tie for the largest share names no display. With c covering the whole
  // rectangle, its 100 beats both 50s, so the tie below it does no harm. In the last case the area
  // shared with huge is 1e200 * 1e200, which overflows to infinity, and the answer is empty
  // instead of falling back to a.
  const Case cases[] = {
      {"60 to 40", R(40, 0, 100, 100), equal, "a"},
      {"40 to 60", R(60, 0, 100, 100), equal, "b"},
      {"even split", R(50, 0, 100, 100), equal, std::nullopt},
      {"a third display breaks the tie",
       R(50, 0, 100, 100),
       {{"a", R(0, 0, 100, 100)}, {"b", R(100, 0, 100, 100)}, {"c", R(50, 0, 100, 100)}},
       "c"},
      {"touching an edge does not count",
       R(100, 0, 50, 50),
       {{"a", R(0, 0, 100, 100)}},
       std::nullopt},
      {"touching counts for nothing beside a real share", R(100, 0, 50, 50), equal, "b"},
      {"display of width 0 ignored",
       R(0, 0, 50, 50),
       {{"z", R(0, 0, 0, 100)}, {"a", R(0, 0, 100, 100)}},
       "a"},
      {"empty list", R(0, 0, 10, 10), {}, std::nullopt},
      {"rect of width 0", R(0, 0, 0, 10), equal, std::nullopt},
      {"negative size rect", R(50, 50, -10, -10), equal, std::nullopt},
      {"non-finite rect", R(0, 0, kInf, 10), equal, std::nullopt},
      {"overflowing area",
       R(-1e200, -1e200, 1e200 + 1e199, 1e200 + 1e199),
       {{"a", R(0, 0, 10, 10)}, {"huge", R(-1e200, -1e200, 1e200, 1e200)}},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(P::display(c.rect, c.displays), c.expected);
  }
}

TEST(CatalogEvidenceState, Rules) {
  const auto evidence = [](CatalogStamp stamp, double axAt, double cgAt) {
    return WindowLocationEvidence{"d", true, axAt, cgAt, stamp};
  };
  struct Case {
    const char* name;
    std::optional<WindowLocationEvidence> evidence;
    double now;
    WindowLocationState expected;
  };
  // A stamp that differs in safety, displays or spaces makes even fresh evidence unknown, while
  // cgRevision is not compared. With a fitting stamp, evidence is current up to 2 s and outdated
  // beyond that. Times that cannot be judged give unknown, not outdated: the span from -1.7e308 to
  // 1.7e308 overflows to infinity, and a capture after now has no sensible age.
  const Case cases[] = {
      {"none", std::nullopt, kNow, WindowLocationState::unknown},
      {"only cgRevision differs", evidence({1, 2, 3, 99}, kNow - 1, kNow - 1), kNow,
       WindowLocationState::current},
      {"safety differs", evidence({9, 2, 3, 4}, kNow, kNow), kNow, WindowLocationState::unknown},
      {"displays differ", evidence({1, 9, 3, 4}, kNow, kNow), kNow, WindowLocationState::unknown},
      {"spaces differ", evidence({1, 2, 9, 4}, kNow, kNow), kNow, WindowLocationState::unknown},
      {"ax 2.5 s old", evidence(kStamp, kNow - 2.5, kNow), kNow, WindowLocationState::outdated},
      {"cg 2.5 s old", evidence(kStamp, kNow, kNow - 2.5), kNow, WindowLocationState::outdated},
      {"exactly 2 s", evidence(kStamp, kNow - 2, kNow - 2), kNow, WindowLocationState::current},
      {"now infinite", evidence(kStamp, kNow, kNow), kInf, WindowLocationState::unknown},
      {"now NaN", evidence(kStamp, kNow, kNow), kNaN, WindowLocationState::unknown},
      {"capture after now", evidence(kStamp, kNow + 0.5, kNow), kNow, WindowLocationState::unknown},
      {"infinite age", evidence(kStamp, -1.7e308, kNow), 1.7e308, WindowLocationState::unknown},
      {"negative zero age", evidence(kStamp, -0.0, 0.0), 0.0, WindowLocationState::current},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(P::state(c.evidence, kStamp, c.now), c.expected);
  }
}

TEST(CatalogFilter, MatchesDisplayAndDesktop) {
  const auto ev = [](std::optional<std::string> display, std::optional<bool> onScreen) {
    return WindowLocationEvidence{std::move(display), onScreen, kNow, kNow, kStamp};
  };
  struct Case {
    WindowLocationEvidence evidence;
    WindowSpatialFilter filter;
    bool expected;
  };
  // The filter holds the wanted display, empty for any, and whether the window has to be on
  // screen. Missing evidence fails a filter that asks for it: an empty display does not match a,
  // and an empty flag does not pass for true. When the filter does not ask, the same gaps do no
  // harm.
  const Case cases[] = {
      {ev(std::nullopt, std::nullopt), {std::nullopt, false}, true},
      {ev("a", true), {"a", true}, true},
      {ev("b", true), {"a", false}, false},
      {ev(std::nullopt, true), {"a", false}, false},
      {ev("a", std::nullopt), {std::nullopt, true}, false},
      {ev("a", false), {std::nullopt, true}, false},
      {ev("a", false), {"a", false}, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // These cases have no names, so the index tells which one failed.
    SCOPED_TRACE(i);
    EXPECT_EQ(P::matches(cases[i].evidence, cases[i].filter), cases[i].expected);
  }
}

TEST(CatalogRunningApp, Decisions) {
  using D = RunningAppFilterDecision;
  using S = CatalogSourceStatus;
  // One filter asks for nothing, one for the left display and one for the on-screen flag, so the
  // cases can test each question apart from the other.
  const WindowSpatialFilter any{std::nullopt, false};
  const WindowSpatialFilter onLeft{"left", false};
  const WindowSpatialFilter desktops{std::nullopt, true};
  const Rect onLeftFrame = R(10, 10, 300, 200);
  struct Case {
    const char* name;
    std::vector<CGWindowRecord> cg;
    S status;
    std::vector<CatalogDisplay> displays;
    WindowSpatialFilter filter;
    D expected;
  };
  // include needs one window that passes the filter, exclude needs enough knowledge to say that
  // none does, and what lies between is fallbackUnknown. So a complete list without the process
  // excludes it, but a partial one might have missed a window and does not. The filter that asks
  // for nothing includes even when the list is unavailable. A stale record proves nothing either
  // way, so a fresh one after it still decides, and a stale one alone gives fallbackUnknown.
  const Case cases[] = {
      {"no filter, unavailable, no records", {}, S::unavailable, {}, any, D::include},
      {"stale list",
       {cg(1, 1, onLeftFrame, kNow)},
       S::stale,
       kTwoDisplays,
       onLeft,
       D::fallbackUnknown},
      {"unavailable list",
       {cg(1, 1, onLeftFrame, kNow)},
       S::unavailable,
       kTwoDisplays,
       desktops,
       D::fallbackUnknown},
      {"complete, no record of the process",
       {cg(1, 2, onLeftFrame, kNow)},
       S::complete,
       kTwoDisplays,
       onLeft,
       D::exclude},
      {"partial, no record of the process",
       {},
       S::partial,
       kTwoDisplays,
       onLeft,
       D::fallbackUnknown},
      {"display missing from the list",
       {cg(1, 1, onLeftFrame, kNow)},
       S::complete,
       {{"right", R(1000, 0, 1000, 800)}},
       onLeft,
       D::fallbackUnknown},
      {"filter display with invalid bounds",
       {cg(1, 1, onLeftFrame, kNow)},
       S::complete,
       {{"left", R(0, 0, 0, 800)}},
       onLeft,
       D::fallbackUnknown},
      {"fresh record after a stale one",
       {cg(1, 1, onLeftFrame, kNow - 5), cg(2, 1, onLeftFrame, kNow)},
       S::complete,
       kTwoDisplays,
       onLeft,
       D::include},
      {"only a stale record",
       {cg(1, 1, onLeftFrame, kNow - 5)},
       S::complete,
       kTwoDisplays,
       onLeft,
       D::fallbackUnknown},
      {"only an invalid frame",
       {cg(1, 1, R(0, 0, 0, 0), kNow)},
       S::complete,
       kTwoDisplays,
       onLeft,
       D::fallbackUnknown},
      {"on the other display",
       {cg(1, 1, R(1100, 10, 300, 200), kNow)},
       S::complete,
       kTwoDisplays,
       onLeft,
       D::exclude},
      {"split evenly: no display",
       {cg(1, 1, R(900, 10, 200, 200), kNow)},
       S::complete,
       kTwoDisplays,
       onLeft,
       D::fallbackUnknown},
      {"on screen",
       {cg(1, 1, onLeftFrame, kNow, true)},
       S::complete,
       kTwoDisplays,
       desktops,
       D::include},
      {"off screen",
       {cg(1, 1, onLeftFrame, kNow, false)},
       S::complete,
       kTwoDisplays,
       desktops,
       D::exclude},
      {"on-screen flag missing",
       {cg(1, 1, onLeftFrame, kNow, std::nullopt)},
       S::complete,
       kTwoDisplays,
       desktops,
       D::fallbackUnknown},
      {"off the displays is fine without a display filter",
       {cg(1, 1, R(5000, 0, 10, 10), kNow, true)},
       S::complete,
       kTwoDisplays,
       desktops,
       D::include},
      {"partial but a window decides",
       {cg(1, 1, onLeftFrame, kNow)},
       S::partial,
       kTwoDisplays,
       onLeft,
       D::include},
      {"both filters, off screen on the display",
       {cg(1, 1, onLeftFrame, kNow, false)},
       S::complete,
       kTwoDisplays,
       {"left", true},
       D::exclude},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The question is about process 1 in each case, so the record made for process 2 belongs to
    // another app and must not count.
    EXPECT_EQ(P::runningApp(process(1), c.cg, c.status, kStamp, c.displays, c.filter, kNow),
              c.expected);
  }
}

}  // namespace
}  // namespace vidoduro
