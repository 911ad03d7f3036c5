/*
 * Checks how the Trash is judged full, opened and emptied, using temporary folders and simulated
 * Apple events. It is full when the preference lookup answers true or when the folder holds an
 * entry other than the Finder's store file. Emptying goes through a script and returns an error,
 * or nothing on success.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/TempFolder.hpp"
#include "QuaymateKit/Trash.hpp"

namespace {

namespace fs = std::filesystem;
namespace json = vidoduro::json;
using platformtest::TempFolder;

// Notes each path and reports success without opening anything, so a test can see whether the
// opener was called at all.
struct RecordingOpener final : platform::FolderOpener {
  std::vector<std::string> opened;
  bool openFolder(const std::string& path) override {
    opened.push_back(path);
    return true;
  }
};

// Builds a lookup that knows only the key trash-full. The value is captured by copy, so the lookup
// can outlive the argument.
quaymatekit::Trash::DockPreference preference(std::optional<json::Value> trashFull) {
  return [trashFull](std::string_view key) -> std::optional<json::Value> {
    if (key != "trash-full") return std::nullopt;
    return trashFull;
  };
}

TEST(Trash, FullWhenAnEntryOtherThanTheFinderStoreIsThere) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;  // nothing at all when `folder` is false
    bool folder;
    std::optional<json::Value> trashFull;
    bool full;
  };
  // Only a true preference decides by itself. With false, the number 1 or no value the folder
  // decides: false with a.txt is full, 1 with an empty folder is not.
  const Case cases[] = {
      {"empty folder", {}, true, std::nullopt, false},
      {"only the store", {".DS_Store"}, true, std::nullopt, false},
      {"store and one entry", {".DS_Store", "a.txt"}, true, std::nullopt, true},
      {"one entry, no store", {"a.txt"}, true, std::nullopt, true},
      {"a hidden entry", {".hidden"}, true, std::nullopt, true},
      {"a folder entry", {"sub/"}, true, std::nullopt, true},
      {"preference true, folder empty", {}, true, json::Value(true), true},
      {"preference true, no folder", {}, false, json::Value(true), true},
      {"preference false falls back", {"a.txt"}, true, json::Value(false), true},
      {"preference not a Boolean", {}, true, json::Value(1), false},
      {"no folder counts as empty", {}, false, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    platform::TrashFolder trash(temp / "Trash");
    if (c.folder) fs::create_directories(trash.filesPath());
    for (const auto& name : c.entries) {
      // A trailing slash in the table marks a folder to create. The names must not be empty, or
      // back() would have nothing to read.
      if (name.back() == '/') {
        fs::create_directories(fs::path(trash.filesPath()) / name);
      } else {
        TempFolder::write(fs::path(trash.filesPath()) / name, "");
      }
    }
    EXPECT_EQ(quaymatekit::Trash::isFull(preference(c.trashFull), trash), c.full);
  }
}

TEST(Trash, ManyEntriesNeverWrapTheCount) {
  // A folder with many subfolders: a link-count test would see them as links, an entry test sees
  // entries. Either way the Trash is full.
  TempFolder temp;
  platform::TrashFolder trash(temp / "Trash");
  for (int i = 0; i < 40; ++i) fs::create_directories(fs::path(trash.filesPath()) / std::to_string(i));
  // The lookup passed here is an empty function, so isFull has to accept one and go by the folder
  // alone.
  EXPECT_TRUE(quaymatekit::Trash::isFull({}, trash));
}

TEST(Trash, OpensTheFolderOnlyWhenItIsThere) {
  TempFolder temp;
  platform::TrashFolder trash(temp / "Trash");
  RecordingOpener opener;
  quaymatekit::Trash::open(trash, opener);
  EXPECT_TRUE(opener.opened.empty());
  fs::create_directories(trash.filesPath());
  quaymatekit::Trash::open(trash, opener);
  EXPECT_EQ(opener.opened, std::vector<std::string>{trash.filesPath()});
}

TEST(Trash, EmptiesThroughTheFinderScript) {
  TempFolder temp;
  platform::TrashFolder trash(temp / "Trash");
  TempFolder::write(fs::path(trash.filesPath()) / "a.txt", "x");
  platform::SimulatedAppleEvents events;

  // A returned value is the error. No Finder runs yet, so the script fails and the file must still
  // be there.
  const auto notRunning = quaymatekit::Trash::emptyViaFinder(events);
  ASSERT_TRUE(notRunning);
  EXPECT_EQ(notRunning->number, platform::aestatus::processNotFound);
  EXPECT_TRUE(quaymatekit::Trash::isFull({}, trash));

  // The function does the Finder's part when the script runs and really empties the folder on
  // disk.
  events.setFinder(true, [&] { return trash.empty(); });
  EXPECT_FALSE(quaymatekit::Trash::emptyViaFinder(events));
  EXPECT_FALSE(quaymatekit::Trash::isFull({}, trash));
  EXPECT_EQ(events.scriptsRun().back(), "tell application \"Finder\" to empty trash");
  // The words have 4, 11, 8, 2, 5 and 5 characters with the quotes counted, and five spaces bring
  // that to 40.
  EXPECT_EQ(events.scriptsRun().back().size(), 40u);
}

}  // namespace
