// quaymate-client: talks to the helper agent from a terminal.
//
//   quaymate-client hello [--version N]     the handshake answer as JSON
//   quaymate-client perform REQUEST_JSON    one request; prints the reply's JSON
//   quaymate-client perform                 one request per line of standard input, one reply per line
//   quaymate-client watch PID...            watches the apps' windows; prints each event until interrupted
//                                           (a refused watch is told on standard error)
//
// The exit status is 1 when the helper cannot be reached or closes the connection.
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "Platform/IPC/HelperSocket.hpp"
#include "VidoDuro/Protocol/HelperProtocol.hpp"

using vidoduro::HelperClientConnection;
namespace HelperProtocol = vidoduro::HelperProtocol;

namespace {

int fail(const std::string& message) {
  std::cerr << "quaymate-client: " << message << "\n";
  return 1;
}

// One request; false when the connection ended before its reply.
bool performOne(HelperClientConnection& connection, const std::string& request) {
  const auto reply = connection.performData(request);
  if (!reply) return false;
  std::cout << *reply << "\n" << std::flush;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Talks to the Quaymate helper agent"};
  app.require_subcommand(1);
  std::string socket = platform::ipc::socketPath();
  app.add_option("--socket", socket, "the helper's socket")->capture_default_str();

  auto* hello = app.add_subcommand("hello", "prints the handshake answer");
  std::int64_t version = HelperProtocol::version;
  hello->add_option("--version", version, "the client protocol version to announce")->capture_default_str();

  auto* perform = app.add_subcommand("perform", "sends requests and prints their replies");
  std::string request;
  perform->add_option("request", request, "the JSON of one request; without it, one per line of standard input");

  auto* watch = app.add_subcommand("watch", "watches apps' windows and prints each event");
  std::vector<std::int32_t> pids;
  watch->add_option("pids", pids, "process ids")->required();

  CLI11_PARSE(app, argc, argv);

  std::shared_ptr<HelperClientConnection> connection;
  try {
    connection = platform::ipc::connectToHelper(socket);
    if (*hello) {
      std::cout << connection->hello(version).encode() << "\n";
      return 0;
    }
    const auto handshake = connection->hello(HelperProtocol::version);
    if (*perform) {
      if (!perform->get_option("request")->empty()) return performOne(*connection, request) ? 0 : fail("the helper closed the connection");
      std::string line;
      while (std::getline(std::cin, line)) {
        if (line.empty()) continue;
        if (!performOne(*connection, line)) return fail("the helper closed the connection");
      }
      return 0;
    }
    // watch
    std::mutex mutex;
    std::condition_variable ended;
    bool over = false;
    connection->setEventHandler([](const vidoduro::HelperEvent& event) {
      std::cout << HelperProtocol::encode(event) << "\n" << std::flush;
    });
    connection->setInvalidationHandler([&] {
      std::lock_guard lock(mutex);
      over = true;
      ended.notify_all();
    });
    // Standard output carries the events alone; a watch the helper refuses is told on standard error.
    const std::string done = HelperProtocol::encode(vidoduro::HelperReply::done());
    for (const auto pid : pids) {
      const auto reply = connection->performData(HelperProtocol::encode(vidoduro::HelperRequest::watchWindows(pid)));
      if (!reply) return fail("the helper closed the connection");
      if (*reply != done) std::cerr << "quaymate-client: watching " << pid << ": " << *reply << "\n";
    }
    std::unique_lock lock(mutex);
    ended.wait(lock, [&] { return over; });
    return fail("the helper closed the connection");
  } catch (const vidoduro::HelperConnectionError& error) {
    return fail(error.what());
  }
}
