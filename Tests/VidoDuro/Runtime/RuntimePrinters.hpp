/*
 * Lets GoogleTest print an Availability as its code in assertion messages.
 */
#pragma once

#include <ostream>

#include "VidoDuro/Runtime/Availability.hpp"
#include "VidoDuro/Runtime/RuntimeEnvironment.hpp"

namespace vidoduro {

inline void PrintTo(const Availability& availability, std::ostream* os) {
  *os << availability.code();
}

}  // namespace vidoduro
