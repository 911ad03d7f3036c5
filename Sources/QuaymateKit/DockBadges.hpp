#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Services.hpp"

namespace quaymatekit {

// The bundle identifier of the Dock's process.
inline constexpr std::string_view dockBundleIdentifier = "com.apple.dock";

// The first running application with that identifier; nullptr when the Dock does not run.
std::shared_ptr<platform::RunningApplication> dockProcess(const platform::Services& sys);

namespace DockBadges {

// The badge labels of the Dock's application items by bundle path (standardized and with links
// resolved); nothing when the Dock's tree cannot be read, empty when no item has a badge. Sets no
// timeout of its own: the caller bounds every call with the system-wide messaging timeout.
std::optional<std::map<std::string, std::string>> read(const platform::Services& sys);

}  // namespace DockBadges

}  // namespace quaymatekit
