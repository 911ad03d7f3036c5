/*
 * Checks how FileURL turns paths into file URLs and back, and how it derives folders, last
 * components, appended names and standard forms.
 */
#include <gtest/gtest.h>

#include "VidoDuro/Storage/FileURL.hpp"

namespace vidoduro {
namespace {

TEST(FileURL, PathsRoundTripThroughPercentEncoding) {
  // The samples hold characters with a meaning of their own in a URL (%, #, ?), a space, letters
  // outside ASCII and the bare root.
  const std::string paths[] = {"/a b/c%d/e#f?g", "/ünï/cødé", "/plain/path.json", "/"};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const URL url = FileURL::fromPath(path);
    EXPECT_EQ(FileURL::path(url), path);
    EXPECT_EQ(URL::parse(url.absoluteString()), url);
    EXPECT_TRUE(FileURL::isFileURL(url));
  }
  EXPECT_EQ(FileURL::fromPath("/a b").absoluteString(), "file:///a%20b");
}

TEST(FileURL, ComponentsFoldersAndStandardForm) {
  // The single dot and the doubled slash drop out and b/.. cancels itself, which leaves
  // /a/c/d.json.
  const URL url = *URL::parse("file:///a/./b/../c//d.json");
  EXPECT_EQ(FileURL::path(FileURL::standardized(url)), "/a/c/d.json");
  EXPECT_EQ(FileURL::lastComponent(url), "d.json");
  EXPECT_EQ(FileURL::folder(url), FileURL::fromPath("/a/c", true));
  EXPECT_TRUE(FileURL::hasDirectoryPath(FileURL::folder(url)));
  EXPECT_EQ(FileURL::path(FileURL::folder(FileURL::fromPath("/top"))), "/");
  EXPECT_EQ(FileURL::lastComponent(FileURL::fromPath("/")), "");
  EXPECT_EQ(FileURL::appending(FileURL::fromPath("/a", true), "b c"), FileURL::fromPath("/a/b c"));
  EXPECT_EQ(FileURL::appendingExtension(FileURL::fromPath("/a/s.json"), "corrupt.bak"),
            FileURL::fromPath("/a/s.json.corrupt.bak"));
  // Not a file URL, so even its dot segments stay as they are.
  EXPECT_EQ(FileURL::standardized(*URL::parse("https://x/a/../b")),
            *URL::parse("https://x/a/../b"));
  // The scheme is matched without regard to case.
  EXPECT_TRUE(FileURL::isFileURL(*URL::parse("FILE:///x")));
}

}  // namespace
}  // namespace vidoduro
