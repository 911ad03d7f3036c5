#pragma once

#include <cstdint>

#include "VidoDuro/Content/URL.hpp"

namespace vidoduro {

// The identity of the settings file whose bytes were read: the file after following its symbolic
// links, with the device and inode numbers its open descriptor reported. Carried from a read to
// the write that replaces the file, so the write can tell whether the file is still the same one.
struct SettingsTargetBinding {
  URL resolvedURL;
  std::uint64_t device = 0;  // a signed device number is widened with its sign
  std::uint64_t inode = 0;

  bool operator==(const SettingsTargetBinding&) const = default;
};

}  // namespace vidoduro
