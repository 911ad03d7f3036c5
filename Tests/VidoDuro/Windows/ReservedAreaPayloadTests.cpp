/*
 * Builds reserved-area payloads from displays and dock zones and checks the insets, the exact JSON
 * text and the way back through fromJSON(). The two displays and bottomDock() are shared, so a
 * change to them shifts expected numbers in several tests. The last two tests drive the reply
 * throttle, where request() answers how long to wait and replied() must follow before another
 * request gets an answer.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "VidoDuro/Support/DecodingError.hpp"
#include "VidoDuro/Windows/ReplyThrottle.hpp"
#include "VidoDuro/Windows/ReservedAreaPayload.hpp"

namespace vidoduro {
namespace {

Rect R(double x, double y, double w, double h) { return Rect::make(x, y, w, h); }

const Rect kMain = R(0, 0, 1920, 1080);
// Starts above the main display and to the right of it, so insets must be measured from the
// display's own edges, here y -200 to 824.
const Rect kSide = R(1920, -200, 1280, 1024);

// With barMinY 1000 on the main display the bar spans y 1000 to 1070 and the zone around it 990 to
// 1080. The bottom inset runs from the bar's top edge to the display's edge, plus the gap passed
// to the payload: 1080 - 1000 + 4 = 84.
AvoidanceZone bottomDock(Rect display, double barMinY) {
  return AvoidanceZone{
      display, R(display.minX(), barMinY - 10, display.width(), display.maxY() - barMinY + 10),
      R(display.minX() + 600, barMinY, 720, display.maxY() - barMinY - 10), DockEdge::bottom};
}

TEST(ReservedAreaPayloadJson, ExactBytes) {
  const ReservedAreaPayload payload(true, {{1, "A/B", kMain}}, {bottomDock(kMain, 1000)}, 4,
                                    1700000000.5);
  // Fixes the byte form: keys in alphabetical order, the slash in the uuid escaped, whole numbers
  // without a decimal point.
  EXPECT_EQ(
      payload.json(),
      R"({"coordinates":"global-points-top-left","displays":[{"displayID":1,"frame":{"height":1080,)"
      R"("width":1920,"x":0,"y":0},"insets":{"bottom":84,"left":0,"right":0,"top":0},"uuid":"A\/B"}],)"
      R"("enabled":true,"schema":1,"timestamp":1700000000.5})");

  // When disabled, the payload drops the display it was given.
  const ReservedAreaPayload disabled(false, {{1, "A", kMain}}, {bottomDock(kMain, 1000)}, 4, 12);
  EXPECT_EQ(
      disabled.json(),
      R"({"coordinates":"global-points-top-left","displays":[],"enabled":false,"schema":1,"timestamp":12})");
  EXPECT_TRUE(ReservedAreaPayload(true, {}, {bottomDock(kMain, 1000)}, 4, 12).displays.empty());
}

// JSON has no spelling for infinity or NaN, so one such number in a frame or in the timestamp
// replaces the entire text with an empty object.
TEST(ReservedAreaPayloadJson, NonFiniteNumberGivesEmptyObject) {
  EXPECT_EQ(ReservedAreaPayload(
                true, {{1, "A", R(0, 0, std::numeric_limits<double>::infinity(), 10)}}, {}, 4, 1)
                .json(),
            "{}");
  EXPECT_EQ(ReservedAreaPayload(false, {}, {}, 4, std::numeric_limits<double>::quiet_NaN()).json(),
            "{}");
}

// Expected insets read top, left, bottom, right. On the main display: 5 + 60 + 4 = 69, 10 + 70 + 4
// = 84, 1080 - 950 + 4 = 134 and 1920 - 1850 + 4 = 74. On the side display the bottom is 824 - 700
// + 4 = 128, and the top bar ends at -400, above the display's edge at -200, so its inset is 0.
// The zone of height 1079 misses the main display by one point; matched, it would give a top inset
// of 1083.
TEST(ReservedAreaPayloadInsets, DeepestBarPerEdgeOnItsOwnDisplay) {
  const Rect leftBar = R(10, 300, 70, 480);
  const Rect topBar = R(700, 5, 500, 60);
  const Rect rightBar = R(1850, 200, 60, 600);
  const std::vector<AvoidanceZone> zones{
      bottomDock(kMain, 1000),
      bottomDock(kMain, 950),  // the deeper of two bottom docks wins
      bottomDock(kSide, 700),
      {kMain, R(0, 0, 90, 1080), leftBar, DockEdge::left},
      {kMain, R(0, 0, 1920, 70), topBar, DockEdge::top},
      {kMain, R(1830, 0, 90, 1080), rightBar, DockEdge::right},
      {R(0, 0, 1920, 1079), R(0, 0, 10, 10), R(0, 0, 1920, 1079),
       DockEdge::top},  // no such display
      // A bar that reaches in less than nothing never makes an inset negative.
      {kSide, kSide, R(1920, -500, 100, 100), DockEdge::top},
  };
  const ReservedAreaPayload payload(true, {{1, "main", kMain}, {2, "side", kSide}}, zones, 4, 0);
  ASSERT_EQ(payload.displays.size(), 2u);
  EXPECT_EQ(payload.displays[0].insets, (ReservedAreaPayload::Insets{69, 84, 134, 74}));
  EXPECT_EQ(payload.displays[1].insets, (ReservedAreaPayload::Insets{0, 0, 128, 0}));
  EXPECT_EQ(payload.displays[1].frame, (ReservedAreaPayload::Rect{1920, -200, 1280, 1024}));
  EXPECT_EQ(payload.displays[1].displayID, 2u);
  EXPECT_EQ(payload.displays[1].uuid, "side");

  // Bounds given with a negative size still match their zones and are written standardized.
  const ReservedAreaPayload flipped(true, {{1, "main", R(1920, 1080, -1920, -1080)}},
                                    {bottomDock(kMain, 1000)}, 4, 0);
  EXPECT_EQ(flipped.displays[0].frame, (ReservedAreaPayload::Rect{0, 0, 1920, 1080}));
  EXPECT_EQ(flipped.displays[0].insets.bottom, 84);
}

TEST(ReservedAreaPayloadContent, SameContentIgnoresOnlyTheTimestamp) {
  const ReservedAreaPayload a(true, {{1, "main", kMain}}, {bottomDock(kMain, 1000)}, 4, 10);
  const ReservedAreaPayload b(true, {{1, "main", kMain}}, {bottomDock(kMain, 1000)}, 4, 99);
  EXPECT_TRUE(a.sameContent(b));
  EXPECT_NE(a, b);
  EXPECT_FALSE(a.sameContent(std::nullopt));
  EXPECT_FALSE(a.sameContent(ReservedAreaPayload(false, {{1, "main", kMain}}, {}, 4, 10)));
  EXPECT_FALSE(a.sameContent(
      ReservedAreaPayload(true, {{1, "main", kMain}}, {bottomDock(kMain, 1000)}, 5, 10)));
  EXPECT_FALSE(a.sameContent(
      ReservedAreaPayload(true, {{2, "main", kMain}}, {bottomDock(kMain, 1000)}, 4, 10)));
  ReservedAreaPayload c = a;
  c.coordinates = "other";
  EXPECT_FALSE(a.sameContent(c));
  c = a;
  c.schema = 2;
  EXPECT_FALSE(a.sameContent(c));
}

TEST(ReservedAreaPayloadReading, RoundTripsAndKeepsUncheckedValues) {
  const ReservedAreaPayload a(true, {{1, "main", kMain}, {2, "side", kSide}},
                              {bottomDock(kMain, 1000)}, 4, 10.25);
  EXPECT_EQ(ReservedAreaPayload::fromJSON(a.json()), a);

  // Reading checks that the keys exist and have the right type, not what their values mean: schema
  // 7 and a negative width come through, and the extra keys are ignored.
  const ReservedAreaPayload odd = ReservedAreaPayload::fromJSON(
      R"({"schema":7,"coordinates":"elsewhere","enabled":true,"timestamp":1,"extra":[1],"displays":[)"
      R"({"displayID":3,"uuid":"u","frame":{"x":1,"y":2,"width":-3,"height":4,"z":0},)"
      R"("insets":{"top":-1,"left":0,"bottom":0,"right":0}}]})");
  EXPECT_EQ(odd.schema, 7);
  EXPECT_EQ(odd.coordinates, "elsewhere");
  ASSERT_EQ(odd.displays.size(), 1u);
  EXPECT_EQ(odd.displays[0].frame.width, -3);
  EXPECT_EQ(odd.displays[0].insets.top, -1);
}

TEST(ReservedAreaPayloadReading, MissingOrWrongKeyFailsWithItsPath) {
  const std::string full =
      R"({"schema":1,"coordinates":"c","enabled":true,"timestamp":1,"displays":[)"
      R"({"displayID":3,"uuid":"u","frame":{"x":1,"y":2,"width":3,"height":4},)"
      R"("insets":{"top":0,"left":0,"bottom":0,"right":0}}]})";
  struct Case {
    std::string from, to, path;
  };
  const Case cases[] = {
      {R"("schema":1,)", "", "schema"},
      {R"("timestamp":1,)", "", "timestamp"},
      {R"("enabled":true)", R"("enabled":1)", "enabled"},
      {R"("uuid":"u",)", "", "displays[0].uuid"},
      {R"("height":4)", R"("h":4)", "displays[0].frame.height"},
      {R"("right":0)", R"("right":null)", "displays[0].insets.right"},
      {R"("displayID":3)", R"("displayID":-3)", "displays[0].displayID"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string text = full;
    // The fragment must occur in the full text; otherwise find() returns npos and replace() throws
    // std::out_of_range.
    text.replace(text.find(c.from), c.from.size(), c.to);
    try {
      ReservedAreaPayload::fromJSON(text);
      ADD_FAILURE() << "read " << text;
    } catch (const DecodingError& e) {
      EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
    }
  }
}

TEST(ReplyThrottleSequence, PacesReplies) {
  ReplyThrottle t;
  EXPECT_EQ(t.request(100), 0.0);
  EXPECT_EQ(t.request(100.05), std::nullopt);  // a reply is already promised
  t.replied(100);
  EXPECT_EQ(t.lastReply, 100.0);
  EXPECT_FALSE(t.pending);
  // Of the 0.25 s interval, 0.1 s has passed since the reply at 100, which leaves 0.15; the
  // subtraction rounds, hence the tolerance.
  EXPECT_NEAR(*t.request(100.1), 0.15, 1e-9);
  EXPECT_EQ(t.request(100.2), std::nullopt);
  t.replied(100.25);
  EXPECT_EQ(t.request(100.55), 0.0);
  t.replied(100.55);
  EXPECT_EQ(t.request(100.8), 0.0);  // exactly one interval later
}

TEST(ReplyThrottleSequence, ClockSteppingBackWaitsOneIntervalAtMost) {
  struct Case {
    double now;
    double delay;
  };
  // The last reply is at 100. A clock set back to 50 must not give a wait of 50.25, so a time
  // before 100, and NaN too, waits one full interval of 0.25.
  const Case cases[] = {{50, 0.25},     {99.999, 0.25},
                        {-1e300, 0.25}, {std::numeric_limits<double>::quiet_NaN(), 0.25},
                        {100, 0.25},    {1e300, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    ReplyThrottle t;
    t.replied(100);
    EXPECT_EQ(t.request(c.now), c.delay);
    // Even an answer of 0 counts as a promised reply until replied() is called.
    EXPECT_TRUE(t.pending);
  }
}

}  // namespace
}  // namespace vidoduro
