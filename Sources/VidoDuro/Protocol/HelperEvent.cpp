/*
 * Checks an event's process list against its bounds and leaves its JSON coding to the shared case
 * coder.
 */
#include "VidoDuro/Protocol/HelperEvent.hpp"

#include <algorithm>

namespace vidoduro {

namespace {
using Cases = messagecases::Cases<HelperEvent::Kind>;
}

std::optional<std::string> HelperEvent::problem() const {
  // std::get fits while WindowsChanged is the only alternative; with another case held it would
  // throw std::bad_variant_access.
  const auto& pids = std::get<WindowsChanged>(kind).pids;
  if (pids.empty() || pids.size() > maxPids) return "invalid event";
  if (std::any_of(pids.begin(), pids.end(), [](std::int32_t pid) { return pid <= 0; })) return "invalid event";
  return std::nullopt;
}

HelperEvent HelperEvent::decode(const json::Decoder& in) { return HelperEvent{Cases::decode(in)}; }

json::Value HelperEvent::encode() const { return Cases::encode(kind); }

}  // namespace vidoduro
