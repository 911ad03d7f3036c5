/*
 * Turns an availability into text by testing the two alternatives that carry a detail; what
 * remains is reported as plain "available".
 */
#include "VidoDuro/Runtime/Availability.hpp"

namespace vidoduro {

std::string Availability::code() const {
  if (const auto* needs = std::get_if<NeedsPermission>(&value)) {
    return "needs:" + std::string(caseName(needs->permission));
  }
  if (const auto* unavailable = std::get_if<Unavailable>(&value)) {
    return "unavailable:" + std::string(caseName(unavailable->reason));
  }
  return "available";
}

}  // namespace vidoduro
