#pragma once

#include <memory>
#include <string>
#include <thread>

#include "VidoDuro/Support/Dispatch/RunLoop.hpp"

namespace vidoduro::dispatch {

// A named serial queue with a thread of its own. Work runs one piece at a time in posting order.
// Destroying the queue lets the work already posted finish, then ends the thread; work posted
// after that is dropped.
class SerialQueue final : public Scheduler {
 public:
  explicit SerialQueue(std::string label);
  ~SerialQueue() override;
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  static std::shared_ptr<SerialQueue> make(std::string label) { return std::make_shared<SerialQueue>(std::move(label)); }

  const std::string& label() const { return label_; }

  void post(Work work) override { loop_->post(std::move(work)); }
  Timer postAfter(double seconds, Work work) override { return loop_->postAfter(seconds, std::move(work)); }
  bool isCurrent() const override { return loop_->isCurrent(); }
  double now() const override { return loop_->now(); }

 private:
  std::string label_;
  // Shared with the thread, which may outlive the queue when the queue is destroyed from its own work.
  std::shared_ptr<RunLoop> loop_ = std::make_shared<RunLoop>();
  std::thread thread_;
};

}  // namespace vidoduro::dispatch
