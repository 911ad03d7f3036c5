#pragma once

#include <cstdint>

namespace platform {

// A process identifier as the platform's interfaces pass it.
using Pid = std::int32_t;

}  // namespace platform
