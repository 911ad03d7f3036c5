#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Platform/AppleEvents/AppleEvents.hpp"
#include "VidoDuro/Protocol/MediaCommand.hpp"
#include "VidoDuro/Protocol/MediaNowPlaying.hpp"
#include "VidoDuro/Protocol/MediaPlayer.hpp"
#include "VidoDuro/Support/CaseNames.hpp"

// What a music player plays, and its transport commands, through Apple events to its process.
// Reading never asks the user for the automation permission; a command may. No state; each call
// blocks for up to `timeout` per event (a read sends up to three).
namespace quaymatekit::MediaAppleEvents {

inline constexpr double defaultTimeout = 3;

enum class Failure { notPermitted, noAnswer };

vidoduro::MediaNowPlaying readNowPlaying(platform::AppleEvents& events, platform::Pid pid, double timeout);

// Nothing when the player answered the command.
std::optional<Failure> perform(platform::AppleEvents& events, vidoduro::MediaCommand command,
                               vidoduro::MediaPlayer player, platform::Pid pid, double timeout);

// An object specifier for a property (four-character code text) of a container.
platform::AEDescriptor property(std::string_view code, const platform::AEDescriptor& container);

}  // namespace quaymatekit::MediaAppleEvents

template <>
struct vidoduro::CaseNames<quaymatekit::MediaAppleEvents::Failure> {
  static constexpr std::string_view typeName = "Failure";
  static constexpr std::array<std::string_view, 2> names{"notPermitted", "noAnswer"};
};
