/*
 * Exercises the move of a file or bundle into a trash folder that keeps items under files/ and one
 * .trashinfo record per item under info/. The tests that move something build it in their own
 * temporary folder, pass the trash path and a time in seconds to move, and then look at both
 * subfolders, because an item and its record must share one name. A last test checks the path
 * encoding used in the records.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/Bundle/BundleTestFolder.hpp"
#include "Quaymate/Setup/UserTrash.hpp"

namespace {
namespace fs = std::filesystem;
using quaymate::UserTrash::move;

TEST(UserTrash, MovesABundleWithItsInfoFile) {
  bundletest::TempFolder folder;
  const fs::path app = folder / "My Apps" / "Quaymate.app";
  bundletest::writeFile(app / "Contents" / "Info.plist", "x");
  const fs::path trash = folder / "Trash";
  const fs::path trashed = move(app, trash, 1.0e9);
  EXPECT_EQ(trashed, trash / "files" / "Quaymate.app");
  EXPECT_FALSE(fs::exists(app));
  EXPECT_EQ(bundletest::readFile(trashed / "Contents" / "Info.plist"), "x");
  const std::string info = bundletest::readFile(trash / "info" / "Quaymate.app.trashinfo");
  EXPECT_TRUE(info.starts_with(
      "[Trash Info]\nPath=" + quaymate::UserTrash::encodedPath(app.string()) + "\n"))
      << info;
  // Spelled out literally because the check above takes its expected text from encodedPath itself
  // and would miss a fault there.
  EXPECT_NE(info.find("/My%20Apps/Quaymate.app\n"), std::string::npos) << info;
  // 1e9 s after 1970 is 9 September 2001, 01:46:40 UTC, still the 8th further west, so the match
  // stops at the month.
  EXPECT_NE(info.find("\nDeletionDate=2001-09-"), std::string::npos)
      << info;  // 1e9 s, in any time zone
}

TEST(UserTrash, CreatesMissingDataFolders) {
  bundletest::TempFolder folder;
  bundletest::writeFile(folder / "Quaymate.app" / "file", "x");
  const fs::path trash = folder / "home" / ".local" / "share" / "Trash";
  EXPECT_EQ(move(folder / "Quaymate.app", trash, 0), trash / "files" / "Quaymate.app");
  EXPECT_TRUE(fs::exists(trash / "info" / "Quaymate.app.trashinfo"));
  // Created parents belong to the owner alone (0700).
  EXPECT_EQ(fs::status(folder / "home" / ".local").permissions() & fs::perms::all,
            fs::perms::owner_all);
}

TEST(UserTrash, TakenNamesGetANumber) {
  bundletest::TempFolder folder;
  const fs::path trash = folder / "Trash";
  for (int round = 1; round <= 3; ++round) {
    // The move took the source away, so each round writes it anew; the content tells which round
    // landed where.
    bundletest::writeFile(folder / "Quaymate.app" / "file", std::to_string(round));
    move(folder / "Quaymate.app", trash, 0);
  }
  EXPECT_EQ(bundletest::readFile(trash / "files" / "Quaymate.app" / "file"), "1");
  EXPECT_EQ(bundletest::readFile(trash / "files" / "Quaymate.2.app" / "file"), "2");
  EXPECT_EQ(bundletest::readFile(trash / "files" / "Quaymate.3.app" / "file"), "3");
  EXPECT_TRUE(fs::exists(trash / "info" / "Quaymate.3.app.trashinfo"));
  // An entry left without its info file still holds its name.
  bundletest::writeFile(trash / "files" / "Quaymate.4.app", "orphan");
  bundletest::writeFile(folder / "Quaymate.app" / "file", "5");
  EXPECT_EQ(move(folder / "Quaymate.app", trash, 0), trash / "files" / "Quaymate.5.app");
  EXPECT_FALSE(fs::exists(trash / "info" / "Quaymate.4.app.trashinfo"));
  EXPECT_EQ(bundletest::readFile(trash / "files" / "Quaymate.4.app"), "orphan");
}

TEST(UserTrash, RefusesWhatCannotBeTrashed) {
  bundletest::TempFolder folder;
  EXPECT_THROW(move(folder / "missing.app", folder / "Trash", 0), quaymate::TrashError);
  // A failed move must not leave a record without an item.
  EXPECT_FALSE(fs::exists(folder / "Trash" / "info" / "missing.app.trashinfo"));
  // A Trash whose folder is a file.
  bundletest::writeFile(folder / "BadTrash", "file");
  bundletest::writeFile(folder / "item", "x");
  EXPECT_THROW(move(folder / "item", folder / "BadTrash", 0), quaymate::TrashError);
  EXPECT_TRUE(fs::exists(folder / "item"));
}

TEST(UserTrash, EncodesPathsForTheInfoFile) {
  // The two UTF-8 bytes of one letter are escaped separately, while slashes and "-_.~" stay.
  EXPECT_EQ(quaymate::UserTrash::encodedPath("/a b/\xC3\xBC%/x-y_z.~"), "/a%20b/%C3%BC%25/x-y_z.~");
}

}  // namespace
