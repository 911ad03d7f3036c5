#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "VidoDuro/Protocol/FourCharCode.hpp"
#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// A media player's state. Exchanged by its raw text (the case name).
enum class MediaPlaybackState { playing, paused, stopped, unknown };

template <>
struct CaseNames<MediaPlaybackState> {
  static constexpr std::string_view typeName = "MediaPlaybackState";
  static constexpr std::array<std::string_view, 4> names{"playing", "paused", "stopped", "unknown"};
};

// The state a player reports in its player-state property as a four-character code; any code
// other than "kPSP", "kPSp" and "kPSS" is unknown.
constexpr MediaPlaybackState playbackState(std::uint32_t enumCode) {
  if (enumCode == fourCharCode("kPSP")) return MediaPlaybackState::playing;
  if (enumCode == fourCharCode("kPSp")) return MediaPlaybackState::paused;
  if (enumCode == fourCharCode("kPSS")) return MediaPlaybackState::stopped;
  return MediaPlaybackState::unknown;
}

}  // namespace vidoduro
