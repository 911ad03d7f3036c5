/*
 * Checks how the catalog types behave as values: the texts of issue cases, the equality and
 * hashing of identifiers, and the equality of records up to a snapshot that nests them. Records
 * come from the helpers in CatalogTestSupport. Several checks change one field of a copy and
 * expect inequality, so a field left out of a comparison shows up.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <unordered_set>

#include "CatalogTestSupport.hpp"
#include "VidoDuro/Windows/CatalogIssue.hpp"
#include "VidoDuro/Windows/CatalogQuery.hpp"
#include "VidoDuro/Windows/PanelCatalog.hpp"

namespace vidoduro {
namespace {

using namespace catalogtest;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CatalogIssueText, RawTextsReadBackExactly) {
  EXPECT_EQ(fromName<CatalogIssue>("ambiguousGeometry"), CatalogIssue::ambiguousGeometry);
  // The lookup is case-sensitive, and a text that names no case gives nullopt instead of some
  // default case.
  EXPECT_EQ(fromName<CatalogIssue>("AmbiguousGeometry"), std::nullopt);
  EXPECT_EQ(fromName<CatalogIssue>(""), std::nullopt);
  // Adding or removing a case means changing this number; the loop below then covers the new set
  // without further edits.
  EXPECT_EQ(allCases<CatalogIssue>().size(), 17u);
  std::unordered_set<std::string_view> seen;
  for (CatalogIssue issue : allCases<CatalogIssue>()) {
    SCOPED_TRACE(std::string(caseName(issue)));
    EXPECT_EQ(fromName<CatalogIssue>(caseName(issue)), issue);
    // insert answers false for a text already in the set, so two cases that share a text fail
    // here.
    EXPECT_TRUE(seen.insert(caseName(issue)).second);
  }
  EXPECT_EQ(caseName(CatalogIssue::unavailable), "unavailable");
  EXPECT_EQ(caseName(CatalogIssue::cannotComplete), "cannotComplete");
  try {
    // Thrown as the specific type and caught as the base Error, so a handler that knows only Error
    // still gets the case text.
    throw CatalogIssueError(CatalogIssue::locationChanged);
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "locationChanged");
  }
}

TEST(CatalogRecordEquality, CoversEveryField) {
  const CatalogStamp stamp{1, 2, 3, 4};
  EXPECT_NE(stamp, (CatalogStamp{1, 2, 3, 5}));  // cgRevision counts for equality
  EXPECT_EQ(stamp, (CatalogStamp{1, 2, 3, 4}));

  const WindowLocationEvidence nanEvidence{"d", true, kNaN, 1, stamp};
  const WindowLocationEvidence copy = nanEvidence;
  EXPECT_FALSE(copy == nanEvidence);  // a NaN time equals nothing, not even its copy

  // An unknown on-screen state is not the same as a known false.
  EXPECT_NE(cg(1, 1, R(0, 0, 10, 10), 0, std::nullopt), cg(1, 1, R(0, 0, 10, 10), 0, false));
  // Origin 10,10 with size -10,-10 covers 0 to 10 on both axes, the same area as the second frame.
  EXPECT_EQ(cg(1, 1, R(10, 10, -10, -10), 0),
            cg(1, 1, R(0, 0, 10, 10), 0));  // platform rect equality
  EXPECT_NE(cg(1, 1, R(0, 0, 10, 10), 0), cg(1, 2, R(0, 0, 10, 10), 0));

  AXWindowRecord a = ax(1, 1, R(0, 0, 10, 10), 5);
  AXWindowRecord b = a;
  EXPECT_EQ(a, b);
  b.title = "Other";
  EXPECT_NE(a, b);
  // Starting again from a leaves isMain as the only difference in the next comparison.
  b = a;
  b.isMain = true;
  EXPECT_NE(a, b);

  EXPECT_NE((CatalogDisplay{"a", R(0, 0, 1, 1)}), (CatalogDisplay{"b", R(0, 0, 1, 1)}));
  EXPECT_NE((WindowSpatialFilter{std::nullopt, false}),
            (WindowSpatialFilter{std::string(""), false}));
}

TEST(CatalogRecordEquality, IdentifiersCompareAndHashByUuid) {
  EXPECT_EQ(process(7), ProcessInstanceID(uuid(7)));
  EXPECT_EQ(std::hash<ProcessInstanceID>{}(process(7)),
            std::hash<ProcessInstanceID>{}(ProcessInstanceID(uuid(7))));
  // The wrapper adds nothing to the hash of the Uuid it holds.
  EXPECT_EQ(std::hash<ProcessInstanceID>{}(process(7)), std::hash<Uuid>{}(uuid(7)));
  EXPECT_NE(process(7), process(8));
  EXPECT_EQ(token(3).rawValue(), uuid(0x10003));
}

TEST(CatalogRecordEquality, SelectionsAndInvalidations) {
  EXPECT_NE(CatalogAppSelection::page(0), CatalogAppSelection::page(1));
  // Both hold a zero, so the kind of selection has to take part in the comparison as well as the
  // number.
  EXPECT_NE(CatalogAppSelection::page(0), CatalogAppSelection::single(process(0)));
  EXPECT_EQ(CatalogAppSelection::single(process(2)), CatalogAppSelection::single(process(2)));
  EXPECT_NE(CatalogAppSelection::single(process(2)), CatalogAppSelection::single(process(3)));

  EXPECT_EQ(CatalogInvalidation::processEnded(process(1)),
            CatalogInvalidation::processEnded(process(1)));
  EXPECT_NE(CatalogInvalidation::processEnded(process(1)),
            CatalogInvalidation::processEnded(process(2)));
  EXPECT_NE(CatalogInvalidation::space(), CatalogInvalidation::displays());
  EXPECT_EQ(CatalogInvalidation::documentReplaced(), CatalogInvalidation::documentReplaced());
}

TEST(CatalogRecordEquality, PanelSnapshotComparesNestedValues) {
  const PanelWindowRow row{ax(1, 1, R(0, 0, 10, 10), 1), "App", std::nullopt, 4};
  PanelCatalogSnapshot a{uuid(1), uuid(2),
                         uuid(3), CatalogAppSelection::page(0),
                         {row},   CatalogSourceStatus::complete,
                         10,      std::nullopt,
                         {},      {},
                         0};
  PanelCatalogSnapshot b = a;
  EXPECT_EQ(a, b);
  b.perAppIssues[process(1)] = {CatalogIssue::appDeadline};
  EXPECT_NE(a, b);
  b = a;
  b.endedAt = kNaN;
  // One NaN time is enough to make a snapshot unequal even to itself.
  EXPECT_NE(b, b);
  b = a;
  // The change sits inside an element of rows, so the comparison has to go into each row and not
  // stop at the number of rows.
  b.rows[0].stableRank = 5;
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace vidoduro
