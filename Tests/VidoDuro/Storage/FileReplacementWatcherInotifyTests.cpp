#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VidoDuro/Storage/FileReplacementWatcher.hpp"
#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Storage/StorageTestFolder.hpp"
#include "VidoDuro/Support/Dispatch/SerialQueue.hpp"

namespace vidoduro {
namespace {

using Event = FileReplacementWatcher::Event;
using storagetest::Folder;

// Generous: the machine may be loaded; waits end as soon as the event is there.
constexpr auto eventDeadline = std::chrono::seconds(20);
// How long nothing more must arrive for a count to stand.
constexpr auto quietPeriod = std::chrono::milliseconds(300);

// A watcher on a real file of a temporary folder, on a serial queue of its own, with the events
// it reported.
class RealWatch {
 public:
  RealWatch(const Folder& folder, std::vector<double> delays) : path_(folder / "settings.json") {
    watcher_ = FileReplacementWatcher::make(
        queue_, std::move(delays), [this] { return std::optional<URL>(FileURL::fromPath(path_)); },
        [this](Event event) {
          std::lock_guard lock(mutex_);
          events_.push_back(event);
          signal_.notify_all();
        });
  }
  ~RealWatch() { watcher_->stop(); }

  FileReplacementWatcher& watcher() { return *watcher_; }
  const std::string& path() const { return path_; }

  // Waits until `count` events have come (true) or the deadline passed (false).
  bool waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    return signal_.wait_for(lock, eventDeadline, [&] { return events_.size() >= count; });
  }
  // The events once nothing new has come for a quiet period.
  std::vector<Event> settled() {
    std::unique_lock lock(mutex_);
    for (;;) {
      const std::size_t seen = events_.size();
      signal_.wait_for(lock, quietPeriod, [&] { return events_.size() != seen; });
      if (events_.size() == seen) return events_;
    }
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

 private:
  std::string path_;
  std::shared_ptr<dispatch::SerialQueue> queue_ = dispatch::SerialQueue::make("watcher-inotify");
  std::shared_ptr<FileReplacementWatcher> watcher_;
  std::mutex mutex_;
  std::condition_variable signal_;
  std::vector<Event> events_;
};

void replaceByRename(const Folder& folder, const std::string& target, const std::string& text) {
  const std::string temporary = folder / ".settings.json.tmp";
  Folder::write(temporary, text);
  ASSERT_EQ(std::rename(temporary.c_str(), target.c_str()), 0);
}

TEST(FileReplacementWatcherInotify, RenameOverTheFileReportsOneChangedAndLaterWritesAreSeen) {
  Folder folder;
  RealWatch watch(folder, {0.05, 0.1});
  Folder::write(watch.path(), "{}");
  ASSERT_TRUE(watch.watcher().start());
  replaceByRename(folder, watch.path(), "{\"version\":1}");
  ASSERT_TRUE(watch.waitFor(1));
  EXPECT_EQ(watch.settled(), std::vector<Event>{Event::changed});
  EXPECT_TRUE(watch.watcher().isWatching());

  watch.clear();
  Folder::write(watch.path(), "{\"version\":2}");  // in place, on the new file
  ASSERT_TRUE(watch.waitFor(1));
  EXPECT_EQ(watch.settled().front(), Event::changed);
}

TEST(FileReplacementWatcherInotify, AttributeChangeAloneIsChanged) {
  Folder folder;
  RealWatch watch(folder, {0.05});
  Folder::write(watch.path(), "{}");
  ASSERT_TRUE(watch.watcher().start());
  ASSERT_EQ(::chmod(watch.path().c_str(), 0644), 0);
  ASSERT_TRUE(watch.waitFor(1));
  EXPECT_EQ(watch.settled(), std::vector<Event>{Event::changed});
  EXPECT_TRUE(watch.watcher().isWatching());
}

TEST(FileReplacementWatcherInotify, DeleteAndRecreateWithinTheScheduleReportsChangedOnce) {
  Folder folder;
  // Long enough that the file is back before the schedule runs out even on a loaded machine.
  RealWatch watch(folder, {0.2, 0.5, 1, 2, 4, 8});
  Folder::write(watch.path(), "{}");
  ASSERT_TRUE(watch.watcher().start());
  ASSERT_EQ(::unlink(watch.path().c_str()), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Folder::write(watch.path(), "{\"version\":1}");
  ASSERT_TRUE(watch.waitFor(1));
  EXPECT_EQ(watch.settled(), std::vector<Event>{Event::changed});
  EXPECT_TRUE(watch.watcher().isWatching());
}

TEST(FileReplacementWatcherInotify, GoneForGoodIsLostAfterTheLastDelay) {
  Folder folder;
  RealWatch watch(folder, {0.05, 0.1});
  Folder::write(watch.path(), "{}");
  ASSERT_TRUE(watch.watcher().start());
  const auto removed = std::chrono::steady_clock::now();
  ASSERT_EQ(::unlink(watch.path().c_str()), 0);
  ASSERT_TRUE(watch.waitFor(1));
  EXPECT_GE(std::chrono::steady_clock::now() - removed, std::chrono::milliseconds(150));
  EXPECT_EQ(watch.settled(), std::vector<Event>{Event::lost});
  EXPECT_FALSE(watch.watcher().isWatching());
  // Back too late: the watcher stays stopped.
  Folder::write(watch.path(), "{}");
  EXPECT_EQ(watch.settled(), std::vector<Event>{Event::lost});
}

TEST(FileReplacementWatcherInotify, NothingIsReportedAfterStop) {
  Folder folder;
  RealWatch watch(folder, {0.05});
  Folder::write(watch.path(), "{}");
  ASSERT_TRUE(watch.watcher().start());
  watch.watcher().stop();
  Folder::write(watch.path(), "{\"version\":1}");
  ASSERT_EQ(::chmod(watch.path().c_str(), 0644), 0);
  replaceByRename(folder, watch.path(), "{}");
  EXPECT_TRUE(watch.settled().empty());
  EXPECT_FALSE(watch.watcher().isWatching());
}

TEST(FileReplacementWatcherInotify, StartOnAMissingFileFails) {
  Folder folder;
  RealWatch watch(folder, {0.05});
  EXPECT_FALSE(watch.watcher().start());
  EXPECT_FALSE(watch.watcher().isWatching());
}

}  // namespace
}  // namespace vidoduro
