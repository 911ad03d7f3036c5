/*
 * Runs the helper as an agent that serves clients over a Unix socket on a simulated desktop. run
 * builds the services, the shared system, the session and the listener, opens the socket, and then
 * stays in the main run loop. The idle end and the termination signal both restore the system Dock
 * and leave through exitNow; run itself returns 1 if the services or the socket cannot be set up.
 */
#include "Quaymate/HelperAgent.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "Platform/AppleEvents/AppleEvents.hpp"
#include "Platform/Bundle/Bundle.hpp"
#include "Platform/IPC/HelperSocket.hpp"
#include "Platform/IPC/UnixServer.hpp"
#include "Platform/Logging/LogSink.hpp"
#include "Platform/Preferences/FilePreferences.hpp"
#include "Platform/Simulation/DesktopModel.hpp"
#include "Platform/Simulation/SimulatedServices.hpp"
#include "Platform/Trash/TrashFolder.hpp"
#include "Quaymate/HelperListener.hpp"
#include "Quaymate/HelperSession.hpp"
#include "Quaymate/HelperTrust.hpp"
#include "Quaymate/NativeHelperSystem.hpp"
#include "Quaymate/RequestExecutor.hpp"
#include "Quaymate/TerminationSignal.hpp"
#include "Quaymate/WindowEventCoalescer.hpp"
#include "VidoDuro/Support/Dispatch/Clock.hpp"
#include "VidoDuro/Support/Dispatch/RunLoop.hpp"

namespace quaymate::HelperAgent {

namespace {

// Ends the process at once with status 0: other threads may be inside a request, and nothing of
// theirs needs to be waited for or torn down.
[[noreturn]] void exitNow(const std::string& socketPath) {
  ::unlink(socketPath.c_str());
  // _exit neither flushes stdio buffers nor runs destructors and exit handlers, so pending output
  // is written here first.
  std::fflush(nullptr);
  ::_exit(0);
}

}  // namespace

bool isAgentMode(int argc, const char* const* argv) {
  // Null entries are skipped because a string_view cannot be built from a null pointer.
  for (int i = 1; i < argc; ++i)
    if (argv[i] && std::string_view(argv[i]) == agentArgument) return true;
  return false;
}

std::string desktopPath() {
  // A variable that is set but empty counts as unset. Its path is returned without checking that
  // the file exists, unlike the shipped desktop below.
  if (const char* path = std::getenv(std::string(desktopVariable).c_str()); path && *path)
    return path;
  if (const auto resources = platform::Bundle::main().resourcesFolder()) {
    const auto shipped = *resources / desktopResource;
    // With an error code the file test does not throw; a path that cannot be examined just leads
    // to the empty result.
    std::error_code error;
    if (std::filesystem::is_regular_file(shipped, error)) return shipped.string();
  }
  return {};
}

std::optional<platform::Services> makeDefaultServices() {
  auto clock = std::make_shared<vidoduro::dispatch::UptimeClock>();
  std::shared_ptr<platform::simulation::DesktopModel> desktop;
  const std::string desktopFile = desktopPath();
  try {
    desktop = desktopFile.empty()
                  ? std::make_shared<platform::simulation::DesktopModel>(clock)
                  : platform::simulation::DesktopModel::fromFile(desktopFile, clock);
  } catch (const vidoduro::Error& error) {
    std::cerr << "quaymate: cannot load the desktop " << desktopFile << ": " << error.what()
              << "\n";
    return std::nullopt;
  }
  auto services = platform::simulation::makeServices(desktop, vidoduro::dispatch::RunLoop::main(),
                                                     platform::SystemLogSink::shared(),
                                                     static_cast<platform::Pid>(::getpid()));
  // The real parts of the default platform: preference domains as JSON files (the user's own
  // Dock values must survive the process) and the user's XDG Trash, which the stand-in Finder
  // empties when asked.
  if (auto root = platform::FilePreferences::defaultRoot()) {
    // Without a default root the preferences set up by makeServices stay in place.
    services.preferences = std::make_shared<platform::FilePreferences>(*root);
  }
  // setFinder belongs to the simulated events, so another implementation is left as it is.
  if (auto events =
          std::dynamic_pointer_cast<platform::SimulatedAppleEvents>(services.appleEvents)) {
    if (auto root = platform::TrashFolder::defaultRoot()) {
      events->setFinder(true, [trash = platform::TrashFolder(*root)] { return trash.empty(); });
    }
  }
  return services;
}

int run() {
  const auto& mainLoop = vidoduro::dispatch::RunLoop::main();
  auto services = makeDefaultServices();
  if (!services) return 1;
  // The one bridge of the process: the session, every connection and the termination step share it.
  auto system = NativeHelperSystem::shared(*services);
  const std::string socketPath = platform::ipc::socketPath();

  // The session calls the first callback before the second, so the Dock is restored before exitNow
  // ends the process.
  auto session = HelperSession::make(
      HelperSession::agentIdleDelay, [system] { system->restoreSystemDockIfHiddenByHelper(); },
      [socketPath] {
        std::cerr << "quaymate: no client for " << HelperSession::agentIdleDelay << " s, exiting\n";
        exitNow(socketPath);
      });
  const std::string requirement = HelperTrust::storeAppRequirement(teamID, appIdentifier);
  // The empty argument selects the listener's default peer check. Each accepted connection gets
  // its own executor and window events, all working on the one shared system.
  auto listener = HelperListener::make(session, requirement, {}, [system] {
    return std::make_shared<HelperExecutor>(system, HelperWindowEvents::make());
  });

  // Declared outside the try block so that the server outlives it and exists while the main loop
  // runs.
  std::unique_ptr<platform::ipc::UnixServer> server;
  try {
    platform::ipc::UnixServer::Options options{socketPath};
    options.log = [](const std::string& line) { std::cerr << "quaymate: " << line << "\n"; };
    server = platform::ipc::UnixServer::listen(std::move(options), listener->acceptor());
  } catch (const platform::ipc::ListenError& error) {
    std::cerr << "quaymate: " << error.what() << "\n";
    return 1;
  }
  std::cerr << "quaymate: serving at " << socketPath << "\n";
  // Starts the countdown before any client has come. Other countdowns start only after a
  // connection closes or a check ends, so an agent nobody contacts would otherwise never end.
  session->scheduleIdleEnd();

  // Kept in a variable so that the returned handle lives as long as the loop runs.
  const auto terminate =
      TerminationSignal::start(std::string(terminateQueueLabel), [system, socketPath] {
        system->restoreSystemDockOnTermination();
        std::cerr << "quaymate: terminated\n";
        exitNow(socketPath);
      });
  mainLoop->run();
  return 0;
}

}  // namespace quaymate::HelperAgent
