/*
 * Checks listing and emptying of a trash folder, which keeps its entries in one subfolder and a
 * record for each in another. The layouts are built on the real file system with symbolic links at
 * different levels. In each of them, files reached only through a link must survive, and a trash
 * that is itself linked must be refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "Platform/TempFolder.hpp"
#include "Platform/Trash/TrashFolder.hpp"

namespace {

namespace fs = std::filesystem;
using platformtest::TempFolder;

TEST(TrashFolder, ListsEntriesAndAnswersNothingForAnUnreadableFolder) {
  TempFolder temp;
  platform::TrashFolder trash(temp / "Trash");
  // No value means that the folder could not be read; an empty list, as below, means that it was
  // read and holds nothing.
  EXPECT_FALSE(trash.entries());  // not there
  fs::create_directories(trash.filesPath());
  EXPECT_EQ(trash.entries(), std::vector<std::string>{});
  TempFolder::write(fs::path(trash.filesPath()) / ".DS_Store", "");
  TempFolder::write(fs::path(trash.filesPath()) / "old.txt", "x");
  auto names = trash.entries().value();
  // Directory iteration has no fixed order, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".DS_Store", "old.txt"}));

  // A Trash whose folder of entries is a symbolic link is not read through it.
  TempFolder other;
  fs::create_directories(other.path() / "Trash");
  fs::create_directory_symlink(trash.filesPath(), other.path() / "Trash" / "files");
  EXPECT_FALSE(platform::TrashFolder(other / "Trash").entries());
}

TEST(TrashFolder, EmptyingRemovesEntriesAndInfoButNothingALinkPointsAt) {
  TempFolder temp;
  platform::TrashFolder trash(temp / "Trash");
  const fs::path files = trash.filesPath(), info = trash.infoPath();
  TempFolder::write(files / "report.txt", "x");
  TempFolder::write(files / "folder" / "inner" / "deep.txt", "x");
  TempFolder::write(info / "report.txt.trashinfo", "[Trash Info]\n");
  TempFolder::write(temp.path() / "outside" / "keep.txt", "precious");
  // Emptying must delete the link itself. A recursive delete that followed it would take keep.txt
  // along.
  fs::create_directory_symlink(temp.path() / "outside", files / "link");

  ASSERT_TRUE(trash.empty());
  EXPECT_EQ(trash.entries(), std::vector<std::string>{});
  EXPECT_TRUE(fs::is_empty(info));
  EXPECT_EQ(TempFolder::read(temp.path() / "outside" / "keep.txt"), "precious");

  // A missing trash has nothing to remove, so emptying succeeds although listing gives no value.
  EXPECT_TRUE(platform::TrashFolder(temp / "missing").empty());
}

TEST(TrashFolder, ATrashThatIsALinkIsNeitherReadNorEmptied) {
  TempFolder temp;
  const fs::path elsewhere = temp.path() / "elsewhere";
  TempFolder::write(elsewhere / "files" / "precious.txt", "keep");
  TempFolder::write(elsewhere / "info" / "precious.txt.trashinfo", "[Trash Info]\n");
  // In "root" the whole trash is a link; in "folders" the root is real but both subfolders are
  // links. Both cases point at the same target, so they also check that the earlier one left it
  // intact.
  const struct {
    const char* name;
    std::function<fs::path(const fs::path& root)> arrange;
  } cases[] = {
      {"root",
       [&](const fs::path& root) {
         // Only the parent is created, because the link itself must take the name of root and
         // cannot replace an existing folder.
         fs::create_directories(root.parent_path());
         fs::create_directory_symlink(elsewhere, root);
         return root;
       }},
      {"folders",
       [&](const fs::path& root) {
         fs::create_directories(root);
         fs::create_directory_symlink(elsewhere / "files", root / "files");
         fs::create_directory_symlink(elsewhere / "info", root / "info");
         return root;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::TrashFolder trash(c.arrange(temp.path() / c.name / "Trash").string());
    EXPECT_FALSE(trash.entries());
    EXPECT_FALSE(trash.empty());
    EXPECT_EQ(TempFolder::read(elsewhere / "files" / "precious.txt"), "keep");
    EXPECT_TRUE(fs::exists(elsewhere / "info" / "precious.txt.trashinfo"));
  }
}

}  // namespace
