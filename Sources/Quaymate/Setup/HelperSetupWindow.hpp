#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Alert/Alert.hpp"
#include "Quaymate/Setup/HelperAgentService.hpp"
#include "Quaymate/Setup/HelperText.hpp"
#include "Quaymate/Setup/HelperUpdates.hpp"
#include "Quaymate/Setup/HelperWindowModel.hpp"
#include "Quaymate/Setup/SetupEnvironment.hpp"

namespace quaymate {

// Everything the setup alert acts on. References must outlive the calls that take them.
struct SetupServices {
  HelperAgentService& service;
  const SetupEnvironment& system;
  platform::AlertPresenter& alerts;
  // The helper's bundle, moved to the Trash on removal.
  std::filesystem::path bundle;
  // The user's Library folder, under which the helper's own data lies.
  std::filesystem::path library;
};

// The setup alert, the chosen action and the removal of the helper. Runs on one thread; the
// alerts are modal.
namespace HelperSetupWindow {

// The helper's own data items, relative to the Library folder, for a domain.
std::array<std::string, 4> ownDataItems(std::string_view domain);

// Restores the macOS Dock, registers the login item when it is not enabled (a failure shows
// in the state), shows the alert and performs the chosen action. Calls `terminate` when done,
// except after an update check was started: the update's completion then calls it.
void run(const SetupServices& services, const HelperText& text,
         const std::optional<InstallUpdates>& updates, const std::function<void()>& terminate);

// Carries out one action; answers whether the process must keep running for an update check
// (`terminate` is then called by the update's completion).
bool perform(HelperWindowModel::Action action, const SetupServices& services,
             const HelperText& text, const std::optional<InstallUpdates>& updates,
             const std::function<void()>& terminate);

// Asks whether to remove the helper: true only for the destructive second button.
bool confirmRemoval(const HelperText& text, platform::AlertPresenter& alerts);

// Removes the helper: unregisters the login item (a running agent stops and restores the Dock
// on its way out), restores the macOS Dock (also when unregistering failed), and only once the
// macOS Dock is no longer hidden by this helper forgets the helper's data and moves `bundle`
// to the Trash. Any failure is reported with the `removeFailed` text; a failure before the
// data is forgotten leaves data and bundle.
void remove(const SetupServices& services, const HelperText& text,
            const std::function<void(const std::filesystem::path&)>& trash,
            const std::function<void()>& forget, const std::filesystem::path& bundle,
            const std::function<void(const std::string&)>& report);

// Removes the defaults domain, then each own-data item under `library`, ignoring failures.
void forgetOwnData(std::string_view domain,
                   const std::function<void(std::string_view)>& removeDefaultsDomain,
                   const std::filesystem::path& library);

}  // namespace HelperSetupWindow
}  // namespace quaymate
