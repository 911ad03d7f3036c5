/*
 * Keeps observers in a table guarded by one mutex and, on a post, hands the block of each observer
 * with that name to the observer's own queue. Blocks are not run here directly.
 */
#include "Quayfresh/Notifications/DistributedNotificationCenter.hpp"

#include <vector>

namespace quayfresh {

std::shared_ptr<InProcessNotificationCenter> InProcessNotificationCenter::shared() {
  static const std::shared_ptr<InProcessNotificationCenter> center = std::make_shared<InProcessNotificationCenter>();
  return center;
}

DistributedNotificationCenter::Token InProcessNotificationCenter::addObserver(std::string name,
                                                                             std::shared_ptr<MainQueue> queue,
                                                                             std::function<void()> block) {
  std::lock_guard<std::mutex> guard(mutex_);
  const Token token = next_++;
  // Sharing the block lets post copy an observer without copying the function inside.
  observers_.emplace(token, Observer{std::move(name), std::move(queue),
                                     std::make_shared<std::function<void()>>(std::move(block))});
  return token;
}

void InProcessNotificationCenter::removeObserver(Token token) {
  std::lock_guard<std::mutex> guard(mutex_);
  observers_.erase(token);
}

void InProcessNotificationCenter::post(std::string_view name) {
  // Matches are copied under the lock and queued after it is released, so a queue that runs work
  // at once can add or remove observers without deadlock.
  std::vector<Observer> matching;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    for (const auto& [token, observer] : observers_) {
      if (observer.name == name) matching.push_back(observer);
    }
  }
  for (Observer& observer : matching) {
    // The queued work holds its own reference, so a block removed after the post still runs.
    observer.queue->async([block = observer.block] { (*block)(); });
  }
}

std::size_t InProcessNotificationCenter::observerCount(std::string_view name) const {
  std::lock_guard<std::mutex> guard(mutex_);
  std::size_t count = 0;
  for (const auto& [token, observer] : observers_) count += observer.name == name ? 1 : 0;
  return count;
}

}  // namespace quayfresh
