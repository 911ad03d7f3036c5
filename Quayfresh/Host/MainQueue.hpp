#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace quayfresh {

// The queue of the host's main thread: the updater's class, the software-update framework's
// callbacks and every reply of the manifest check run there.
class MainQueue {
 public:
  virtual ~MainQueue() = default;
  // Runs `work` later, in order, on the main thread. Never runs it before returning.
  virtual void async(std::function<void()> work) = 0;
};

// A main queue served by a thread of its own, for a host that hands in no queue. Work posted
// after destruction has begun is dropped.
class QueueThread final : public MainQueue {
 public:
  QueueThread();
  ~QueueThread() override;
  QueueThread(const QueueThread&) = delete;
  QueueThread& operator=(const QueueThread&) = delete;

  void async(std::function<void()> work) override;
  // Runs `work` on the queue's thread and waits for it; runs it at once when called there.
  void sync(const std::function<void()>& work);
  bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  void serve();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> pending_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quayfresh
