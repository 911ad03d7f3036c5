/*
 * Maps players and commands to the identifiers and Apple-event codes used for them; the lookup
 * from identifier to player reuses the forward mapping, so both directions agree.
 */
#include "VidoDuro/Protocol/MediaPlayer.hpp"

#include "VidoDuro/Protocol/FourCharCode.hpp"

namespace vidoduro {

std::string_view bundleIdentifier(MediaPlayer player) {
  return player == MediaPlayer::spotify ? "com.spotify.client" : "com.apple.Music";
}

std::string_view accessGroup(MediaPlayer player) {
  return player == MediaPlayer::spotify ? "com.spotify.playback" : "com.apple.Music.playback";
}

std::optional<MediaPlayer> mediaPlayer(std::optional<std::string_view> identifier) {
  if (!identifier) return std::nullopt;
  for (const MediaPlayer player : allCases<MediaPlayer>()) {
    if (bundleIdentifier(player) == *identifier) return player;
  }
  return std::nullopt;
}

MediaEventCode event(MediaPlayer player, MediaCommand command) {
  const bool music = player == MediaPlayer::music;
  std::string_view id = "PlPs";
  switch (command) {
    case MediaCommand::previous: id = music ? "Back" : "Prev"; break;
    case MediaCommand::playPause: id = "PlPs"; break;
    case MediaCommand::next: id = "Next"; break;
  }
  // Both the class and the name for going back differ by player: previous gives "hook" and "Back"
  // for music, but "spfy" and "Prev" for spotify.
  return MediaEventCode{fourCharCode(music ? "hook" : "spfy"), fourCharCode(id)};
}

}  // namespace vidoduro
