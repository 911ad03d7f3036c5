#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Services.hpp"

namespace quaymate::HelperAgent {

inline constexpr std::string_view agentArgument = "--agent";
// The team and app identifiers the client requirement is built from.
inline constexpr std::string_view teamID = "ZQ7TW3KX0B";
inline constexpr std::string_view appIdentifier = "com.Orvell.Pelmora";
// Environment variable naming the simulated desktop the agent serves on.
inline constexpr std::string_view desktopVariable = "QUAYMATE_DESKTOP";
// The label of the termination signal's queue.
inline constexpr std::string_view terminateQueueLabel = "Pelmora.Helper.terminate";

// Agent mode when any argument after the program name is exactly "--agent".
bool isAgentMode(int argc, const char* const* argv);

// The simulated desktop shipped with the helper, below its bundle's resources folder.
inline constexpr std::string_view desktopResource = "Desktops/standard.json";

// The simulated desktop's file: $QUAYMATE_DESKTOP, else the desktop shipped with the helper
// (found from the running executable, see desktopResource), else nothing (an empty desktop).
std::string desktopPath();

// The default platform both modes run on: the simulated desktop of desktopPath(), preference
// domains as JSON files in the user's config folder, the user's XDG Trash. Nothing (and a line on
// standard error) when the desktop cannot be loaded.
std::optional<platform::Services> makeDefaultServices();

// Runs agent mode on the calling (main) thread: listens on the helper's socket, serves clients and
// ends the process with status 0 when idle or on SIGTERM. SIGTERM must already be blocked (see
// blockTerminationSignal). Answers a non-zero status only when it cannot start.
int run();

}  // namespace quaymate::HelperAgent
