#include "Quaymate/Setup/HelperSetupWindow.hpp"

#include <exception>
#include <stdexcept>
#include <system_error>

#include "VidoDuro/Protocol/HelperProtocol.hpp"

namespace quaymate::HelperSetupWindow {
namespace fs = std::filesystem;

namespace {

// The one button of a report alert; the platform shows it untranslated in both languages.
constexpr std::string_view reportButton = "OK";

}  // namespace

std::array<std::string, 4> ownDataItems(std::string_view domain) {
  const std::string name(domain);
  return {"Caches/" + name, "HTTPStorages/" + name, "HTTPStorages/" + name + ".binarycookies",
          "Saved Application State/" + name + ".savedState"};
}

void run(const SetupServices& services, const HelperText& text,
         const std::optional<InstallUpdates>& updates, const std::function<void()>& terminate) {
  services.system.restoreSystemDock();
  if (services.service.state() != HelperAgentState::enabled) {
    try {
      services.service.registerAgent();
    } catch (const std::exception&) {
      // The state read below tells the user.
    }
  }
  const HelperWindowModel model(services.service.state(), text, updates.has_value());
  platform::Alert alert;
  alert.messageText = text.title;
  alert.informativeText = text.purpose + "\n\n" + model.status;
  for (HelperWindowModel::Action action : model.actions) {
    alert.buttons.push_back({HelperWindowModel::title(action, text), false});
  }
  const std::optional<std::size_t> answer = services.alerts.runModal(alert);
  bool keepRunning = false;
  if (answer && *answer < model.actions.size()) {
    keepRunning = perform(model.actions[*answer], services, text, updates, terminate);
  }
  if (!keepRunning && terminate) terminate();
}

bool perform(HelperWindowModel::Action action, const SetupServices& services,
             const HelperText& text, const std::optional<InstallUpdates>& updates,
             const std::function<void()>& terminate) {
  switch (action) {
    case HelperWindowModel::Action::done:
      return false;
    case HelperWindowModel::Action::remove: {
      if (!confirmRemoval(text, services.alerts)) return false;
      const SetupEnvironment& system = services.system;
      auto trash = [&system](const fs::path& item) {
        if (!system.moveToTrash) throw std::runtime_error("no Trash");
        system.moveToTrash(item);
      };
      auto forget = [&] {
        forgetOwnData(vidoduro::HelperProtocol::helperBundleIdentifier, system.removeDefaultsDomain,
                      services.library);
      };
      auto report = [&services](const std::string& message) {
        platform::Alert alert;
        alert.style = platform::Alert::Style::warning;
        alert.messageText = message;
        alert.buttons.push_back({std::string(reportButton), false});
        services.alerts.runModal(alert);
      };
      remove(services, text, trash, forget, services.bundle, report);
      return false;
    }
    case HelperWindowModel::Action::checkForUpdates:
      if (!updates || !*updates) return false;
      // The outcome text is not read: whatever it says, the check is over.
      return (*updates)([terminate](const std::string&) {
        if (terminate) terminate();
      });
    case HelperWindowModel::Action::loginItems:
      services.service.openLoginItemsSettings();
      return false;
  }
  return false;
}

bool confirmRemoval(const HelperText& text, platform::AlertPresenter& alerts) {
  platform::Alert alert;
  alert.style = platform::Alert::Style::warning;
  alert.messageText = text.confirmTitle;
  alert.informativeText = text.confirmText;
  alert.buttons.push_back({text.cancel, false});
  alert.buttons.push_back({text.confirmRemove, true});
  const std::optional<std::size_t> answer = alerts.runModal(alert);
  return answer && *answer == 1;
}

void remove(const SetupServices& services, const HelperText& text,
            const std::function<void(const fs::path&)>& trash, const std::function<void()>& forget,
            const fs::path& bundle, const std::function<void(const std::string&)>& report) {
  // The login item goes first: unregistering stops a running agent, which shows the macOS
  // Dock again on its way out.
  if (services.service.state() != HelperAgentState::notRegistered) {
    try {
      services.service.unregisterAgent();
    } catch (const std::exception&) {
      // The helper stays, but the macOS Dock is shown again all the same, as the user was
      // told it would be; the saved values it needs stay in the defaults.
      services.system.restoreSystemDock();
      report(text.removeFailed);
      return;
    }
  }
  services.system.restoreSystemDock();
  // While the macOS Dock is still hidden by this helper, its defaults hold the only copy of
  // the user's own Dock values: they and the bundle that can restore them stay. Without a way
  // to tell, the same caution applies.
  const bool stillHidden =
      !services.system.systemDockHiddenByHelper || services.system.systemDockHiddenByHelper();
  if (stillHidden) {
    report(text.removeFailed);
    return;
  }
  if (forget) forget();
  try {
    trash(bundle);
  } catch (const std::exception&) {
    report(text.removeFailed);
  }
}

void forgetOwnData(std::string_view domain,
                   const std::function<void(std::string_view)>& removeDefaultsDomain,
                   const fs::path& library) {
  if (removeDefaultsDomain) {
    try {
      removeDefaultsDomain(domain);
    } catch (const std::exception&) {
      // Left behind, the domain is harmless; the rest of the removal goes on.
    }
  }
  if (library.empty()) return;
  for (const std::string& item : ownDataItems(domain)) {
    std::error_code error;
    // Links are removed, never followed.
    fs::remove_all(library / item, error);
  }
}

}  // namespace quaymate::HelperSetupWindow
