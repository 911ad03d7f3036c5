/*
 * Checks the rules that keep saved display arrangements well formed, and the JSON that they and
 * the device identities turn into. Canonical key lists come first, then a table of values that
 * validate() must accept or refuse with a given TabError, then encoding and decoding. The builders
 * id() and at() supply numbered docks and positions, so that a table row shows little beyond the
 * part under test. Device matching is a table as well, whose rows alter copies of one base
 * identity.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "VidoDuro/Content/TabError.hpp"
#include "VidoDuro/Displays/DisplayArrangements.hpp"
#include "VidoDuro/Displays/DisplaySet.hpp"
#include "VidoDuro/Displays/DisplayDeviceIdentity.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"

namespace vidoduro {
namespace {

using Arrangement = DisplayArrangements::Arrangement;
using Position = DisplayArrangements::Position;
using Keys = std::vector<std::string>;

// Pads n to two digits behind ten zeros, so n has to stay within 0 to 99. For 3 the last group is
// 000000000003; for 100 it would be 13 digits long instead of 12, and the result is dereferenced
// without a check.
Uuid id(int n) {
  return *Uuid::parse("00000000-0000-4000-8000-" + std::string(10, '0') +
                      (n < 10 ? "0" : "") + std::to_string(n));
}

// Edge and alignment are left at their defaults, which the coding test below shows to be bottom
// and center.
Position at(int dock, std::string display = "display-1") {
  return Position{.dockID = id(dock), .displayUUID = std::move(display)};
}

TEST(DisplaySetCanonical, CleansClipsDropsRepeatsSortsAndLimits) {
  // Cleaning comes before the check for empty keys: "a\x07" turns into "a", while "\x07" turns
  // into nothing and is dropped along with "".
  EXPECT_EQ(DisplaySet::canonical({"b", "a\x07", "", "\x07", "b", "c"}),
            (Keys{"a", "b", "c"}));
  EXPECT_EQ(DisplaySet::canonical({std::string(250, 'k')}),
            (Keys{std::string(200, 'k')}));
  // The suffixes all have three digits, so text order equals number order and the 16 keys kept out
  // of 20 are d100 to d115.
  Keys many;
  for (int i = 0; i < 20; ++i) many.push_back("d" + std::to_string(100 + i));
  const Keys kept = DisplaySet::canonical(many);
  ASSERT_EQ(kept.size(), 16u);
  EXPECT_EQ(kept.front(), "d100");
  EXPECT_EQ(kept.back(), "d115");
}

TEST(DisplayArrangementsValidation, ReportsTheFaultAtItsPath) {
  // A fault in the display list, or a set saved twice, is reported at the shorter path; a fault
  // within the positions is reported at the longer one.
  const TabError root = TabError::invalidStructure("displayArrangements");
  const TabError positions = TabError::invalidStructure("displayArrangements.positions");
  struct Case {
    const char* name;
    DisplayArrangements value;
    // Without a value, validate() has to return without throwing.
    std::optional<TabError> expected;
  };
  // The keys differ from one another, so the count is the sole fault: 33 is one over the limit,
  // and the copy without its last entry sits exactly on it.
  DisplayArrangements tooMany;
  for (int i = 0; i < 33; ++i) tooMany.saved.push_back(Arrangement{{"d" + std::to_string(100 + i)}, {}});
  DisplayArrangements enough = tooMany;
  enough.saved.pop_back();
  // Ids 0 to 64 are distinct, so the row with 65 positions fails for its count and not for a
  // repeated dock.
  std::vector<Position> sixtyFive;
  for (int i = 0; i < 65; ++i) sixtyFive.push_back(at(i));
  std::vector<Position> sixtyFour(sixtyFive.begin(), sixtyFive.end() - 1);
  Keys seventeen;
  for (int i = 0; i < 17; ++i) seventeen.push_back("d" + std::to_string(100 + i));
  // Two rows need a second look. "display list before its positions" has both an empty display
  // list and a repeated dock, and expects the path of the list, which fixes the order of the
  // checks. "active without any saved" holds an empty list, which differs from no list at all and
  // is refused, whereas the empty value in the first row passes.
  const std::vector<Case> cases{
      {"empty value", DisplayArrangements{}, std::nullopt},
      {"sound", DisplayArrangements{Keys{"a", "b"}, {Arrangement{{"a", "b"}, {at(1, "a"), at(2, "b")}}}},
       std::nullopt},
      {"32 saved", enough, std::nullopt},
      {"33 saved", tooMany, TabError::capacityExceeded("displayArrangements", 32, 33)},
      {"64 positions", DisplayArrangements{std::nullopt, {Arrangement{{"a"}, sixtyFour}}}, std::nullopt},
      {"65 positions", DisplayArrangements{std::nullopt, {Arrangement{{"a"}, sixtyFive}}}, positions},
      {"repeated dock", DisplayArrangements{std::nullopt, {Arrangement{{"a"}, {at(1), at(1)}}}},
       positions},
      {"empty display key", DisplayArrangements{std::nullopt, {Arrangement{{"a"}, {at(1, "")}}}},
       positions},
      {"display key not clean",
       DisplayArrangements{std::nullopt, {Arrangement{{"a"}, {at(1, "x\x07")}}}}, positions},
      {"display key too long",
       DisplayArrangements{std::nullopt, {Arrangement{{"a"}, {at(1, std::string(201, 'x'))}}}},
       positions},
      {"no displays", DisplayArrangements{std::nullopt, {Arrangement{{}, {}}}}, root},
      {"unsorted displays", DisplayArrangements{std::nullopt, {Arrangement{{"b", "a"}, {}}}}, root},
      {"repeated display", DisplayArrangements{std::nullopt, {Arrangement{{"a", "a"}, {}}}}, root},
      {"17 displays", DisplayArrangements{std::nullopt, {Arrangement{seventeen, {}}}}, root},
      {"saved twice",
       DisplayArrangements{std::nullopt, {Arrangement{{"a"}, {}}, Arrangement{{"a"}, {at(1)}}}},
       root},
      {"display list before its positions",
       DisplayArrangements{std::nullopt, {Arrangement{{}, {at(1), at(1)}}}}, root},
      {"active not saved", DisplayArrangements{Keys{"b"}, {Arrangement{{"a"}, {}}}},
       TabError::invalidStructure("displayArrangements.active")},
      {"active without any saved", DisplayArrangements{Keys{}, {}},
       TabError::invalidStructure("displayArrangements.active")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.value.validate();
      // When a fault is expected but validate() returns, no exception reaches the handler, so the
      // failure has to be raised here.
      if (c.expected) ADD_FAILURE() << "passed, expected " << c.expected->what();
    } catch (const TabError& e) {
      if (!c.expected)
        ADD_FAILURE() << "failed with " << e.what();
      else
        EXPECT_EQ(e, *c.expected) << e.what();
    }
  }
}

TEST(DisplayArrangementsCoding, RoundTripsWithOptionalFieldsLeftOut) {
  // One position floats, one has a zone and one has neither, so the comparison after decoding
  // notices an optional field that is lost or made up.
  Position floating = at(1, "a");
  floating.edge = DockEdge::left;
  floating.alignment = DockAlignment::end;
  floating.floating = DockFloat(0.25, 0.75);
  Position zoned = at(2, "a");
  zoned.zone = DockZone(Rect{{0.1, 0.1}, {0.5, 0.5}});
  const DisplayArrangements value{Keys{"a"}, {Arrangement{{"a"}, {floating, zoned, at(3, "a")}}}};
  const std::string text = json::encodeToString(value, json::WriterOptions::protocol);
  EXPECT_EQ(json::decode<DisplayArrangements>(std::string_view(text)), value);
  // An absent active list leaves no key behind, not even a null, and decoding has to take the
  // missing key as absent again.
  const std::string none = json::encodeToString(DisplayArrangements{}, json::WriterOptions::protocol);
  EXPECT_EQ(none, "{\"saved\":[]}");
  EXPECT_EQ(json::decode<DisplayArrangements>(std::string_view(none)), DisplayArrangements{});
  const std::string position = json::encodeToString(at(3, "a"), json::WriterOptions::protocol);
  EXPECT_EQ(position, "{\"dockID\":\"00000000-0000-4000-8000-000000000003\",\"displayUUID\":\"a\","
                      "\"edge\":\"bottom\",\"alignment\":\"center\"}");
}

TEST(DisplayDeviceIdentity, MatchesBySerialOrByNameAndSize) {
  // The serial is 0, which counts as unknown, so name and pixel size decide the match unless a row
  // sets a serial on both sides.
  const DisplayDeviceIdentity base(10, 20, 0, "Studio", 2560, 1440);
  struct Case {
    const char* name;
    DisplayDeviceIdentity self, other;
    bool expected;
  };
  // Works on a copy of base, so one row's change cannot leak into another.
  auto with = [&](auto change) {
    DisplayDeviceIdentity d = base;
    change(d);
    return d;
  };
  // Vendor and model must agree in any case. With both serials known they settle the match: 5 and
  // 5 match despite the names x and y, 5 and 6 do not despite equal names. An empty name or a zero
  // width fails even against an identical value, so matching is not the same as equality.
  const std::vector<Case> cases{
      {"same name and size", base, base, true},
      {"other vendor", base, with([](auto& d) { d.vendor = 11; }), false},
      {"other model", base, with([](auto& d) { d.model = 21; }), false},
      {"both serials equal, names differ", with([](auto& d) { d.serial = 5; d.name = "x"; }),
       with([](auto& d) { d.serial = 5; d.name = "y"; }), true},
      {"both serials differ, rest equal", with([](auto& d) { d.serial = 5; }),
       with([](auto& d) { d.serial = 6; }), false},
      {"one serial unknown falls back to name and size", with([](auto& d) { d.serial = 5; }), base,
       true},
      {"empty name", with([](auto& d) { d.name = ""; }), with([](auto& d) { d.name = ""; }), false},
      {"other name", base, with([](auto& d) { d.name = "Other"; }), false},
      {"zero size", with([](auto& d) { d.pixelWidth = 0; }), with([](auto& d) { d.pixelWidth = 0; }),
       false},
      {"other height", base, with([](auto& d) { d.pixelHeight = 1080; }), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.self.matches(c.other), c.expected);
  }
}

TEST(DisplayDeviceIdentity, CodesItsFieldsByName) {
  // The vendor is the largest unsigned 32-bit number, which a signed 32-bit field would write as
  // -1. The expected text has its keys in alphabetical order, unlike the constructor's arguments.
  const DisplayDeviceIdentity value(4294967295u, 2, 3, "Main", 1920, 1080);
  const std::string text = json::encodeToString(value, json::WriterOptions::journal);
  EXPECT_EQ(text, "{\"model\":2,\"name\":\"Main\",\"pixelHeight\":1080,\"pixelWidth\":1920,"
                  "\"serial\":3,\"vendor\":4294967295}");
  EXPECT_EQ(json::decode<DisplayDeviceIdentity>(std::string_view(text)), value);
  // This vendor is one more than 32 bits can hold; decoding must throw instead of wrapping round
  // to 0.
  EXPECT_THROW(json::decode<DisplayDeviceIdentity>(std::string_view(
                   "{\"model\":2,\"name\":\"\",\"pixelHeight\":1,\"pixelWidth\":1,\"serial\":3,"
                   "\"vendor\":4294967296}")),
               DecodingError);
}

}  // namespace
}  // namespace vidoduro
