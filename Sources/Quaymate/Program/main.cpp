// The helper program: agent mode with "--agent", setup mode otherwise.
#include <ctime>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "Platform/Alert/Alert.hpp"
#include "Platform/Preferences/FilePreferences.hpp"
#include "Platform/LaunchAgent/SystemdUserAgents.hpp"
#include "Quaymate/HelperAgent.hpp"
#include "Quaymate/NativeHelperSystem.hpp"
#include "Quaymate/Setup/HelperAgentService.hpp"
#include "Quaymate/Setup/SetupMode.hpp"
#include "Quaymate/Setup/UserTrash.hpp"
#include "Quaymate/TerminationSignal.hpp"
#include "VidoDuro/Support/Dispatch/RunLoop.hpp"

namespace {

int runSetup() {
  auto services = quaymate::HelperAgent::makeDefaultServices();
  if (!services) return 1;
  auto system = quaymate::NativeHelperSystem::shared(*services);
  const auto options = quaymate::SetupOptions::standard();
  platform::SystemdUserAgents agents(platform::SystemdUserAgents::defaultOptions(options.bundle.url()));
  quaymate::LaunchAgentService service(agents);
  platform::TerminalAlertPresenter alerts(std::cin, std::cout);

  quaymate::SetupEnvironment environment;
  // The bridge's restore switches the pointer guard off first.
  environment.restoreSystemDockIfHiddenByHelper = [system] { system->restoreSystemDockIfHiddenByHelper(); };
  environment.systemDockHiddenByHelper = [system] { return system->systemDock().hiddenByHelper; };
  environment.removeDefaultsDomain = [](std::string_view domain) {
    if (auto root = platform::FilePreferences::defaultRoot()) {
      std::filesystem::remove(std::filesystem::path(*root) / (std::string(domain) + ".json"));
    }
  };
  environment.moveToTrash = [](const std::filesystem::path& item) {
    const auto root = quaymate::UserTrash::defaultRoot();
    if (!root) throw std::runtime_error("the user has no Trash folder");
    quaymate::UserTrash::move(item, *root, static_cast<double>(std::time(nullptr)));
  };
  // Setup mode runs on the main queue like the agent: the bridge's restore hops to the main
  // queue to switch the pointer guard off, which only works while the main loop runs.
  const auto& mainLoop = vidoduro::dispatch::RunLoop::main();
  int status = 1;
  mainLoop->post([&] {
    status = quaymate::runSetupMode(environment, service, alerts, options);
    mainLoop->stop();
  });
  mainLoop->run();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Setup mode keeps the default termination signal: nothing there reads it through a signal
  // source, and a blocked signal would make the process unkillable by it.
  if (!quaymate::HelperAgent::isAgentMode(argc, argv)) return runSetup();
  // Before any thread exists, so that every later thread inherits the blocked signal.
  quaymate::blockTerminationSignal();
  return quaymate::HelperAgent::run();
}
