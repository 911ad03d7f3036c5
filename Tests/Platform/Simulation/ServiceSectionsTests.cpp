/*
 * Checks the parts of a JSON description that configure simulated services: media players, screen
 * capture, event taps and preferences. Each test builds a full set of services from text through
 * make(), then either asks the services for the configured behaviour or expects a DecodingError
 * that names the bad value.
 */
#include <gtest/gtest.h>

#include "Platform/EventTap/SimulatedEventTaps.hpp"
#include "Platform/Simulation/ServiceSections.hpp"
#include "VidoDuro/Support/DecodingError.hpp"
#include "VidoDuro/Support/Dispatch/ManualScheduler.hpp"

namespace {

using platform::SimulatedAppleEvents;
using vidoduro::fourCharCode;

platform::Services make(std::string_view text) {
  auto clock = std::make_shared<vidoduro::dispatch::ManualClock>();
  // The scheduler and the services get the same manual clock, so both follow one time that moves
  // only by hand.
  return platform::simulation::makeServicesFromJson(text, clock, std::make_shared<vidoduro::dispatch::ManualScheduler>(clock),
                                                    std::make_shared<platform::MemoryLogSink>());
}

TEST(ServiceSections, ConfigureTheSimulatedServices) {
  auto services = make(R"({
    "apps": [{"pid": 700, "name": "Music", "bundleIdentifier": "com.apple.Music"}],
    "mediaPlayers": [{"pid": 700, "player": "music", "permission": "notDetermined", "promptAnswer": "denied",
                      "state": "kPSP", "track": "So What", "artist": "Miles Davis"}],
    "screenCapture": {"permitted": false},
    "eventTaps": {"permitted": false},
    "preferences": {"com.apple.dock": {"autohide": true, "autohide-delay": 1000, "persistent-apps": [{"a": 1}]}}
  })");
  // A cast to a reference throws std::bad_cast on a wrong type, so there is no null to check
  // before use.
  auto& events = dynamic_cast<SimulatedAppleEvents&>(*services.appleEvents);
  const auto player = events.player(700).value();
  // The description gives no event class; it follows from "player": "music".
  EXPECT_EQ(player.eventClass, fourCharCode("hook"));
  EXPECT_EQ(player.permission, SimulatedAppleEvents::Permission::notDetermined);
  EXPECT_EQ(player.promptAnswer, SimulatedAppleEvents::Permission::denied);
  EXPECT_EQ(player.stateCode, fourCharCode("kPSP"));
  EXPECT_EQ(player.trackName, "So What");

  EXPECT_FALSE(services.screenCapture->shareableWindows());
  // All mask bits are set, so the refusal does not hinge on which events are asked for.
  EXPECT_FALSE(services.eventTaps->createTap(~0ull, [](std::uint32_t, platform::TapEvent&, void*) { return true; }, nullptr));
  auto dock = services.preferences->domain("com.apple.dock");
  EXPECT_EQ(dock->copy("autohide"), vidoduro::json::Value(true));
  // The text holds the integer 1000, which asDouble() converts.
  EXPECT_EQ(dock->copy("autohide-delay")->asDouble(), 1000.0);
  EXPECT_TRUE(dock->copy("persistent-apps")->isArray());
}

TEST(ServiceSections, RefuseBadValuesWithTheirPath) {
  struct Case {
    const char* text;
    const char* path;
  };
  // "kPS" is refused because it has three characters where a code needs four. The odd-looking
  // "preferences.../x" is the prefix "preferences." followed by the key "../x".
  const Case cases[] = {
      {R"({"mediaPlayers": [{"pid": 1, "player": "radio"}]})", "mediaPlayers[0].player"},
      {R"({"mediaPlayers": [{"pid": 1, "player": "music", "state": "kPS"}]})", "mediaPlayers[0].state"},
      {R"({"mediaPlayers": [{"pid": 1, "player": "music", "permission": "maybe"}]})", "mediaPlayers[0].permission"},
      {R"({"preferences": {"../x": {}}})", "preferences.../x"},
      {R"({"preferences": {"d": 3}})", "preferences.d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      make(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const vidoduro::DecodingError& error) {
      EXPECT_EQ(error.path(), c.path);
    }
  }
}

}  // namespace
