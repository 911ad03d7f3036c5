/*
 * Runs queued work one item at a time, in posting order, on a thread the queue owns. async and
 * sync append to pending_ under mutex_ and wake serve, which takes items from the front. Once
 * stopping_ is set no new item is queued, but serve returns only when pending_ is empty.
 */
#include "Quayfresh/Host/MainQueue.hpp"

#include <future>

namespace quayfresh {

// thread_ is declared last, so the mutex, the deque and the flag exist before serve touches them.
QueueThread::QueueThread() : thread_([this] { serve(); }) {}

QueueThread::~QueueThread() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) {
    if (isCurrent()) {
      thread_.detach();  // destroyed by its own work: the loop ends after this item
    } else {
      thread_.join();
    }
  }
}

void QueueThread::async(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (stopping_) return;
    pending_.push_back(std::move(work));
  }
  wake_.notify_one();
}

void QueueThread::sync(const std::function<void()>& work) {
  if (isCurrent()) {
    work();
    return;
  }
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (stopping_) return;
    // Capturing locals by reference works because finished.get() waits for the promise; it also
    // rethrows here whatever work threw.
    pending_.push_back([&] {
      try {
        work();
        done.set_value();
      } catch (...) {
        done.set_exception(std::current_exception());
      }
    });
  }
  wake_.notify_one();
  finished.get();
}

void QueueThread::serve() {
  while (true) {
    std::function<void()> work;
    {
      std::unique_lock<std::mutex> guard(mutex_);
      wake_.wait(guard, [&] { return stopping_ || !pending_.empty(); });
      if (pending_.empty()) return;  // stopping with nothing left
      work = std::move(pending_.front());
      pending_.pop_front();
    }
    // Called without the lock, so work can itself call async.
    work();
  }
}

}  // namespace quayfresh
