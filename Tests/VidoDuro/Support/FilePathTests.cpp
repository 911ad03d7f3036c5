/*
 * Checks FilePath's text handling against literal results: standardizing, percent-decoding,
 * joining and containment. The checks compare strings alone, and table rows run under SCOPED_TRACE
 * so that a failure shows its input.
 */
#include <gtest/gtest.h>

#include "VidoDuro/Support/FilePath.hpp"

namespace vidoduro {
namespace {

TEST(FilePath, StandardizesAsAFileURLPathReads) {
  struct Case {
    const char* path;
    const char* standardized;
  };
  // Relative and empty input is anchored at "/", and ".." stops at the root, so "/../../a" gives
  // "/a". Only whole "." and ".." components are special: "..." and "..b" stay as names.
  const Case cases[] = {
      {"", "/"},
      {"/", "/"},
      {"/a/b/", "/a/b"},
      {"//a///b//", "/a/b"},
      {"/a/./b/.", "/a/b"},
      {"/a/b/../c", "/a/c"},
      {"/../../a", "/a"},
      {"/a/..", "/"},
      {"a/b", "/a/b"},
      {"/a/.../b", "/a/.../b"},
      {"/a/..b/c", "/a/..b/c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FilePath::standardized(c.path), c.standardized);
  }
}

TEST(FilePath, DecodesOnlyCompletePercentEscapes) {
  EXPECT_EQ(FilePath::percentDecoded("/a%20b/%C3%A9"), "/a b/\xC3\xA9");
  EXPECT_EQ(FilePath::percentDecoded("100%"), "100%");
  EXPECT_EQ(FilePath::percentDecoded("%4"), "%4");
  // An escape that is not hexadecimal passes through unchanged and does not stop the scan, so
  // "%41" after it still becomes "A".
  EXPECT_EQ(FilePath::percentDecoded("%zz%41"), "%zzA");
}

TEST(FilePath, AppendsWithExactlyOneSlash) {
  EXPECT_EQ(FilePath::appending("/Users/ann", "Applications"), "/Users/ann/Applications");
  EXPECT_EQ(FilePath::appending("/Users/ann//", "Applications"), "/Users/ann/Applications");
  EXPECT_EQ(FilePath::appending("/", "Applications"), "/Applications");
  EXPECT_EQ(FilePath::appending("", "Applications"), "Applications");
}

TEST(FilePath, InsideMeansStrictlyBelowAfterStandardizing) {
  struct Case {
    const char* path;
    const char* folder;
    bool inside;
  };
  // Textual prefixes are not enough: "/a/bc" begins with "/a/b" yet is a sibling, and "/a/b/../c"
  // standardizes to "/a/c".
  const Case cases[] = {
      {"/a/b/c", "/a/b", true},
      {"/a/b/c", "/a/b/", true},
      {"/a/b//c/", "/a/b", true},
      {"/a/b", "/a/b", false},
      {"/a/b/", "/a/b", false},
      {"/a/bc", "/a/b", false},
      {"/a/b/../c", "/a/b", false},
      {"/a/x/../b/c", "/a/b", true},
      {"/a", "/", true},
      {"/", "/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " in " + c.folder);
    EXPECT_EQ(FilePath::isInside(c.path, c.folder), c.inside);
  }
}

}  // namespace
}  // namespace vidoduro
