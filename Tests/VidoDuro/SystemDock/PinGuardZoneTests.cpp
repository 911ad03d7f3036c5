/*
 * Tests the JSON form of a pin guard zone, the lifting of a point out of its strip, and the check
 * that its values are acceptable. Apart from the refused JSON texts, the tests start from one
 * sample zone and change parts of it. Decoding and acceptance are separate steps: decoding rejects
 * missing keys and wrong types, while the acceptance check judges lengths and numeric ranges.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/SystemDock/PinGuardZone.hpp"

namespace vidoduro {
namespace {

// The strip covers y 1078 to 1080 and the lift coordinate 1077 lies just above it. The 6 by 6
// corners also end at y 1080, and the second one ends at x 1920, flush with the strip.
PinGuardZone bottomZone() {
  return PinGuardZone{"D1", DockEdge::bottom, Rect::make(0, 1078, 1920, 2), 1077, Rect::make(0, 1074, 6, 6),
                      Rect::make(1914, 1074, 6, 6)};
}

TEST(PinGuardZoneJson, RoundTripWithAndWithoutCorners) {
  PinGuardZone zone = bottomZone();
  // Encoding is compared as text, so key order and whole numbers without a fraction are part of
  // the expectation. A rectangle is written as [[x, y], [width, height]].
  const std::string full =
      R"({"displayUUID":"D1","edge":"bottom","rect":[[0,1078],[1920,2]],"liftCoordinate":1077,)"
      R"("startCorner":[[0,1074],[6,6]],"endCorner":[[1914,1074],[6,6]]})";
  EXPECT_EQ(json::encodeToString(zone), full);
  EXPECT_EQ(json::decode<PinGuardZone>(full), zone);

  zone.startCorner.reset();
  zone.endCorner.reset();
  // An absent corner leaves its key out instead of writing null.
  const std::string bare = R"({"displayUUID":"D1","edge":"bottom","rect":[[0,1078],[1920,2]],"liftCoordinate":1077})";
  EXPECT_EQ(json::encodeToString(zone), bare);
  EXPECT_EQ(json::decode<PinGuardZone>(bare), zone);
  // Decoding accepts more than encoding produces: a null corner reads as absent and the unknown
  // key "x" is ignored.
  EXPECT_EQ(json::decode<PinGuardZone>(
                R"({"displayUUID":"D1","edge":"bottom","rect":[[0,1078],[1920,2]],"liftCoordinate":1077,"endCorner":null,"x":1})"),
            zone);
}

TEST(PinGuardZoneJson, RequiredKeysAndStrictValues) {
  // The first four texts each lack one required key. The rest show that the edge name is
  // case-sensitive, that an optional corner must still be a full rectangle when present, and that
  // a number does not pass for text.
  const char* refused[] = {
      R"({"edge":"bottom","rect":[[0,0],[1,1]],"liftCoordinate":1})",
      R"({"displayUUID":"D","rect":[[0,0],[1,1]],"liftCoordinate":1})",
      R"({"displayUUID":"D","edge":"bottom","liftCoordinate":1})",
      R"({"displayUUID":"D","edge":"bottom","rect":[[0,0],[1,1]]})",
      R"({"displayUUID":"D","edge":"Bottom","rect":[[0,0],[1,1]],"liftCoordinate":1})",
      R"({"displayUUID":"D","edge":"bottom","rect":[[0,0],[1,1]],"liftCoordinate":1,"startCorner":[0,0]})",
      R"({"displayUUID":7,"edge":"bottom","rect":[[0,0],[1,1]],"liftCoordinate":1})",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_THROW(json::decode<PinGuardZone>(text), DecodingError);
  }
}

TEST(PinGuardZoneLift, MovesAcrossTheGuardedEdge) {
  PinGuardZone zone = bottomZone();
  EXPECT_EQ(zone.lifted(Point{300, 1079}), (Point{300, 1077}));
  // On a side edge the lift replaces x and keeps y, the reverse of the bottom edge.
  zone.edge = DockEdge::left;
  zone.liftCoordinate = 2;
  EXPECT_EQ(zone.lifted(Point{0.5, 400}), (Point{2, 400}));
  zone.edge = DockEdge::right;
  zone.liftCoordinate = 1917;
  EXPECT_EQ(zone.lifted(Point{1919, 10}), (Point{1917, 10}));
}

TEST(PinGuardZoneAcceptance, StripCornersLiftAndDisplayName) {
  struct Case {
    const char* what;
    void (*change)(PinGuardZone&);
    bool acceptable;
  };
  // A refused case breaks a single rule, so a failure points at that rule. Limits are probed
  // closely: 64 characters pass and 65 do not, a lift of -100000 passes and 100001 does not.
  const Case cases[] = {
      {"sample", [](PinGuardZone&) {}, true},
      {"no corners", [](PinGuardZone& z) { z.startCorner.reset(), z.endCorner.reset(); }, true},
      {"top edge is not looked at", [](PinGuardZone& z) { z.edge = DockEdge::top; }, true},
      {"empty display UUID", [](PinGuardZone& z) { z.displayUUID.clear(); }, true},
      {"64 characters", [](PinGuardZone& z) { z.displayUUID = std::string(64, 'u'); }, true},
      {"65 characters", [](PinGuardZone& z) { z.displayUUID = std::string(65, 'u'); }, false},
      {"thin strip", [](PinGuardZone& z) { z.rect.size.height = 0.5; }, false},
      {"strip far out", [](PinGuardZone& z) { z.rect.origin.x = -100000.5; }, false},
      {"lift at limit", [](PinGuardZone& z) { z.liftCoordinate = -100000; }, true},
      {"lift beyond", [](PinGuardZone& z) { z.liftCoordinate = 100001; }, false},
      {"lift not finite", [](PinGuardZone& z) { z.liftCoordinate = std::nan(""); }, false},
      {"start corner flat", [](PinGuardZone& z) { z.startCorner->size.width = 0; }, false},
      {"end corner flat", [](PinGuardZone& z) { z.endCorner->size.height = 0; }, false},
      {"end corner infinite", [](PinGuardZone& z) { z.endCorner->origin.y = std::numeric_limits<double>::infinity(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PinGuardZone zone = bottomZone();
    c.change(zone);
    EXPECT_EQ(zone.isAcceptable(), c.acceptable);
  }
}

}  // namespace
}  // namespace vidoduro
