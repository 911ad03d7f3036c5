// One perform round trip through the helper's transport (frames over a Unix stream socket, the
// listener's per-message peer check, decode, executor, encode) against a raw Unix-socket
// ping-pong of the same bytes in the same run. The client looks for its reply for a short while
// before it sleeps, so the raw ping-pong is measured both ways: waiting as the client waits (the
// like-for-like baseline) and sleeping at once.
#include <benchmark/benchmark.h>

#include "BenchRatios.hpp"

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "Platform/IPC/UnixServer.hpp"
#include "Platform/Simulation/DesktopModel.hpp"
#include "Platform/Simulation/SimulatedServices.hpp"
#include "Quaymate/HelperEndpoint.hpp"
#include "Quaymate/HelperListener.hpp"
#include "Quaymate/HelperTrust.hpp"
#include "Quaymate/NativeHelperSystem.hpp"
#include "Platform/IPC/HelperSocket.hpp"
#include "VidoDuro/Protocol/HelperProtocol.hpp"
#include "VidoDuro/Support/Dispatch/Clock.hpp"
#include "VidoDuro/Support/Dispatch/RunLoop.hpp"

namespace {

namespace wire = vidoduro::HelperWire;
namespace HelperProtocol = vidoduro::HelperProtocol;

// A request the executor answers at once (no such app), so the transport is what is measured.
const std::string request = HelperProtocol::encode(vidoduro::HelperRequest::windows(4242));
const std::string reply = HelperProtocol::encode(vidoduro::HelperReply::failed(vidoduro::HelperFailure::targetRefused));

std::string tempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quaymate-bench-XXXXXX").string();
  return ::mkdtemp(pattern.data());
}

// `spin`: look for the bytes without sleeping for this long first, as the client connection does.
bool readExactly(int fd, char* buffer, std::size_t size, std::chrono::nanoseconds spin = {}) {
  const auto spinUntil = std::chrono::steady_clock::now() + spin;
  std::size_t done = 0;
  while (done < size) {
    const bool spinning = spin.count() > 0 && std::chrono::steady_clock::now() < spinUntil;
    const ssize_t n = ::recv(fd, buffer + done, size - done, spinning ? MSG_DONTWAIT : 0);
    if (n < 0 && spinning && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void rawPingPong(benchmark::State& state, std::chrono::nanoseconds clientSpin) {
  const std::string folder = tempFolder();
  const std::string path = folder + "/raw.sock";
  const std::string requestBytes = wire::encodeFrame({wire::FrameKind::perform, 1, request});
  const std::string replyBytes = wire::encodeFrame({wire::FrameKind::performReply, 1, reply});
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  ::listen(listener, 4);
  std::thread server([&] {
    const int fd = ::accept(listener, nullptr, nullptr);
    std::string buffer(requestBytes.size(), '\0');
    while (readExactly(fd, buffer.data(), buffer.size())) platform::ipc::writeAll(fd, replyBytes);
    ::close(fd);
  });
  const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  std::string buffer(replyBytes.size(), '\0');
  for (auto _ : state) {
    platform::ipc::writeAll(client, requestBytes);
    readExactly(client, buffer.data(), buffer.size(), clientSpin);
    benchmark::DoNotOptimize(buffer.data());
  }
  ::shutdown(client, SHUT_RDWR);
  ::close(client);
  server.join();
  ::close(listener);
  std::filesystem::remove_all(folder);
}
void BM_RawPingPong(benchmark::State& state) { rawPingPong(state, platform::ipc::SocketTransport::callerSpin); }
BENCHMARK(BM_RawPingPong)->UseRealTime();

void BM_RawPingPongSleeping(benchmark::State& state) { rawPingPong(state, {}); }
BENCHMARK(BM_RawPingPongSleeping)->UseRealTime();

// The transport alone: the client connection and the server's framing, answering from the
// connection's thread with the reply bytes and no listener, executor or peer check.
void BM_TransportEcho(benchmark::State& state) {
  const std::string folder = tempFolder();
  auto server = platform::ipc::UnixServer::listen(
      {folder + "/echo.sock"}, [](const std::shared_ptr<platform::ipc::Connection>& connection) {
        std::weak_ptr<platform::ipc::Connection> weak = connection;
        platform::ipc::ConnectionHandlers handlers;
        handlers.received = [weak](wire::Frame frame) {
          if (auto live = weak.lock()) live->send({wire::FrameKind::performReply, frame.id, reply});
        };
        return std::optional<platform::ipc::ConnectionHandlers>(handlers);
      });
  {
    auto client = platform::ipc::connectToHelper(folder + "/echo.sock");
    for (auto _ : state) benchmark::DoNotOptimize(client->performData(request));
  }
  server->stop();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_TransportEcho)->UseRealTime();

// The helper's system on the simulated desktop, with its main loop running on a thread.
struct SimulatedHelper {
  std::shared_ptr<vidoduro::dispatch::RunLoop> main = std::make_shared<vidoduro::dispatch::RunLoop>();
  std::thread mainThread{[loop = main] { loop->run(); }};
  std::shared_ptr<quaymate::NativeHelperSystem> system = quaymate::makeNativeHelperSystem(
      platform::simulation::makeServices(std::make_shared<platform::simulation::DesktopModel>(
                                             std::make_shared<vidoduro::dispatch::UptimeClock>()),
                                         main, std::make_shared<platform::MemoryLogSink>()));

  std::shared_ptr<quaymate::HelperExecutor> executor() const {
    return std::make_shared<quaymate::HelperExecutor>(system, quaymate::HelperWindowEvents::make(main));
  }
  ~SimulatedHelper() {
    main->sync([] {});
    main->stop();
    mainThread.join();
  }
};

void BM_PerformRoundTrip(benchmark::State& state) {
  const std::string folder = tempFolder();
  SimulatedHelper helper;
  auto main = helper.main;
  auto session = quaymate::HelperSession::make(1e9, [] {}, [] {}, quaymate::HelperSession::scheduleOn(main));
  auto listener = quaymate::HelperListener::make(
      session, quaymate::HelperTrust::storeAppRequirement("ZQ7TW3KX0B", "com.Orvell.Pelmora"),
      [](const platform::ipc::PeerProcess&, const std::string&) { return true; },
      [&helper] { return helper.executor(); },
      main);
  auto server = platform::ipc::UnixServer::listen({folder + "/helper.sock"}, listener->acceptor());
  {
    auto client = platform::ipc::connectToHelper(folder + "/helper.sock");
    client->hello(5);
    for (auto _ : state) {
      auto answer = client->performData(request);
      if (!answer || *answer != reply) {
        state.SkipWithError("unexpected reply");
        break;
      }
      benchmark::DoNotOptimize(answer);
    }
  }
  server->stop();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PerformRoundTrip)->UseRealTime();

// The helper's own work for one perform, without any socket: decode, the executor's checks, the
// bridge and the reply's encoding. What the round trip costs beyond the transport.
void BM_PerformHandlerOnly(benchmark::State& state) {
  SimulatedHelper helper;
  {
    quaymate::HelperEndpoint endpoint(helper.executor());
    endpoint.hello(5, [](std::int64_t, std::vector<std::string>, std::vector<std::string>) {});
    std::string answer;
    for (auto _ : state) {
      endpoint.perform(request, [&](std::string data) { answer = std::move(data); });
      benchmark::DoNotOptimize(answer);
    }
    if (answer != reply) state.SkipWithError("unexpected reply");
  }
}
BENCHMARK(BM_PerformHandlerOnly);

}  // namespace

int main(int argc, char** argv) {
  return vdbench::runWithRatios(argc, argv,
                                {{"BM_PerformRoundTrip/real_time", "BM_RawPingPong/real_time"},
                                 {"BM_TransportEcho/real_time", "BM_RawPingPong/real_time"},
                                 {"BM_PerformRoundTrip/real_time", "BM_RawPingPongSleeping/real_time"}});
}
