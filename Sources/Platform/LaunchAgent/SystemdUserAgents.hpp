#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "Platform/LaunchAgent/LaunchAgentServices.hpp"

namespace platform {

// Launch agents as systemd user units. An agent's property list in the bundle gives the
// program ("BundleProgram", relative to the bundle) and its arguments ("ProgramArguments",
// the first being the program's own name); registering writes "<name>.service" (the property
// list's name without ".plist") into "<configHome>/systemd/user/" and enables it with a link
// in "default.target.wants/" there, so the user's systemd starts it at login.
//
// Status: no property list in the bundle -> notFound; no unit file -> notRegistered; unit file
// and its link -> enabled; a unit file without its link (the user disabled or masked it) ->
// requiresApproval, which registering leaves to the user as the platform does.
class SystemdUserAgents final : public LaunchAgentServices {
 public:
  // Runs "systemctl --user" with the given arguments; answers whether it succeeded.
  using Systemctl = std::function<bool(const std::vector<std::string>& arguments)>;

  struct Options {
    std::filesystem::path bundle;      // the bundle that holds the property lists
    std::filesystem::path configHome;  // the user's configuration folder
    Systemctl systemctl;               // never called when empty
    std::ostream* out = nullptr;       // where openLoginItemsSettings prints; nothing when null
  };

  // The running user's folders ($XDG_CONFIG_HOME, else ~/.config), the real systemctl and
  // standard output, for `bundle`.
  static Options defaultOptions(std::filesystem::path bundle);

  explicit SystemdUserAgents(Options options) : options_(std::move(options)) {}

  int status(std::string_view plistName) override;
  void registerAgent(std::string_view plistName) override;
  void unregisterAgent(std::string_view plistName) override;
  void openLoginItemsSettings() override;

  // Where the unit of an agent goes; nothing for a name that is not "<unit name>.plist".
  std::optional<std::filesystem::path> unitFile(std::string_view plistName) const;
  std::optional<std::filesystem::path> wantsLink(std::string_view plistName) const;
  std::filesystem::path unitsFolder() const { return options_.configHome / "systemd" / "user"; }

  // The unit text for an agent, as registering writes it. Throws LaunchAgentError when the
  // property list is missing or names no usable program.
  std::string unitText(std::string_view plistName) const;

 private:
  bool runSystemctl(const std::vector<std::string>& arguments) const;

  Options options_;
};

}  // namespace platform
