#pragma once

#include <array>
#include <string_view>

#include "Platform/LaunchAgent/LaunchAgentServices.hpp"
#include "VidoDuro/Support/CaseNames.hpp"

namespace quaymate {

// The state of the helper's launch agent. The raw values are the platform's status values of
// an app service.
enum class HelperAgentState : int {
  notRegistered = 0,  // also every status value above 3
  enabled = 1,
  requiresApproval = 2,
  notFound = 3,  // the system cannot find the agent's property list
};

// The state for a platform status value; unknown values count as not registered.
HelperAgentState helperAgentState(int rawValue);

// The helper's login item. `registerAgent` and `unregisterAgent` throw on failure.
class HelperAgentService {
 public:
  virtual ~HelperAgentService() = default;
  virtual HelperAgentState state() const = 0;
  virtual void registerAgent() = 0;
  virtual void unregisterAgent() = 0;
  // Shows the user where login items are allowed.
  virtual void openLoginItemsSettings() = 0;
};

// The helper's launch agent "com.Orvell.Pelmora.Helper.plist" on the platform's app services.
class LaunchAgentService final : public HelperAgentService {
 public:
  static constexpr std::string_view plistName = "com.Orvell.Pelmora.Helper.plist";

  // `services` must outlive this object.
  explicit LaunchAgentService(platform::LaunchAgentServices& services) : services_(services) {}

  HelperAgentState state() const override { return helperAgentState(services_.status(plistName)); }
  void registerAgent() override { services_.registerAgent(plistName); }
  void unregisterAgent() override { services_.unregisterAgent(plistName); }
  void openLoginItemsSettings() override { services_.openLoginItemsSettings(); }

 private:
  platform::LaunchAgentServices& services_;
};

}  // namespace quaymate

template <>
struct vidoduro::CaseNames<quaymate::HelperAgentState> {
  static constexpr std::string_view typeName = "HelperAgentState";
  static constexpr std::array<std::string_view, 4> names{"notRegistered", "enabled",
                                                         "requiresApproval", "notFound"};
};
