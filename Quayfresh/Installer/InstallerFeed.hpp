#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Quayfresh/Transport/URLParts.hpp"

namespace quayfresh {

// Judges the software-update framework's feed URL.
namespace InstallerFeed {

inline constexpr std::size_t maxFeedBytes = 300;

// The feed when it is at most 300 bytes, parses to exactly the same text, has no user,
// password, query or fragment, its path passes the path rule, and it is either https on a host
// that passes the host rule with no port, or loopback http. Otherwise nothing.
std::optional<URLParts> accepted(const std::optional<std::string>& feed);

// http on 127.0.0.1 with an explicit port from 1024 to 65535.
bool isLoopback(const URLParts& url);

}  // namespace InstallerFeed
}  // namespace quayfresh
