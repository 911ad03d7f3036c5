#pragma once

#include <string>
#include <string_view>

#include "VidoDuro/Support/Error.hpp"

namespace platform {

// The status values of an app service, as the platform answers them. Callers must expect
// other values too.
namespace AppServiceStatus {
inline constexpr int notRegistered = 0;
inline constexpr int enabled = 1;
inline constexpr int requiresApproval = 2;
inline constexpr int notFound = 3;
}  // namespace AppServiceStatus

// A failed registration or unregistration; what() says why in English.
struct LaunchAgentError : vidoduro::Error {
  using vidoduro::Error::Error;
};

// The login items of the running bundle: launch agents named by the file name of their
// property list inside the bundle ("<bundle>/Contents/Library/LaunchAgents/<plistName>").
class LaunchAgentServices {
 public:
  virtual ~LaunchAgentServices() = default;
  // One of the AppServiceStatus values.
  virtual int status(std::string_view plistName) = 0;
  // Registers the agent to start at login. Throws LaunchAgentError.
  virtual void registerAgent(std::string_view plistName) = 0;
  // Stops a running agent (it receives SIGTERM and the call waits for it to end) and removes
  // the registration. Throws LaunchAgentError.
  virtual void unregisterAgent(std::string_view plistName) = 0;
  // Shows the user where login items are allowed.
  virtual void openLoginItemsSettings() = 0;
};

}  // namespace platform
