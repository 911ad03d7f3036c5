/*
 * Checks which folders count as application folders and when a path lies inside one of them. The
 * home folder is passed in, so the same rules can be tried for different users. Containment
 * compares cleaned-up path text with the roots of that home.
 */
#include <gtest/gtest.h>

#include "VidoDuro/Content/ApplicationFolders.hpp"

namespace vidoduro {
namespace {

TEST(ApplicationFolderRoots, AppendTheHomeApplicationsFolder) {
  // Callers may rely on these positions. A trailing slash on the home folder makes no difference,
  // and a home of "/" gives "/Applications", the same text as the first root.
  const auto roots = ApplicationFolders::roots("/Users/ana/");
  EXPECT_EQ(roots[0], "/Applications");
  EXPECT_EQ(roots[1], "/Users/ana/Applications");
  EXPECT_EQ(roots[2], "/System/Applications");
  EXPECT_EQ(roots[3], "/System/Library/CoreServices");
  EXPECT_EQ(roots[4], "/System/Cryptexes/App/System/Applications");
  EXPECT_EQ(ApplicationFolders::roots("/Users/ana")[1], "/Users/ana/Applications");
  EXPECT_EQ(ApplicationFolders::roots("/")[1], "/Applications");
}

TEST(ApplicationFolderContainment, ReadsThePathTextAlone) {
  // A root is not inside itself; something must follow it. Dot segments are resolved first, so
  // "/Applications/Foo.app/.." shrinks to the root and fails, while ".." above "/" is simply
  // dropped. Whole components are compared with their case, which keeps "/ApplicationsOld" out,
  // and a relative path is read as if it began at "/".
  const struct {
    const char* path;
    bool inside;
  } cases[] = {
      {"/Applications", false},
      {"/Applications/", false},
      {"/Applications/Foo.app", true},
      {"/Applications/Utilities/Foo.app", true},
      {"//Applications//Foo.app/", true},
      {"/Applications/./Foo.app", true},
      {"/Applications/../Users/x/Foo.app", false},
      {"/System/Applications/../Applications/Foo.app", true},
      {"/../../Applications/Foo.app", true},
      {"Applications/Foo.app", true},
      {"/applications/Foo.app", false},
      {"/ApplicationsOld/Foo.app", false},
      {"/System/Library/CoreServices/Finder.app", true},
      {"/System/Cryptexes/App/System/Applications/Safari.app", true},
      {"/System/Library/Foo.app", false},
      {"/Users/ana/Applications/Tool.app", true},
      {"/Users/bob/Applications/Tool.app", false},
      {"/Users/ana/Applications", false},
      {"/Applications/Foo.app/..", false},
      {"/Applications/Caf\u0065\u0301.app", true},
      {"", false},
      {"/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ApplicationFolders::contains(c.path, "/Users/ana"), c.inside);
  }
}

TEST(ApplicationFolderContainment, ComparesCanonicallyEquivalentTexts) {
  // A home written with a decomposed accent matches a path written with the composed one.
  EXPECT_TRUE(ApplicationFolders::contains("/Users/Jos\u00e9/Applications/A.app", "/Users/Jose\u0301"));
  // Accents may be written in either form, but upper and lower case stay distinct.
  EXPECT_FALSE(ApplicationFolders::contains("/Users/JOSE/Applications/A.app", "/Users/jose"));
}

}  // namespace
}  // namespace vidoduro
