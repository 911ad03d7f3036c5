#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "VidoDuro/Protocol/MediaPlaybackState.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {

// What a media player is playing, as the helper reports it.
struct MediaNowPlaying {
  // The most characters (grapheme clusters) a cleaned text keeps.
  static constexpr std::size_t maxFieldLength = 200;

  MediaPlaybackState state = MediaPlaybackState::unknown;
  std::string title;   // the current track's name
  std::string artist;  // the current track's artist

  // The unknown state with empty texts: a player that does not answer or may not be automated.
  MediaNowPlaying() = default;
  // Stores the texts cleaned (`clean`).
  MediaNowPlaying(MediaPlaybackState state, std::string_view title, std::string_view artist);

  static MediaNowPlaying unknown() { return {}; }

  // Control and format characters and line breaks become spaces, runs of spaces collapse to
  // one, leading and trailing spaces go, and the first 200 grapheme clusters are kept.
  static std::string clean(std::string_view text);

  // A one-line display text: nothing unless playing or paused with a title; the title alone
  // without an artist; else title, " — ", artist.
  std::optional<std::string> line() const;

  bool operator==(const MediaNowPlaying&) const = default;

  // All three keys are required; the texts are taken as they are, without cleaning.
  static MediaNowPlaying decode(const json::Decoder& in);
  json::Value encode() const;
};

}  // namespace vidoduro
