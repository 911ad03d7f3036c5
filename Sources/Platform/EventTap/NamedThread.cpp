/*
 * Starts threads whose name and quality of service live in thread-local variables, set before the
 * body runs so that it can already read them; other threads read an empty name and the standard
 * class.
 */
#include "Platform/EventTap/NamedThread.hpp"

#include <pthread.h>

namespace platform {

namespace {
thread_local std::string threadName;
thread_local QualityOfService threadQos = QualityOfService::standard;
}  // namespace

std::thread startNamedThread(std::string name, QualityOfService qos, std::function<void()> body) {
  return std::thread([name = std::move(name), qos, body = std::move(body)]() {
    threadName = name;
    threadQos = qos;
    ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
    body();
  });
}

const std::string& currentThreadName() { return threadName; }
QualityOfService currentThreadQualityOfService() { return threadQos; }

}  // namespace platform
