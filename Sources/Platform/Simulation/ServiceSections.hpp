#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Platform/Services.hpp"
#include "VidoDuro/Support/JsonDecoder.hpp"

namespace platform::simulation {

// The optional sections of a desktop description for the services beyond the desktop model:
//   "mediaPlayers": [{"pid", "player" ("music" | "spotify"), "permission" and "promptAnswer"
//                     ("granted" | "denied" | "notDetermined" | "timesOut"), "running", "responds",
//                     "state" (four-character code), "track", "artist"}]
//   "screenCapture": {"permitted": Bool}
//   "eventTaps": {"permitted": Bool}
//   "preferences": {"<domain>": {"<key>": value, ...}, ...}
// Each configures the simulated service of `services` (made by makeServices); a section for a
// service that is not simulated is refused. Throws vidoduro::DecodingError naming the bad value.
void applyServiceSections(const vidoduro::json::Decoder& root, Services& services);

// The services of a whole description: the desktop model with every service, then the sections.
Services makeServicesFromJson(std::string_view text, std::shared_ptr<vidoduro::dispatch::Clock> clock,
                              std::shared_ptr<vidoduro::dispatch::Scheduler> mainLoop, std::shared_ptr<LogSink> log,
                              Pid selfPid = 99999);

}  // namespace platform::simulation
