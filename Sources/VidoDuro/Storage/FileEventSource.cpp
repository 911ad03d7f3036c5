#include "VidoDuro/Storage/FileEventSource.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>

namespace vidoduro {
namespace {

// The union of the events of one inotify record, as the watch reports them.
FileEvents eventsOf(std::uint32_t mask) {
  FileEvents events;
  if ((mask & IN_MODIFY) != 0) events.insert(FileEvents::write);
  if ((mask & IN_ATTRIB) != 0) events.insert(FileEvents::attrib);
  // The kernel drops the watch (IN_IGNORED) when the object is gone or its file system is; the
  // object is no longer watched either way.
  if ((mask & (IN_DELETE_SELF | IN_IGNORED)) != 0) events.insert(FileEvents::remove);
  if ((mask & IN_MOVE_SELF) != 0) events.insert(FileEvents::rename);
  if ((mask & IN_UNMOUNT) != 0) events.insert(FileEvents::revoke);
  // Events were lost: something may have been written.
  if ((mask & IN_Q_OVERFLOW) != 0) events.insert(FileEvents::write);
  return events;
}

// One inotify instance holding one watch, read by a thread of its own that posts each batch of
// records to the scheduler. A private instance per watch keeps two watches of one file apart (the
// kernel merges watches of one inode within an instance).
class InotifyWatch final : public FileWatch {
 public:
  InotifyWatch(int inotify, int wake, std::shared_ptr<dispatch::Scheduler> deliverOn,
               FileEventSource::Handler handler)
      : inotify_(inotify), wake_(wake) {
    thread_ = std::thread([this, deliverOn = std::move(deliverOn), handler = std::move(handler)] {
      readLoop(deliverOn, handler);
    });
  }
  ~InotifyWatch() override {
    cancel();
    ::close(inotify_);
    ::close(wake_);
  }

  void cancel() override {
    if (cancelled_->exchange(true)) return;
    const std::uint64_t one = 1;
    while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    if (thread_.joinable()) thread_.join();
  }

 private:
  void readLoop(const std::shared_ptr<dispatch::Scheduler>& deliverOn,
                const FileEventSource::Handler& handler) {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      pollfd fds[2] = {{inotify_, POLLIN, 0}, {wake_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if ((fds[1].revents & POLLIN) != 0 || cancelled_->load()) return;
      if ((fds[0].revents & POLLIN) == 0) continue;
      FileEvents batch;
      bool ended = false;
      for (;;) {
        const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
          inotify_event record;
          std::memcpy(&record, buffer + at, sizeof record);
          batch.insert(eventsOf(record.mask));
          if ((record.mask & IN_IGNORED) != 0) ended = true;
          at += static_cast<ssize_t>(sizeof(inotify_event) + record.len);
        }
      }
      if (!batch.isEmpty()) {
        deliverOn->post([cancelled = cancelled_, handler, batch] {
          if (!cancelled->load()) handler(batch);
        });
      }
      // The kernel has dropped the watch: nothing more can arrive.
      if (ended) return;
    }
  }

  int inotify_;
  int wake_;
  std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
  std::thread thread_;
};

class InotifyEventSource final : public FileEventSource {
 public:
  std::unique_ptr<FileWatch> watch(const std::string& path,
                                   std::shared_ptr<dispatch::Scheduler> deliverOn,
                                   Handler handler) override {
    const int inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify < 0) return nullptr;
    if (::inotify_add_watch(inotify, path.c_str(),
                            IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF) < 0) {
      const int saved = errno;
      ::close(inotify);
      errno = saved;
      return nullptr;
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC);
    if (wake < 0) {
      const int saved = errno;
      ::close(inotify);
      errno = saved;
      return nullptr;
    }
    try {
      return std::make_unique<InotifyWatch>(inotify, wake, std::move(deliverOn),
                                            std::move(handler));
    } catch (...) {
      // No reader thread: the watch never took the descriptors over.
      ::close(wake);
      ::close(inotify);
      throw;
    }
  }
};

}  // namespace

const std::shared_ptr<FileEventSource>& FileEventSource::system() {
  static const std::shared_ptr<FileEventSource> source = std::make_shared<InotifyEventSource>();
  return source;
}

}  // namespace vidoduro
