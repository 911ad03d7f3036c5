#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "Quayfresh/Host/MainQueue.hpp"

namespace quayfresh {

// Notifications by name between processes of one user session. The updater only observes one
// name, from any sender.
class DistributedNotificationCenter {
 public:
  using Token = std::uint64_t;
  virtual ~DistributedNotificationCenter() = default;

  // Registers `block` for notifications named `name`; each delivery is posted to `queue`.
  // The center holds the block until the observer is removed.
  virtual Token addObserver(std::string name, std::shared_ptr<MainQueue> queue, std::function<void()> block) = 0;
  virtual void removeObserver(Token token) = 0;
  virtual void post(std::string_view name) = 0;
};

// The in-process form: delivers to observers registered in this process.
class InProcessNotificationCenter final : public DistributedNotificationCenter {
 public:
  // The center shared by everything in this process that has no other one.
  static std::shared_ptr<InProcessNotificationCenter> shared();

  Token addObserver(std::string name, std::shared_ptr<MainQueue> queue, std::function<void()> block) override;
  void removeObserver(Token token) override;
  void post(std::string_view name) override;
  std::size_t observerCount(std::string_view name) const;

 private:
  struct Observer {
    std::string name;
    std::shared_ptr<MainQueue> queue;
    std::shared_ptr<std::function<void()>> block;
  };
  mutable std::mutex mutex_;
  Token next_ = 1;
  std::map<Token, Observer> observers_;
};

}  // namespace quayfresh
