/*
 * Runs a real UnixServer on sockets in temporary folders and checks its whole life: where it may
 * listen, which connections it takes, how it reads and answers frames, and how it stops. The
 * accept callback decides on a connection by returning handlers or nothing; received and closed
 * then run on the connection's own thread. Tests therefore count in atomics or under a mutex, and
 * wait with eventually before reading a count that a server thread changes. Well-behaved clients
 * come from connectToHelper, while raw descriptors send broken, slow or unread streams.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/IPC/HelperSocket.hpp"
#include "Platform/IPC/IpcTestFolder.hpp"
#include "Platform/IPC/UnixServer.hpp"
#include "TestSupport/Eventually.hpp"

using platform::ipc::Connection;
using platform::ipc::ConnectionHandlers;
using platform::ipc::UnixServer;
namespace wire = vidoduro::HelperWire;

using testsupport::eventually;

namespace {

// Answers every perform with a reply carrying the same payload, from the connection's thread.
struct EchoServer {
  // Atomic, because the handlers count on server threads while the test reads.
  std::atomic<int> accepted{0}, closed{0}, received{0};
  // Declared after the counters and so destroyed before them: a handler that still runs while the
  // server goes down finds them alive.
  std::unique_ptr<UnixServer> server;
  // A plain bool read on a server thread, so set it before the first client connects.
  bool refuse = false;

  explicit EchoServer(const std::string& path) {
    // When listening fails, ListenError leaves through this constructor, which the tests of the
    // socket's place rely on. The callbacks keep `this`, so the object must stay where it was
    // built.
    server = UnixServer::listen(
        {path},
        [this](const std::shared_ptr<Connection>& connection) -> std::optional<ConnectionHandlers> {
          // Refusing comes before the count and before handlers exist, so for a refused connection
          // none of the three counters moves.
          if (refuse) return std::nullopt;
          ++accepted;
          std::weak_ptr<Connection> weak = connection;
          ConnectionHandlers handlers;
          handlers.received = [this, weak](wire::Frame frame) {
            ++received;
            if (auto live = weak.lock())
              live->send({wire::FrameKind::performReply, frame.id, frame.payload});
          };
          handlers.closed = [this] { ++closed; };
          return handlers;
        });
  }
};

// True when the server closed the stream (read answers end of file within the wait).
bool closedByServer(int fd) {
  // Each recv waits five seconds at most. A timeout gives an error other than ECONNRESET and so
  // answers false; bytes the server sent before closing are read and dropped.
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
  // Connecting to a Unix socket on Linux needs write permission on it, so 0600 keeps other users
  // out.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  {
    auto client = platform::ipc::connectToHelper(folder.socket());
    EXPECT_EQ(client->performData("one"), "one");
    // The server closes the connection instead of answering, so the client gets an empty optional.
    // The second client below ends from its own side; both ways must count as one close each,
    // which makes two.
    EXPECT_EQ(client->performData(std::string(70000, 'z')), std::nullopt)
        << "above the bound: closed";
  }
  {
    auto client = platform::ipc::connectToHelper(folder.socket());
    EXPECT_EQ(client->performData(""), "");
    client->invalidate();
  }
  EXPECT_TRUE(eventually([&] { return echo.closed == 2; }));
  EXPECT_EQ(echo.accepted, 2);
  // The count drops just after `closed`, on the connection's thread.
  EXPECT_TRUE(eventually([&] { return echo.server->openConnections() == 0; }));
}

TEST(UnixServer, RefusedConnectionIsClosedUnread) {
  ipctest::TempFolder folder;
  EchoServer echo(folder.socket());
  echo.refuse = true;
  const int fd = ipctest::rawConnect(folder.socket());
  ASSERT_GE(fd, 0);
  // The result is ignored, since the server may have closed the stream before the bytes are
  // written.
  platform::ipc::writeAll(fd, wire::encodeFrame({wire::FrameKind::perform, 1, "x"}));
  EXPECT_TRUE(closedByServer(fd));
  ::close(fd);
  EXPECT_EQ(echo.received, 0);
  EXPECT_EQ(echo.closed, 0);
}

TEST(UnixServer, BadFramesCloseOnlyTheOffender) {
  // One good client stays connected throughout and is asked again after each bad stream, which
  // shows that the harm stays with the connection that caused it.
  ipctest::TempFolder folder;
  EchoServer echo(folder.socket());
  auto bystander = platform::ipc::connectToHelper(folder.socket());
  ASSERT_EQ(bystander->performData("before"), "before");

  // A frame begins with a four-byte length, highest byte first, so this announces 4294967280 bytes
  // and sends none of them.
  const std::string lengthOnly = std::string("\xFF\xFF\xFF\xF0", 4);
  // Read as a frame, the letters "GET " are the length 0x47455420, more than a billion bytes.
  const std::string garbage = "GET / HTTP/1.1\r\n\r\n";
  // The length 9 covers the kind 0x2A and eight zero bytes, so the frame is whole and its kind is
  // the fault. The explicit count 5 is needed because the text would otherwise end at its first
  // zero byte.
  const std::string unknownKind = std::string("\0\0\0\x09\x2A", 5) + std::string(8, '\0');
  const std::string oversized = wire::encodeFrame(
      {wire::FrameKind::perform, 7, std::string(wire::maxPayloadToHelper + 1, 'a')});
  const std::string truncated =
      wire::encodeFrame({wire::FrameKind::perform, 8, "abcdef"}).substr(0, 10);
  for (const auto* bytes : {&lengthOnly, &garbage, &unknownKind, &oversized, &truncated}) {
    SCOPED_TRACE(bytes->substr(0, 8));
    const int fd = ipctest::rawConnect(folder.socket());
    ASSERT_GE(fd, 0);
    platform::ipc::writeAll(fd, *bytes);
    // Without the half-close the server would go on waiting for the rest of the frame. Shutting
    // down just the writing side gives it an end of file in mid-frame while this end can still see
    // the close.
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
  auto server =
      UnixServer::listen({folder.socket()}, [&](const std::shared_ptr<Connection>& connection) {
        std::weak_ptr<Connection> weak = connection;
        ConnectionHandlers handlers;
        handlers.received = [&, weak](wire::Frame frame) {
          const int now = ++inside;
          // Keeps the highest number of handlers seen at once. A failed exchange reloads `seen`:
          // with now = 2 and seen = 1, if another thread stores 3 first, seen becomes 3 and the
          // loop ends without lowering it.
          int seen = most.load();
          while (now > seen && !most.compare_exchange_weak(seen, now)) {
          }
          // A slow request on one connection must not hold back the others.
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          --inside;
          if (auto live = weak.lock())
            live->send({wire::FrameKind::performReply, frame.id, frame.payload});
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
  // Two at once already proves the point. Four is not demanded, since the client threads may start
  // too far apart to overlap fully.
  EXPECT_GE(most.load(), 2);
}

TEST(UnixServer, StopClosesEveryConnectionAndRemovesTheSocket) {
  ipctest::TempFolder folder;
  EchoServer echo(folder.socket());
  auto a = platform::ipc::connectToHelper(folder.socket());
  auto b = platform::ipc::connectToHelper(folder.socket());
  // A connect can succeed before the server has accepted it. An answered request proves both
  // connections are being served, so that stop has two to close.
  ASSERT_EQ(a->performData("a"), "a");
  ASSERT_EQ(b->performData("b"), "b");
  echo.server->stop();
  // Checked without waiting: stop must have run both closed handlers before it returns.
  EXPECT_EQ(echo.closed, 2);
  EXPECT_NE(::access(folder.socket().c_str(), F_OK), 0);
  // A request on a connection the server has closed ends with no answer instead of hanging.
  EXPECT_EQ(a->performData("late"), std::nullopt);
}

TEST(UnixServer, ListeningLeavesOnlyTheSocketsName) {
  // The socket is bound under a temporary name and renamed into place once it listens: nothing
  // but the name itself is left in the folder, while serving and after a stop.
  ipctest::TempFolder folder;
  const auto names = [&] {
    std::vector<std::string> found;
    // The iterator's order is unspecified, which does not matter while one name at most is
    // expected.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path))
      found.push_back(entry.path().filename());
    return found;
  };
  EchoServer echo(folder.socket());
  EXPECT_EQ(names(), std::vector<std::string>{"helper.sock"});
  auto client = platform::ipc::connectToHelper(folder.socket());
  EXPECT_EQ(client->performData("x"), "x");
  echo.server->stop();
  EXPECT_TRUE(names().empty());
}

TEST(UnixServer, ListeningChecksItsPlace) {
  ipctest::TempFolder folder;
  {
    // A stale socket of an ended server is replaced; a live one is not.
    EchoServer first(folder.socket());
    // The first server still listens here, so its socket is not stale and must not be taken over.
    EXPECT_THROW(EchoServer second(folder.socket()), platform::ipc::ListenError);
  }
  {
    // Closing a bound socket leaves its name in the folder, which is what a server that ended
    // without tidying up leaves behind.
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
    // The temporary stream is closed at the end of this statement, so the file exists with its
    // text before the server looks at it.
    std::ofstream(folder.socket("file")) << "not a socket";
    EXPECT_THROW(EchoServer onFile(folder.socket("file")), platform::ipc::ListenError);
  }
  // A folder others may enter, or a link, is refused rather than used.
  for (const mode_t mode : {0777, 0755, 0750, 0701}) {
    SCOPED_TRACE(mode);
    // The name holds the mode in decimal, so 0777 gives "open511"; the trace above prints it the
    // same way.
    const std::string open = folder.path + "/open" + std::to_string(mode);
    ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
    // Set by chmod because the umask can strip bits from mkdir's mode: with umask 022, 0777 would
    // become 0755. Even 0701, which lets others pass through without listing, has to be refused.
    ASSERT_EQ(::chmod(open.c_str(), mode), 0);
    EXPECT_THROW(EchoServer shared(open + "/helper.sock"), platform::ipc::ListenError);
    EXPECT_NE(::access((open + "/helper.sock").c_str(), F_OK), 0) << "nothing was bound there";
  }
  {
    const std::string target = folder.path + "/target", link = folder.path + "/link";
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    // Caught by hand because the text matters too: it must name the link and not the folder behind
    // it.
    try {
      EchoServer linked(link + "/helper.sock");
      ADD_FAILURE() << "a link was used as the socket folder";
    } catch (const platform::ipc::ListenError& error) {
      EXPECT_EQ(std::string(error.what()), "the socket folder is a link: " + link);
    }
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
  // A strong pointer, unlike in the other tests, so that the test can send from its own thread. It
  // is set on a server thread, hence the mutex.
  std::shared_ptr<Connection> accepted;
  std::atomic<bool> closed{false};
  // The options are filled by position: the path, the payload bound, and 0.2 as the timeout for
  // sending.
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
  // A send that times out also closes the connection; part of a frame may already be in the
  // stream, so nothing could follow it.
  EXPECT_FALSE(held->isOpen());
  EXPECT_TRUE(eventually([&] { return closed.load(); }));
  ::close(fd);
}

TEST(UnixServer, SlowPeerCheckHoldsUpNoOtherConnection) {
  // The first peer's check takes as long as the test likes; others are checked and served
  // meanwhile, and the first is read only after its own check.
  ipctest::TempFolder folder;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> checks{0};
  std::atomic<bool> firstChecked{false};
  auto server =
      UnixServer::listen({folder.socket()}, [&](const std::shared_ptr<Connection>& connection) {
        // Checks may run at the same time, so the atomic increment decides which one is the first
        // and has to wait.
        if (++checks == 1) {
          released.wait();
          firstChecked = true;
        }
        std::weak_ptr<Connection> weak = connection;
        ConnectionHandlers handlers;
        handlers.received = [weak](wire::Frame frame) {
          if (auto live = weak.lock())
            live->send({wire::FrameKind::performReply, frame.id, frame.payload});
        };
        return std::optional<ConnectionHandlers>(handlers);
      });
  auto slow = platform::ipc::connectToHelper(folder.socket());
  // Wait until the slow client's check has begun; otherwise the quick client could be checked
  // first and be the one held.
  ASSERT_TRUE(eventually([&] { return checks == 1; }));
  std::optional<std::string> slowAnswer;
  // Asked from another thread, since the call blocks until the check is released and its frame is
  // read.
  std::thread slowAsker([&] { slowAnswer = slow->performData("slow"); });
  auto quick = platform::ipc::connectToHelper(folder.socket());
  EXPECT_EQ(quick->performData("quick"), "quick");
  EXPECT_FALSE(firstChecked);
  EXPECT_EQ(server->openConnections(), 2u) << "a connection being checked counts as open";
  // Must come before the join, or both would wait for ever. The join in turn makes the plain
  // slowAnswer ready to read.
  release.set_value();
  slowAsker.join();
  EXPECT_EQ(slowAnswer, "slow");
}

TEST(UnixServer, ConnectionsBeyondTheLimitAreClosedAtOnceWithANote) {
  ipctest::TempFolder folder;
  std::mutex mutex;
  std::vector<std::string> notes;
  UnixServer::Options options{folder.socket()};
  options.maxConnections = 3;
  // Notes may come from a server thread, so they are collected under the mutex.
  options.log = [&](const std::string& line) {
    std::lock_guard lock(mutex);
    notes.push_back(line);
  };
  std::atomic<int> accepted{0};
  auto server = UnixServer::listen(options, [&](const std::shared_ptr<Connection>&) {
    ++accepted;
    // Empty handlers still accept: the connection stays open and takes up a place.
    return std::optional<ConnectionHandlers>(ConnectionHandlers{});
  });
  std::vector<int> held;
  for (int i = 0; i < 3; ++i) held.push_back(ipctest::rawConnect(folder.socket()));
  // All three must be counted before the next connect, or the extra one could take the third place
  // instead of being refused.
  ASSERT_TRUE(eventually([&] { return accepted == 3 && server->openConnections() == 3; }));
  const int extra = ipctest::rawConnect(folder.socket());
  ASSERT_GE(extra, 0);
  EXPECT_TRUE(closedByServer(extra));
  ::close(extra);
  EXPECT_EQ(accepted, 3) << "the one over the limit was never checked";
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "refused a connection: 3 connections are open already");
  }
  // A place freed is a place again.
  ::close(held.back());
  held.pop_back();
  // The server frees the place when it notices the close, so connecting before the count drops
  // could be refused again.
  ASSERT_TRUE(eventually([&] { return server->openConnections() == 2; }));
  auto client = platform::ipc::connectToHelper(folder.socket());
  EXPECT_TRUE(eventually([&] { return accepted == 4; }));
  for (const int fd : held) ::close(fd);
}

TEST(UnixServer, FrameThatStallsIsCutOffAfterTheDeadlineButIdleTimeIsFree) {
  ipctest::TempFolder folder;
  UnixServer::Options options{folder.socket()};
  options.frameDeadline = 0.3;
  std::atomic<int> closed{0};
  auto server = UnixServer::listen(options, [&](const std::shared_ptr<Connection>& connection) {
    std::weak_ptr<Connection> weak = connection;
    ConnectionHandlers handlers;
    handlers.received = [weak](wire::Frame frame) {
      if (auto live = weak.lock())
        live->send({wire::FrameKind::performReply, frame.id, frame.payload});
    };
    handlers.closed = [&] { ++closed; };
    return std::optional<ConnectionHandlers>(handlers);
  });
  // One byte at a time, slower than the deadline allows for the whole frame.
  const std::string frame = wire::encodeFrame({wire::FrameKind::perform, 1, "dribble"});
  const int dribbler = ipctest::rawConnect(folder.socket());
  ASSERT_GE(dribbler, 0);
  const auto began = std::chrono::steady_clock::now();
  bool cut = false;
  // The payload alone has seven bytes, so at 100 ms each the frame takes over 700 ms against a
  // deadline of 300 ms. The loop ends as soon as a write fails or the close is counted.
  for (std::size_t i = 0; i < frame.size() && !cut; ++i) {
    cut = !platform::ipc::writeAll(dribbler, frame.substr(i, 1)) || closed == 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(eventually([&] { return closed == 1; }));
  // The clock was started before the first byte, so a shorter time would mean the cut came before
  // the deadline had passed.
  EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(300));
  EXPECT_TRUE(closedByServer(dribbler));
  ::close(dribbler);

  // Silence between frames is not a stalled frame.
  auto idle = platform::ipc::connectToHelper(folder.socket());
  EXPECT_EQ(idle->performData("first"), "first");
  // Twice the deadline, but between two whole frames, so the clock for a frame must not be
  // running. The count of 1 below is the dribbler's.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(idle->performData("after a pause"), "after a pause");
  EXPECT_EQ(closed, 1);
}
