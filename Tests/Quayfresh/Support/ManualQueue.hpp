#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "Quayfresh/Host/MainQueue.hpp"

namespace quayfresh::testing {

// A main queue the test drains itself, from the test's thread; other threads may post to it.
class ManualQueue final : public MainQueue {
 public:
  void async(std::function<void()> work) override {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      pending_.push_back(std::move(work));
    }
    wake_.notify_all();
  }

  // Runs what is pending, including work posted while draining. Answers how many ran.
  std::size_t drain() {
    std::size_t ran = 0;
    while (true) {
      std::function<void()> work;
      {
        std::lock_guard<std::mutex> guard(mutex_);
        if (pending_.empty()) return ran;
        work = std::move(pending_.front());
        pending_.pop_front();
      }
      work();
      ++ran;
    }
  }

  // Drains until `done` holds or the time is up; answers `done()`.
  template <class Predicate>
  bool drainUntil(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
      drain();
      if (done()) return true;
      std::unique_lock<std::mutex> guard(mutex_);
      if (!wake_.wait_until(guard, deadline, [&] { return !pending_.empty(); })) {
        guard.unlock();
        drain();
        return done();
      }
    }
  }

  std::size_t pendingCount() {
    std::lock_guard<std::mutex> guard(mutex_);
    return pending_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> pending_;
};

}  // namespace quayfresh::testing
