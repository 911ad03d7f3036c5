#include "VidoDuro/Support/Dispatch/SerialQueue.hpp"

#include <pthread.h>

namespace vidoduro::dispatch {

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {
  // Thread names are limited to 15 bytes; the label is for people reading a debugger.
  std::string name = label_.substr(label_.size() > 15 ? label_.size() - 15 : 0);
  thread_ = std::thread([loop = loop_, name = std::move(name)] {
    pthread_setname_np(pthread_self(), name.c_str());
    loop->run();
  });
}

SerialQueue::~SerialQueue() {
  // Drain what was posted before the destruction, then let the thread end.
  if (loop_->isCurrent()) {
    loop_->stop();
    thread_.detach();
    return;
  }
  loop_->post([loop = loop_.get()] { loop->stop(); });
  thread_.join();
}

}  // namespace vidoduro::dispatch
