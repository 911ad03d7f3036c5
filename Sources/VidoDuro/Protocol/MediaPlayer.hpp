#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "VidoDuro/Protocol/MediaCommand.hpp"
#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// A music player the dock controls through the helper. Exchanged by its raw text.
enum class MediaPlayer { spotify, music };

template <>
struct CaseNames<MediaPlayer> {
  static constexpr std::string_view typeName = "MediaPlayer";
  static constexpr std::array<std::string_view, 2> names{"spotify", "music"};
};

// The Apple-event class and identifier that carry one command to one player.
struct MediaEventCode {
  std::uint32_t eventClass = 0;
  std::uint32_t eventID = 0;
  bool operator==(const MediaEventCode&) const = default;
};

// The player's bundle identifier; the helper compares a target app's identifier with it.
std::string_view bundleIdentifier(MediaPlayer player);
// The player's automation access group (offered to the app, unused by the helper).
std::string_view accessGroup(MediaPlayer player);
// The first player (spotify, then music) whose bundle identifier equals the text exactly,
// letter case included; nothing for an absent text or any other one.
std::optional<MediaPlayer> mediaPlayer(std::optional<std::string_view> bundleIdentifier);
// The event codes of `command` for `player`.
MediaEventCode event(MediaPlayer player, MediaCommand command);

}  // namespace vidoduro
