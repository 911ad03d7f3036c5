#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport/Eventually.hpp"

#include "Platform/IPC/IpcTestFolder.hpp"
#include "Platform/IPC/UnixServer.hpp"
#include "Platform/IPC/HelperSocket.hpp"

using platform::ipc::Connection;
using platform::ipc::ConnectionHandlers;
using platform::ipc::UnixServer;
namespace wire = vidoduro::HelperWire;

using testsupport::eventually;

namespace {

// Answers every perform with a reply carrying the same payload, from the connection's thread.
struct EchoServer {
  std::atomic<int> accepted{0}, closed{0}, received{0};
  std::unique_ptr<UnixServer> server;
  bool refuse = false;

  explicit EchoServer(const std::string& path) {
    server = UnixServer::listen({path}, [this](const std::shared_ptr<Connection>& connection) -> std::optional<ConnectionHandlers> {
      if (refuse) return std::nullopt;
      ++accepted;
      std::weak_ptr<Connection> weak = connection;
      ConnectionHandlers handlers;
      handlers.received = [this, weak](wire::Frame frame) {
        ++received;
        if (auto live = weak.lock()) live->send({wire::FrameKind::performReply, frame.id, frame.payload});
      };
      handlers.closed = [this] { ++closed; };
      return handlers;
    });
  }
};

// True when the server closed the stream (read answers end of file within the wait).
bool closedByServer(int fd) {
  timeval wait{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
  char byte;
  for (;;) {
    const ssize_t n = ::recv(fd, &byte, 1, 0);
    if (n == 0) return true;
    // Closed with unread bytes still queued, the stream ends in a reset instead.
    if (n < 0) return errno == ECONNRESET;
  }
}

}  // namespace

TEST(UnixServer, ServesFramesAndRunsClosedOncePerConnection) {
  ipctest::TempFolder folder;
  EchoServer echo(folder.socket());
  struct stat info {};
  ASSERT_EQ(::stat(folder.socket().c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  {
    auto client = platform::ipc::connectToHelper(folder.socket());
    EXPECT_EQ(client->performData("one"), "one");
    EXPECT_EQ(client->performData(std::string(70000, 'z')), std::nullopt) << "above the bound: closed";
  }
  {
    auto client = platform::ipc::connectToHelper(folder.socket());
    EXPECT_EQ(client->performData(""), "");
    client->invalidate();
  }
  EXPECT_TRUE(eventually([&] { return echo.closed == 2; }));
  EXPECT_EQ(echo.accepted, 2);
  EXPECT_EQ(echo.server->openConnections(), 0u);
}

TEST(UnixServer, RefusedConnectionIsClosedUnread) {
  ipctest::TempFolder folder;
  EchoServer echo(folder.socket());
  echo.refuse = true;
  const int fd = ipctest::rawConnect(folder.socket());
  ASSERT_GE(fd, 0);
  platform::ipc::writeAll(fd, wire::encodeFrame({wire::FrameKind::perform, 1, "x"}));
  EXPECT_TRUE(closedByServer(fd));
  ::close(fd);
  EXPECT_EQ(echo.received, 0);
  EXPECT_EQ(echo.closed, 0);
}

TEST(UnixServer, BadFramesCloseOnlyTheOffender) {
  ipctest::TempFolder folder;
  EchoServer echo(folder.socket());
  auto bystander = platform::ipc::connectToHelper(folder.socket());
  ASSERT_EQ(bystander->performData("before"), "before");

  const std::string lengthOnly = std::string("\xFF\xFF\xFF\xF0", 4);
  const std::string garbage = "GET / HTTP/1.1\r\n\r\n";
  const std::string unknownKind = std::string("\0\0\0\x09\x2A", 5) + std::string(8, '\0');
  const std::string oversized =
      wire::encodeFrame({wire::FrameKind::perform, 7, std::string(wire::maxPayloadToHelper + 1, 'a')});
  const std::string truncated = wire::encodeFrame({wire::FrameKind::perform, 8, "abcdef"}).substr(0, 10);
  for (const auto* bytes : {&lengthOnly, &garbage, &unknownKind, &oversized, &truncated}) {
    SCOPED_TRACE(bytes->substr(0, 8));
    const int fd = ipctest::rawConnect(folder.socket());
    ASSERT_GE(fd, 0);
    platform::ipc::writeAll(fd, *bytes);
    if (bytes == &truncated) ::shutdown(fd, SHUT_WR);
    EXPECT_TRUE(closedByServer(fd));
    ::close(fd);
    EXPECT_EQ(bystander->performData("still"), "still");
  }
  EXPECT_TRUE(bystander->isValid());
}

TEST(UnixServer, ConnectionsRunInParallel) {
  ipctest::TempFolder folder;
  std::atomic<int> inside{0}, most{0};
  auto server = UnixServer::listen({folder.socket()}, [&](const std::shared_ptr<Connection>& connection) {
    std::weak_ptr<Connection> weak = connection;
    ConnectionHandlers handlers;
    handlers.received = [&, weak](wire::Frame frame) {
      const int now = ++inside;
      int seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      // A slow request on one connection must not hold back the others.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      --inside;
      if (auto live = weak.lock()) live->send({wire::FrameKind::performReply, frame.id, frame.payload});
    };
    return std::optional<ConnectionHandlers>(handlers);
  });
  std::vector<std::thread> clients;
  for (int i = 0; i < 4; ++i)
    clients.emplace_back([&] {
      auto client = platform::ipc::connectToHelper(folder.socket());
      EXPECT_EQ(client->performData("slow"), "slow");
    });
  for (auto& t : clients) t.join();
  EXPECT_GE(most.load(), 2);
}

TEST(UnixServer, StopClosesEveryConnectionAndRemovesTheSocket) {
  ipctest::TempFolder folder;
  EchoServer echo(folder.socket());
  auto a = platform::ipc::connectToHelper(folder.socket());
  auto b = platform::ipc::connectToHelper(folder.socket());
  ASSERT_EQ(a->performData("a"), "a");
  ASSERT_EQ(b->performData("b"), "b");
  echo.server->stop();
  EXPECT_EQ(echo.closed, 2);
  EXPECT_NE(::access(folder.socket().c_str(), F_OK), 0);
  EXPECT_EQ(a->performData("late"), std::nullopt);
}

TEST(UnixServer, ListeningChecksItsPlace) {
  ipctest::TempFolder folder;
  {
    // A stale socket of an ended server is replaced; a live one is not.
    EchoServer first(folder.socket());
    EXPECT_THROW(EchoServer second(folder.socket()), platform::ipc::ListenError);
  }
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, folder.socket().c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);  // bound, never listening: stale
    EchoServer replaced(folder.socket());
    auto client = platform::ipc::connectToHelper(folder.socket());
    EXPECT_EQ(client->performData("new"), "new");
  }
  {
    std::ofstream(folder.socket("file")) << "not a socket";
    EXPECT_THROW(EchoServer onFile(folder.socket("file")), platform::ipc::ListenError);
  }
  {
    const std::string open = folder.path + "/open";
    ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    EXPECT_THROW(EchoServer shared(open + "/helper.sock"), platform::ipc::ListenError);
  }
  {
    // A missing folder is made private.
    const std::string fresh = folder.path + "/fresh";
    EchoServer made(fresh + "/helper.sock");
    struct stat info {};
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
}

TEST(UnixServer, SenderThatStopsReadingIsCutOffAfterTheTimeout) {
  ipctest::TempFolder folder;
  std::mutex mutex;
  std::shared_ptr<Connection> accepted;
  std::atomic<bool> closed{false};
  auto server = UnixServer::listen({folder.socket(), wire::maxPayloadToHelper, 0.2},
                                   [&](const std::shared_ptr<Connection>& connection) {
                                     std::lock_guard lock(mutex);
                                     accepted = connection;
                                     ConnectionHandlers handlers;
                                     handlers.closed = [&] { closed = true; };
                                     return std::optional<ConnectionHandlers>(handlers);
                                   });
  const int fd = ipctest::rawConnect(folder.socket());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(mutex);
    return accepted != nullptr;
  }));
  std::shared_ptr<Connection> held;
  {
    std::lock_guard lock(mutex);
    held = accepted;
  }
  // The client never reads: sends fill the buffers and then give up instead of blocking.
  const wire::Frame big{wire::FrameKind::event, 0, std::string(1 << 20, 'e')};
  bool refused = false;
  for (int i = 0; i < 64 && !refused; ++i) refused = !held->send(big);
  EXPECT_TRUE(refused);
  EXPECT_FALSE(held->isOpen());
  EXPECT_TRUE(eventually([&] { return closed.load(); }));
  ::close(fd);
}
