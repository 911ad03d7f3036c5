/*
 * Builds a set of simulated services from one JSON text, then tunes them from the optional
 * sections of that same text. The text first yields the desktop model and the services over it;
 * the root decoder then goes to applyServiceSections, which downcasts the service a section
 * belongs to and writes the settings into it. An absent section leaves its service as makeServices
 * built it. Sections are applied in turn, so when one throws, the changes of those before it
 * remain.
 */
#include "Platform/Simulation/ServiceSections.hpp"

#include "Platform/EventTap/SimulatedEventTaps.hpp"
#include "Platform/ScreenCapture/SimulatedScreenCapture.hpp"
#include "Platform/Preferences/MemoryPreferences.hpp"
#include "Platform/Preferences/PreferenceValues.hpp"
#include "Platform/Simulation/SimulatedServices.hpp"
#include "VidoDuro/Protocol/FourCharCode.hpp"
#include "VidoDuro/Protocol/MediaPlayer.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

// Stands ahead of the decoding below because an explicit specialisation must be declared before
// the first use that would instantiate the primary template.
template <>
struct vidoduro::CaseNames<platform::SimulatedAppleEvents::Permission> {
  static constexpr std::string_view typeName = "Permission";
  static constexpr std::array<std::string_view, 4> names{"granted", "denied", "notDetermined", "timesOut"};
};

namespace platform::simulation {

using vidoduro::json::Decoder;

namespace {

// The pointer form of dynamic_cast gives null both for an empty service and for another
// implementation, so either is reported against the section. The reference stays owned by the
// shared pointer in Services.
template <class T, class P>
T& simulated(const std::shared_ptr<P>& service, const Decoder& section) {
  auto* sim = dynamic_cast<T*>(service.get());
  if (!sim) section.dataCorrupted("this service is not simulated");
  return *sim;
}

std::uint32_t fourCharCodeAt(const Decoder& in, std::string_view key, std::string_view fallback) {
  const std::string text = in.optional<std::string>(key).value_or(std::string(fallback));
  // The length is in bytes: "kPSS" passes, while three ASCII letters and a two-byte UTF-8 letter
  // make five and are refused. An empty text that is present is refused too, as the fallback only
  // replaces a missing value.
  if (text.size() != 4) in.nested(key).dataCorrupted("a four-character code needs exactly four bytes");
  return vidoduro::fourCharCode(text);
}

}  // namespace

void applyServiceSections(const Decoder& root, Services& services) {
  using Permission = SimulatedAppleEvents::Permission;
  if (auto players = root.nestedIfPresent("mediaPlayers")) {
    auto& events = simulated<SimulatedAppleEvents>(services.appleEvents, *players);
    players->forEachElement([&](const Decoder& element) {
      const Decoder p = element;
      const auto which = p.required<vidoduro::MediaPlayer>("player");
      SimulatedAppleEvents::Player player;
      // The event class comes from the player's playPause event, so a description names the player
      // and never spells out the code.
      player.eventClass = vidoduro::event(which, vidoduro::MediaCommand::playPause).eventClass;
      player.permission = p.optional<Permission>("permission").value_or(Permission::granted);
      player.promptAnswer = p.optional<Permission>("promptAnswer").value_or(Permission::granted);
      player.running = p.optional<bool>("running").value_or(true);
      player.responds = p.optional<bool>("responds").value_or(true);
      player.stateCode = fourCharCodeAt(p, "state", "kPSS");
      player.trackName = p.optional<std::string>("track");
      player.artist = p.optional<std::string>("artist");
      // The pid is decoded last but still before setPlayer runs, so a faulty element throws
      // without registering a half-read player.
      events.setPlayer(p.required<Pid>("pid"), std::move(player));
    });
  }
  if (auto capture = root.nestedIfPresent("screenCapture")) {
    // A section that is present but lacks "permitted" sets true; it does not keep the earlier
    // setting.
    simulated<SimulatedScreenCapture>(services.screenCapture, *capture)
        .setPermitted(capture->optional<bool>("permitted").value_or(true));
  }
  if (auto taps = root.nestedIfPresent("eventTaps")) {
    simulated<SimulatedEventTaps>(services.eventTaps, *taps).setPermitted(taps->optional<bool>("permitted").value_or(true));
  }
  if (auto domains = root.nestedIfPresent("preferences")) {
    auto& preferences = simulated<MemoryPreferences>(services.preferences, *domains);
    domains->forEachMember([&](std::string_view name, const Decoder& values) {
      auto domain = preferences.memoryDomain(name);
      if (!domain) values.dataCorrupted("not a preference domain name");
      if (values.kind() != Decoder::Kind::object) values.typeMismatch("an object");
      values.forEachMember([&](std::string_view key, const Decoder& value) { domain->store(key, jsonValue(value)); });
    });
  }
}

Services makeServicesFromJson(std::string_view text, std::shared_ptr<vidoduro::dispatch::Clock> clock,
                              std::shared_ptr<vidoduro::dispatch::Scheduler> mainLoop, std::shared_ptr<LogSink> log,
                              Pid selfPid) {
  // The model takes the clock here, and makeServices reads it back from the model.
  auto model = DesktopModel::fromJson(text, std::move(clock));
  Services services = makeServices(model, std::move(mainLoop), std::move(log), selfPid);
  // The text is parsed again because fromJson hands back only the model, not the decoder that the
  // sections need.
  const auto document = vidoduro::json::Document::parse(text);
  const Decoder root = document.root();
  applyServiceSections(root, services);
  return services;
}

}  // namespace platform::simulation
