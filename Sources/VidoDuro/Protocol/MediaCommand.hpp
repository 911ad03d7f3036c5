#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// A playback command to a media player. Exchanged by its raw text (the case name).
enum class MediaCommand { previous, playPause, next };

template <>
struct CaseNames<MediaCommand> {
  static constexpr std::string_view typeName = "MediaCommand";
  static constexpr std::array<std::string_view, 3> names{"previous", "playPause", "next"};
};

}  // namespace vidoduro
