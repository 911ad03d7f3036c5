/*
 * Tests how listed windows are paired with candidate windows and how preview entries are built
 * from the pairs. match makes three passes, by title and frame, by frame alone and by title alone,
 * each over what the earlier passes left unmatched. A pair is made only when each side is the
 * other's single hit, so ambiguous windows stay unmatched. plan builds on the same matching, puts
 * the listed windows first and then adds some of the leftover candidates. Results are positions in
 * the input lists, so the order of windows in the tables matters.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "VidoDuro/Windows/WindowMatcher.hpp"

namespace vidoduro {
namespace {

using WindowMatcher::Candidate;
using Matches = std::vector<std::optional<std::int64_t>>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The default size leaves title and origin as the only things that tell windows apart in the
// tables below.
WindowDescriptor w(std::string title, double x, double y, double width = 800, double height = 600) {
  return WindowDescriptor{std::move(title), Rect::make(x, y, width, height)};
}

TEST(WindowMatcherFrames, AgreeWithinTwoPoints) {
  const Rect base = Rect::make(100, 100, 800, 600);
  struct Case {
    std::string name;
    Rect other;
    bool agree;
  };
  // The limit of two points holds for each number by itself, so four differences of 2 at once
  // still agree. The frame at 900, 700 with size -800, -600 spans 100 to 900 and 100 to 700, just
  // like base, and counts as the same frame.
  const std::vector<Case> cases = {
      {"the same frame", base, true},
      {"x two points off", Rect::make(102, 100, 800, 600), true},
      {"y two points off", Rect::make(100, 98, 800, 600), true},
      {"width two points off", Rect::make(100, 100, 802, 600), true},
      {"height two points off", Rect::make(100, 100, 800, 598), true},
      {"every number two points off", Rect::make(98, 102, 798, 602), true},
      {"x 2.01 points off", Rect::make(102.01, 100, 800, 600), false},
      {"height 2.01 points off", Rect::make(100, 100, 800, 602.01), false},
      {"the same edges with a negative size", Rect::make(900, 700, -800, -600), true},
      {"a number that is not a number", Rect::make(nan, 100, 800, 600), false},
      {"the null rectangle", Rect::null(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Checked in both orders, since the answer must not depend on which frame comes first.
    EXPECT_EQ(WindowMatcher::framesAgree(base, c.other), c.agree);
    EXPECT_EQ(WindowMatcher::framesAgree(c.other, base), c.agree);
  }
}

TEST(WindowMatcherMatch, ThreePassesWithTheBackwardTest) {
  struct Case {
    std::string name;
    std::vector<WindowDescriptor> listed, candidates;
    // One slot per listed window, holding the index of its candidate or nothing if it stays
    // unmatched.
    Matches expected;
  };
  // In the first case the frames decide between equal titles: the window at 0, 0 takes candidate 1
  // at 1, 0, and the one at 300, 300 takes candidate 0 at 300, 301. Two empty titles are no title
  // hit, so an untitled window can pair by frame alone. An accented letter written as one code
  // point equals the plain letter followed by a combining accent, but upper and lower case stay
  // different.
  const std::vector<Case> cases = {
      {"same titles, different frames: title and frame pair each",
       {w("Doc", 0, 0), w("Doc", 300, 300)},
       {w("Doc", 300, 301), w("Doc", 1, 0)},
       {1, 0}},
      {"one title, frames a point apart: every pass finds two hits, nothing matches",
       {w("Doc", 0, 0), w("Doc", 1, 0)},
       {w("Doc", 0, 0), w("Doc", 1, 0)},
       {std::nullopt, std::nullopt}},
      {"an empty listed title matches by frame only", {w("", 10, 10)}, {w("Other", 11, 10)}, {0}},
      {"an empty listed title does not match an empty candidate title far away",
       {w("", 10, 10)},
       {w("", 500, 500)},
       {std::nullopt}},
      {"frames 2.01 points apart fall back to the title",
       {w("Mail", 0, 0)},
       {w("Mail", 2.01, 0)},
       {0}},
      {"titles compare under canonical equivalence",
       {w("Caf\u00E9", 0, 0)},
       {w("Cafe\u0301", 500, 500)},
       {0}},
      {"titles differing in case do not match",
       {w("Inbox", 0, 0)},
       {w("inbox", 500, 500)},
       {std::nullopt}},
      {"title and frame first, then frame alone for the rest",
       // Pass 1 pairs B with its titled twin; A then has the remaining frame alone (pass 2).
       {w("A", 0, 0), w("B", 0, 0)},
       {w("B", 0, 0), w("X", 1, 1)},
       {1, 0}},
      {"backward test: one hit for L, but the hit has two unmatched partners",
       // L0 is titled "T" far from C0; L1 and L2 are untitled at C0's frame. In pass 2, L0 has no
       // frame hit; L1 and L2 both hit C0, which has two partners; pass 3 pairs L0 by title.
       {w("T", 900, 900), w("", 0, 0), w("", 1, 1)},
       {w("T", 0, 0)},
       {0, std::nullopt, std::nullopt}},
      {"backward test: a candidate hit by two listed windows goes to neither by title",
       {w("Notes", 0, 0), w("Notes", 500, 500)},
       {w("Notes", 900, 100)},
       {std::nullopt, std::nullopt}},
      {"a used candidate is out of later passes",
       {w("Mail", 0, 0), w("Mail", 700, 700)},
       {w("Mail", 0, 0)},
       {0, std::nullopt}},
      {"once one twin is matched, the other becomes unambiguous in a later pass",
       // Pass 1: L0 pairs with C0 (title and frame). L1 hits nothing in pass 1 (its frame is far
       // from C1), nothing by frame in pass 2, and C1 alone by title in pass 3.
       {w("Doc", 0, 0), w("Doc", 400, 400)},
       {w("Doc", 0, 0), w("Doc", 900, 100)},
       {0, 1}},
      {"no candidates", {w("A", 0, 0), w("", 0, 0)}, {}, {std::nullopt, std::nullopt}},
      {"no listed windows", {}, {w("A", 0, 0)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WindowMatcher::match(c.listed, c.candidates), c.expected);
  }
}

TEST(WindowMatcherPlan, EntriesInOrder) {
  using Plan = std::vector<PreviewEntryPlan>;
  struct Case {
    std::string name;
    // An absent listing and an empty one are not the same. Without a listing each candidate gets
    // an entry; an empty listing adds only candidates that are off screen and have a title.
    std::optional<std::vector<WindowDescriptor>> listed;
    std::vector<Candidate> candidates;
    Plan expected;
  };
  // An entry is a listed index and a candidate index, and either can be empty. A leftover
  // candidate is added if it is off screen, has a title and shares that title with no listed
  // window that is still unmatched. With the listed Doc matched to candidate 0, the second Doc at
  // 600, 600 gets an entry of its own. With Doc unmatched, both Doc candidates are dropped and
  // only Other, at index 2, is added.
  const std::vector<Case> cases = {
      {"no listing: one entry per candidate, on screen or not",
       std::nullopt,
       {{w("A", 0, 0), true}, {w("", 0, 0), false}, {w("B", 5, 5), false}},
       {{std::nullopt, 0}, {std::nullopt, 1}, {std::nullopt, 2}}},
      {"no listing and no candidates", std::nullopt, {}, {}},
      {"listed entries first, in listed order, with their matches",
       std::vector<WindowDescriptor>{w("B", 500, 0), w("A", 0, 0), w("Gone", 900, 900)},
       {{w("A", 0, 0), true}, {w("B", 500, 0), true}},
       {{0, 1}, {1, 0}, {2, std::nullopt}}},
      {"an unmatched off-screen candidate with another title comes after the listed entries",
       std::vector<WindowDescriptor>{w("A", 0, 0)},
       {{w("Minimised", 40, 40), false}, {w("A", 0, 0), true}},
       {{0, 1}, {std::nullopt, 0}}},
      {"unmatched candidates on screen or untitled are left out",
       std::vector<WindowDescriptor>{w("A", 0, 0)},
       {{w("Panel", 300, 300), true}, {w("", 600, 600), false}, {w("A", 0, 0), true}},
       {{0, 2}}},
      {"an off-screen candidate titled like an unmatched listed window is left out",
       // Two candidates titled "Doc" keep the listed "Doc" unmatched (two hits in pass 3).
       std::vector<WindowDescriptor>{w("Doc", 0, 0)},
       {{w("Doc", 300, 300), false}, {w("Doc", 600, 600), false}, {w("Other", 5, 5), false}},
       {{0, std::nullopt}, {std::nullopt, 2}}},
      {"the unmatched-title test is canonical",
       std::vector<WindowDescriptor>{w("Caf\u00E9", 0, 0)},
       {{w("Cafe\u0301", 300, 300), false}, {w("Caf\u00E9", 600, 600), false}},
       {{0, std::nullopt}}},
      {"a title of a matched listed window does not keep a candidate out",
       std::vector<WindowDescriptor>{w("Doc", 0, 0)},
       {{w("Doc", 0, 0), true}, {w("Doc", 600, 600), false}},
       {{0, 0}, {std::nullopt, 1}}},
      {"an empty listing keeps the off-screen titled candidates",
       std::vector<WindowDescriptor>{},
       {{w("A", 0, 0), true}, {w("B", 0, 0), false}},
       {{std::nullopt, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WindowMatcher::plan(c.listed, c.candidates), c.expected);
  }
}

TEST(WindowDescriptorEquality, CanonicalTitlesAndSameRectangles) {
  EXPECT_EQ(w("Caf\u00E9", 0, 0), w("Cafe\u0301", 0, 0));
  // The negative size spans 0 to 10 on both axes, so both descriptors hold the same rectangle.
  EXPECT_EQ(WindowDescriptor({"A", Rect::make(10, 10, -10, -10)}),
            WindowDescriptor({"A", Rect::make(0, 0, 10, 10)}));
  EXPECT_NE(w("A", 0, 0), w("a", 0, 0));
  // Equality has no tolerance: half a point makes two descriptors differ, although framesAgree
  // accepts differences of up to two.
  EXPECT_NE(w("A", 0, 0), w("A", 0, 0.5));
}

}  // namespace
}  // namespace vidoduro
