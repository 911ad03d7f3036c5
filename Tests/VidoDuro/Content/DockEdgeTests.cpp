/*
 * Checks that dock edges convert to and from their exact names, both directly and as JSON strings,
 * and that the two horizontal edges come first in the listed order.
 */
#include <gtest/gtest.h>

#include "VidoDuro/Content/DockEdge.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {
namespace {

TEST(DockEdgeNames, ExactCaseNamesOnly) {
  EXPECT_EQ(fromName<DockEdge>("left"), DockEdge::left);
  EXPECT_EQ(fromName<DockEdge>("Bottom"), std::nullopt);
  EXPECT_EQ(fromName<DockEdge>(""), std::nullopt);
  EXPECT_EQ(caseName(DockEdge::right), "right");
}

TEST(DockEdgeNames, AllCasesInOrderAndOrientation) {
  const auto cases = allCases<DockEdge>();
  ASSERT_EQ(cases.size(), 4u);
  const DockEdge expected[] = {DockEdge::bottom, DockEdge::top, DockEdge::left, DockEdge::right};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(cases[i], expected[i]);
    // Bottom and top hold positions 0 and 1, so i < 2 marks the horizontal edges; left at 2 and
    // right at 3 must answer false.
    EXPECT_EQ(isHorizontal(cases[i]), i < 2);
  }
}

TEST(DockEdgeJson, WrittenAndReadAsCaseName) {
  EXPECT_EQ(json::write(json::encode(DockEdge::top)), "\"top\"");
  EXPECT_EQ(json::decode<DockEdge>("\"right\""), DockEdge::right);
  EXPECT_THROW(json::decode<DockEdge>("\"Top\""), DecodingError);
  EXPECT_THROW(json::decode<DockEdge>("1"), DecodingError);
}

}  // namespace
}  // namespace vidoduro
