/*
 * Checks how an ImportContext answers questions about paths, first with its default folder rules
 * and then with callbacks given by the caller. The defaults work on the path text, using the home
 * and container folders passed to the constructor. Given callbacks replace those rules completely,
 * so none of the default checks run before them.
 */
#include <gtest/gtest.h>

#include <string>

#include "VidoDuro/Exchange/ImportContext.hpp"

namespace vidoduro {
namespace {

TEST(ImportContextDefaults, DownloadsAndApplicationFolders) {
  // The empty last argument gives no app resolver, and the two folder callbacks are left out, so
  // their defaults apply.
  const ImportContext context({}, "/Users/me", "/Users/me/Library/Containers/app/Data", true, {});
  struct Row {
    const char* path;
    bool downloads;
    bool applications;
  };
  // Matching goes by whole path pieces: Downloads2 shares the text of Downloads but is another
  // folder. A "." or ".." piece refuses the path even where it would still end inside, as in
  // Downloads/sub/../a. Downloads itself counts as inside, while /Applications itself does not.
  const Row rows[] = {
      {"/Users/me/Downloads", true, false},
      {"/Users/me/Downloads/a.pdf", true, false},
      {"/Users/me/Library/Containers/app/Data/Downloads/b", true, false},
      {"/Users/me/Downloads2/a", false, false},
      {"/Users/me/Downloads/../.ssh", false, false},
      {"/Users/me/./Downloads/a", false, false},
      {"/Users/me/Downloads/sub/../a", false, false},
      {"/Applications/Mail.app", false, true},
      {"/Users/me/Applications/Tool.app", false, true},
      {"/Applications/../Users/me/x.app", false, false},
      {"/Applications", false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(context.isInDownloads(row.path), row.downloads);
    EXPECT_EQ(context.isInApplicationFolders(row.path), row.applications);
  }
  // Without a resolver an app is simply not found; the lookup must not fail on the empty callback.
  EXPECT_EQ(context.resolveApp("/Applications/Mail.app", "com.example.mail"), std::nullopt);
}

TEST(ImportContextDefaults, GivenCallbacksAreUsedAsGiven) {
  const ImportContext context(
      {}, "/Users/me", std::nullopt, false,
      [](const auto&, const auto&) {
        return std::optional<ResolvedApp>({"/x", {}, "X"});
      },
      [](const std::string&) { return true; }, [](const std::string& p) { return p == "/y"; });
  // The default would refuse this path for its ".." piece, so true shows that the callback alone
  // decides.
  EXPECT_TRUE(context.isInApplicationFolders("/anything/../at/all"));
  EXPECT_TRUE(context.isInDownloads("/y"));
  EXPECT_FALSE(context.isInDownloads("/Users/me/Downloads"));
  EXPECT_EQ(context.resolveApp(std::nullopt, std::nullopt)->path, "/x");
}

}  // namespace
}  // namespace vidoduro
