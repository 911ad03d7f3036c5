/*
 * Checks that dock places compare and hash by display key and edge, with canonically equivalent
 * spellings of a display key counting as one.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "VidoDuro/SystemDock/DockPlace.hpp"

namespace vidoduro {
namespace {

TEST(DockPlace, EqualityAndHashByDisplayAndEdge) {
  const DockPlace composed{"Caf\xC3\xA9", DockEdge::left};
  const DockPlace decomposed{"Cafe\xCC\x81", DockEdge::left};
  EXPECT_EQ(composed, decomposed);  // canonically equivalent keys are one display
  EXPECT_EQ(std::hash<DockPlace>{}(composed), std::hash<DockPlace>{}(decomposed));
  EXPECT_NE(composed, (DockPlace{"Caf\xC3\xA9", DockEdge::right}));
  EXPECT_NE(composed, (DockPlace{"cafe", DockEdge::left}));

  std::unordered_set<DockPlace> places{
      composed, decomposed, {"A", DockEdge::bottom}, {"A", DockEdge::top}};
  // Four entries leave three places: the two spellings merge, while "A" counts separately for its
  // bottom and top edge.
  EXPECT_EQ(places.size(), 3u);
}

}  // namespace
}  // namespace vidoduro
