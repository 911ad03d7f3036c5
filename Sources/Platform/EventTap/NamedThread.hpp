#pragma once

#include <functional>
#include <string>
#include <thread>

namespace platform {

// Quality of service classes, by the platform's numbers.
enum class QualityOfService : int { userInteractive = 33, userInitiated = 25, standard = -1, utility = 17, background = 9 };

// Starts a thread that runs `body` under `name`. The full name is what `currentThreadName()`
// answers on that thread; the system sees it cut to its 15-byte limit. The quality of service is
// kept as a hint: an unprivileged process on Linux cannot raise its threads' priority.
std::thread startNamedThread(std::string name, QualityOfService qos, std::function<void()> body);

// The name given to the calling thread by startNamedThread; empty for other threads.
const std::string& currentThreadName();
QualityOfService currentThreadQualityOfService();

}  // namespace platform
