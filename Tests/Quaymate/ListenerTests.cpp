/*
 * Drives HelperListener mostly through a real Unix socket, with clients that behave, vanish or
 * send rubbish. A connecting peer is first checked, then given an executor of its own, and the
 * session counts its opening and closing on the main queue. When the last open connection closes,
 * the session calls its restore action, so the tests use the restore count to detect a close that
 * was lost or counted twice. Counts are read through the same queue, behind whatever was posted
 * before.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <latch>
#include <thread>
#include <vector>

#include "Platform/IPC/HelperSocket.hpp"
#include "Platform/IPC/IpcTestFolder.hpp"
#include "Quaymate/FakeHelperSystem.hpp"
#include "Quaymate/HelperListener.hpp"
#include "Quaymate/HelperTrust.hpp"
#include "TestSupport/Eventually.hpp"
#include "VidoDuro/Protocol/HelperProtocol.hpp"
#include "VidoDuro/Support/Dispatch/RunLoop.hpp"

using namespace quaymate;
using vidoduro::HelperClientConnection;
using vidoduro::HelperFailure;
using vidoduro::HelperReply;
using vidoduro::HelperRequest;
namespace HelperProtocol = vidoduro::HelperProtocol;
namespace wire = vidoduro::HelperWire;

using testsupport::eventually;

namespace {

// The listener over a real socket, a fake system, and a main queue run by a thread of its own.
struct ListenerRig {
  // Members are built in the order they are declared, and the order matters: the queue exists
  // before the thread that runs it, and everything the listener's callbacks use exists before the
  // server starts to accept.
  ipctest::TempFolder folder;
  std::shared_ptr<quaymate::testing::FakeHelperSystem> system =
      quaymate::testing::FakeHelperSystem::forTransport();
  std::shared_ptr<vidoduro::dispatch::RunLoop> main =
      std::make_shared<vidoduro::dispatch::RunLoop>();
  std::thread mainThread{[this] { main->run(); }};
  // Atomic because the callbacks below raise them on other threads than the one that checks them.
  std::atomic<int> restores{0}, executorsMade{0};
  std::atomic<bool> admit{true};
  // Runs inside each peer check when set (before the first connection).
  std::function<void()> duringCheck;
  // Restores are only counted. The second callback would end the helper, so reaching it fails the
  // test.
  std::shared_ptr<HelperSession> session = HelperSession::make(
      1000, [this] { ++restores; }, [] { ADD_FAILURE() << "the session must not end the test"; },
      HelperSession::scheduleOn(main));
  // Guards executors, since connections are set up on threads of their own and may add to it at
  // the same time.
  std::mutex executorsMutex;
  std::vector<std::shared_ptr<HelperExecutor>> executors;
  std::shared_ptr<HelperListener> listener = HelperListener::make(
      session, HelperTrust::storeAppRequirement("ZQ7TW3KX0B", "com.Orvell.Pelmora"),
      [this](const platform::ipc::PeerProcess&, const std::string&) {
        if (duringCheck) duringCheck();
        return admit.load();
      },
      [this] {
        // Raised before the executor is stored, so a count of 1 does not yet mean that the list
        // holds it. A test that needs the executor waits for a reply first.
        ++executorsMade;
        auto executor = std::make_shared<HelperExecutor>(system, HelperWindowEvents::make(main));
        std::lock_guard lock(executorsMutex);
        executors.push_back(executor);
        return executor;
      },
      main);
  // Built last because a peer may connect as soon as this returns.
  std::unique_ptr<platform::ipc::UnixServer> server =
      platform::ipc::UnixServer::listen({folder.socket()}, listener->acceptor());

  ~ListenerRig() {
    // Stopping the server comes first, so that its close handlers are queued before the sync below
    // waits for them. Once the thread is joined, nothing on the queue can touch the rig's members
    // any more.
    server->stop();
    main->sync([] {});  // the close handlers posted by stop() run first
    main->stop();
    mainThread.join();
  }

  // Read on the main queue, where the session does its counting, so opens and closes posted
  // earlier are included. It blocks for as long as something holds that queue.
  std::int64_t open() {
    std::int64_t count = 0;
    main->sync([&] { count = session->openConnections(); });
    return count;
  }
  std::int64_t checking() {
    std::int64_t count = 0;
    main->sync([&] { count = session->checksUnderWay(); });
    return count;
  }
  std::shared_ptr<HelperClientConnection> client() {
    return platform::ipc::connectToHelper(folder.socket());
  }
};

}  // namespace

TEST(HelperListener, RefusedPeerNeverReachesAnExecutorAndIsNeverCounted) {
  ListenerRig rig;
  rig.admit = false;
  auto refused = rig.client();
  // Connecting is not where the refusal shows: the socket is accepted before the check, so the
  // client learns of it at its first exchange.
  EXPECT_THROW(refused->hello(5), vidoduro::HelperConnectionError);
  EXPECT_EQ(rig.executorsMade, 0);
  EXPECT_EQ(rig.open(), 0);
  // Closing a refused peer must not pass for the last close of a counted connection, which would
  // trigger a restore.
  EXPECT_EQ(rig.restores, 0);
}

TEST(HelperListener, AcceptedConnectionIsServedAndCountedClosedOnce) {
  ListenerRig rig;
  auto client = rig.client();
  const auto answer = client->hello(2);
  // The client offered version 2, so an answer of 5 is the helper's own version and not an echo.
  EXPECT_EQ(answer.version, 5);
  EXPECT_EQ(answer.operations.size(), 19u);
  EXPECT_EQ(client->perform(HelperRequest::trashFull()), HelperReply::trashFull(true));
  EXPECT_EQ(rig.open(), 1);
  EXPECT_EQ(rig.executorsMade, 1);
  client->invalidate();
  EXPECT_TRUE(eventually([&] { return rig.open() == 0; }));
  EXPECT_EQ(rig.restores, 1);
  // Destroying the client after invalidate() is a second way of ending the same connection. The
  // pause gives a surplus close time to show, since something that must not happen cannot be
  // waited for.
  client.reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(rig.restores, 1) << "closed once, however the connection ends";
}

TEST(HelperListener, ConnectionThatEndsAtOnceIsCountedOpenBeforeItsClose) {
  ListenerRig rig;
  // The main queue is held while a peer connects and goes away, so that the open and the close
  // of its connection are both waiting there; counted in the wrong order, the close would be a
  // surplus one and the open would stay counted for good.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // The shared future is captured by value, so the queued closure holds its own handle on it.
  rig.main->post([released] { released.wait(); });
  const int fd = ipctest::rawConnect(rig.folder.socket());
  ASSERT_GE(fd, 0);
  ::close(fd);
  // Neither of these two values is read through the main queue, which is still held here;
  // rig.open() would block.
  EXPECT_TRUE(
      eventually([&] { return rig.executorsMade == 1 && rig.server->openConnections() == 0; }));
  release.set_value();
  // The sync inside open() queues up behind the waiting open and close, so the count has already
  // gone from 0 to 1 and back.
  EXPECT_EQ(rig.open(), 0);
  EXPECT_EQ(rig.restores, 1) << "the last close restores once";
}

TEST(HelperListener, EveryWayOfEndingCountsTheConnectionClosedOnce) {
  // The close handler stands for both the invalidation and the interruption handler; however
  // often they fire, the session hears of one close.
  ListenerRig rig;
  for (const int firings : {1, 2, 3}) {
    SCOPED_TRACE(firings);
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    auto peer = platform::ipc::PeerProcess::ofSocket(pair[0]);
    ASSERT_TRUE(peer);
    // The connection takes ownership of pair[0], which is why only pair[1] is closed at the end of
    // the round.
    auto connection = std::make_shared<platform::ipc::Connection>(
        platform::ipc::UniqueFd(pair[0]), std::move(*peer), wire::maxPayloadToHelper);
    // Called directly, without the server, so that the test holds the close handler and can fire
    // it as often as it likes.
    const auto handlers = rig.listener->shouldAccept(connection);
    ASSERT_TRUE(handlers);
    ASSERT_TRUE(handlers->closed);
    EXPECT_EQ(rig.open(), 1);
    for (int i = 0; i < firings; ++i) handlers->closed();
    rig.main->sync([] {});
    EXPECT_EQ(rig.open(), 0);
    // The loop value is also the number of the round. After round 2, two connections have closed
    // and two restores are expected, although the handlers were fired three times in all.
    EXPECT_EQ(rig.restores, firings) << "one restore for each connection's last close";
    ::close(pair[1]);
  }
}

TEST(HelperListener, ReplyFramesCarryTheRequestIdAndOtherKindsFromTheClientClose) {
  ListenerRig rig;
  const int fd = ipctest::rawConnect(rig.folder.socket());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(platform::ipc::writeAll(
      fd, wire::encodeFrame({wire::FrameKind::hello, 41, wire::encodeVersion(5)})));
  // Sent without waiting for the first reply. The ids 41 and 42 are the client's own choice, and
  // the replies have to bring them back in the same order.
  ASSERT_TRUE(platform::ipc::writeAll(
      fd, wire::encodeFrame(
              {wire::FrameKind::perform, 42, HelperProtocol::encode(HelperRequest::trashFull())})));
  platform::ipc::FrameStream frames(wire::maxPayloadToClient);
  wire::Frame frame;
  ASSERT_EQ(frames.read(fd, frame), wire::ReadStatus::frame);
  EXPECT_EQ(frame.kind, wire::FrameKind::helloReply);
  EXPECT_EQ(frame.id, 41u);
  ASSERT_EQ(frames.read(fd, frame), wire::ReadStatus::frame);
  EXPECT_EQ(frame.kind, wire::FrameKind::performReply);
  EXPECT_EQ(frame.id, 42u);
  EXPECT_EQ(frame.payload, HelperProtocol::encode(HelperReply::trashFull(true)));
  // A client may not send what only the helper sends.
  ASSERT_TRUE(platform::ipc::writeAll(fd, wire::encodeFrame({wire::FrameKind::event, 0, "{}"})));
  EXPECT_EQ(frames.read(fd, frame), wire::ReadStatus::closed);
  ::close(fd);
  EXPECT_TRUE(eventually([&] { return rig.open() == 0; }));
}

TEST(HelperListener, OversizedRequestWithinTheFrameBoundIsAnsweredInvalid) {
  ListenerRig rig;
  auto client = rig.client();
  client->hello(5);
  std::string big = HelperProtocol::encode(HelperRequest::trashFull());
  // Spaces after the first character leave the JSON valid but make it longer than maxRequestBytes
  // by its original length, so size is the only reason to refuse it.
  big.insert(1, std::string(HelperProtocol::maxRequestBytes, ' '));
  EXPECT_EQ(client->performData(big),
            HelperProtocol::encode(HelperReply::failed(HelperFailure::invalidRequest)));
  // A request that is too long costs only that request. A frame over the payload bound, as in the
  // load test below, ends the connection.
  EXPECT_TRUE(client->isValid());
  EXPECT_EQ(client->perform(HelperRequest::trashFull()), HelperReply::trashFull(true));
}

TEST(HelperListener, WindowEventsReachTheirOwnConnection) {
  ListenerRig rig;
  rig.system->apps[777] = HelperAppInfo{777, true, false, false, std::string("com.example.notes")};
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<vidoduro::HelperEvent> events;
  auto watcher = rig.client();
  // The handler uses the mutex, the condition variable and the list by reference. They are
  // declared before the watcher and so outlive it.
  watcher->setEventHandler([&](const vidoduro::HelperEvent& event) {
    std::lock_guard lock(mutex);
    events.push_back(event);
    arrived.notify_all();
  });
  // Each connection is checked on its own thread: the watcher's is set up first only if it is
  // answered before the other connects.
  watcher->hello(5);
  auto other = rig.client();
  std::atomic<int> otherEvents{0};
  other->setEventHandler([&](const vidoduro::HelperEvent&) { ++otherEvents; });
  other->hello(5);
  ASSERT_EQ(watcher->perform(HelperRequest::watchWindows(777)), HelperReply::done());
  std::shared_ptr<HelperExecutor> first;
  {
    std::lock_guard lock(rig.executorsMutex);
    ASSERT_EQ(rig.executors.size(), 2u);
    // The watcher had its hello answered before the other client connected, so the first executor
    // is the watcher's.
    first = rig.executors[0];
  }
  rig.main->post([first] { first->windowEvents()->note(777); });
  std::unique_lock lock(mutex);
  // The predicate also covers an event that arrived before the lock was taken, when the
  // notification has already gone by.
  ASSERT_TRUE(arrived.wait_for(lock, testsupport::patience, [&] { return !events.empty(); }));
  EXPECT_EQ(events.front(), vidoduro::HelperEvent::windowsChanged({777}));
  EXPECT_EQ(otherEvents, 0);
}

TEST(HelperTransportLoad, EightClientsThousandRequestsEachInOrderWhileOffendersAreCutOff) {
  ListenerRig rig;
  rig.system->apps[600] = HelperAppInfo{600, true, false, true, std::string("com.example.a")};
  constexpr int clients = 8, requests = 1000;
  std::atomic<int> failures{0};
  // Every client is connected before the offenders come, so the open count never falls to 0 in
  // between and the one restore below is the last close's.
  std::latch connected(clients);
  // A client that is through with its requests keeps its connection until the offenders are gone:
  // otherwise every client may close first, the count falls to 0 and an offender's close restores
  // a second time.
  std::latch offendersGone(1);
  // Waits in its destructor, so it also holds on the early returns. It is declared after the
  // client and therefore destroyed before it, which keeps the connection open during the wait.
  struct KeepOpenUntil {
    std::latch& gone;
    ~KeepOpenUntil() { gone.wait(); }
  };
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    // c is copied because the loop goes on changing it while the thread runs.
    threads.emplace_back([&, c] {
      auto client = rig.client();
      const KeepOpenUntil keepOpen{offendersGone};
      client->hello(5);
      connected.count_down();
      std::mutex mutex;
      std::condition_variable done;
      std::vector<int> order;
      std::vector<std::string> expected(requests), got(requests);
      for (int i = 0; i < requests; ++i) {
        // Alternate requests whose replies differ, so a mixed-up reply is seen.
        const bool trash = (i + c) % 2 == 0;
        // The parity of i + c also sets neighbouring clients apart: for i = 0 client 0 asks for
        // the trash and client 1 for windows. The pid is negative for every i, for instance -2 for
        // i = 1, and is expected to be refused as invalid.
        const auto request = trash ? HelperRequest::trashFull() : HelperRequest::windows(-1 - i);
        expected[i] =
            trash ? HelperProtocol::encode(HelperReply::trashFull(true))
                  : HelperProtocol::encode(HelperReply::failed(HelperFailure::invalidRequest));
        // Does not wait for the reply, so up to a thousand requests are under way on one
        // connection.
        client->performData(HelperProtocol::encode(request),
                            [&, i](std::optional<std::string> reply) {
                              std::lock_guard lock(mutex);
                              order.push_back(i);
                              // A missing reply is stored as a text that equals no expected reply,
                              // so the comparison below reports it.
                              got[i] = reply.value_or("<none>");
                              done.notify_all();
                            });
      }
      std::unique_lock lock(mutex);
      if (!done.wait_for(lock, std::chrono::seconds(60),
                         [&] { return order.size() == requests; })) {
        ++failures;
        return;
      }
      for (int i = 0; i < requests; ++i) {
        // Checks two things: replies arrive in the order of the requests, and each one carries the
        // answer to its own request.
        if (order[i] != i || got[i] != expected[i]) {
          ++failures;
          return;
        }
      }
    });
  }
  // Offenders meanwhile: each is closed without harming the others.
  const std::string offences[] = {
      std::string("\xFF\xFF\xFF\xFF", 4), "garbage garbage garbage",
      wire::encodeFrame(
          {wire::FrameKind::perform, 1, std::string(wire::maxPayloadToHelper + 1, '{')}),
      wire::encodeFrame({wire::FrameKind::perform, 2, "{\"trashFull\":{}}"}).substr(0, 15),
      wire::encodeFrame({wire::FrameKind::hello, 3, "short"})};
  connected.wait();
  // The third payload is one byte over the bound. The fourth is a frame cut off after 15 bytes,
  // and shutting down the sending side tells the helper that the rest will not come.
  for (const auto& offence : offences) {
    const int fd = ipctest::rawConnect(rig.folder.socket());
    if (fd < 0) {
      ADD_FAILURE() << "an offender could not connect";
      continue;  // not a return: the clients wait for the offenders to be gone
    }
    platform::ipc::writeAll(fd, offence);
    ::shutdown(fd, SHUT_WR);
    platform::ipc::FrameStream frames(wire::maxPayloadToClient);
    wire::Frame frame;
    timeval wait{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    // Closed with unread bytes left, the stream may also end in a reset; either way nothing came
    // back.
    const auto status = frames.read(fd, frame);
    // If the helper kept the connection open, the five-second limit would make the read fail with
    // another errno than ECONNRESET, and this check would fail instead of the test hanging.
    EXPECT_TRUE(status == wire::ReadStatus::closed ||
                (status == wire::ReadStatus::failed && errno == ECONNRESET))
        << static_cast<int>(status);
    ::close(fd);
  }
  // Only now may the clients close. The joins that follow would never return without this, as each
  // client thread waits on the latch.
  offendersGone.count_down();
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(eventually([&] { return rig.open() == 0; }));
  EXPECT_EQ(rig.restores, 1) << "every connection closed, so the last close restored once";
}

TEST(HelperTransportLoad, VanishingClientHarmsNothing) {
  ListenerRig rig;
  // The picture request depends on this permission; without it the large reply would not be
  // produced.
  rig.system->granted.insert(vidoduro::HelperPermission::screenRecording);
  rig.system->pictureResult = HelperPictureResult::png(
      vidoduro::Bytes(4 << 20, 0x89));  // a reply large enough to be mid-write when the peer goes
  for (int round = 0; round < 20; ++round) {
    const int fd = ipctest::rawConnect(rig.folder.socket());
    ASSERT_GE(fd, 0);
    // The socket is closed right after the writes, so the helper may be answering a peer that is
    // gone. Such a write can raise SIGPIPE, which by default would end this whole process, as the
    // helper side runs inside it.
    platform::ipc::writeAll(fd,
                            wire::encodeFrame({wire::FrameKind::hello, 1, wire::encodeVersion(5)}));
    platform::ipc::writeAll(
        fd, wire::encodeFrame({wire::FrameKind::perform, 2,
                               HelperProtocol::encode(HelperRequest::windowPicture(1, 64))}));
    ::close(fd);
  }
  // A new client being served shows that the rounds before left the listener working. The final
  // wait covers their connections as well as this one.
  auto client = rig.client();
  client->hello(5);
  EXPECT_EQ(client->perform(HelperRequest::trashFull()), HelperReply::trashFull(true));
  client->invalidate();
  EXPECT_TRUE(eventually([&] { return rig.open() == 0; }));
}

TEST(HelperListener, PeerBeingCheckedHoldsTheSessionWithoutCountingOpen) {
  ListenerRig rig;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  rig.duringCheck = [released] { released.wait(); };
  auto client = rig.client();
  // The check is blocked on the promise, so this state lasts until the release and can be observed
  // without a race.
  EXPECT_TRUE(eventually([&] { return rig.checking() == 1; }));
  EXPECT_EQ(rig.open(), 0);
  release.set_value();
  // The hello can only be answered after the check has passed, so by then the peer has moved from
  // the checked count to the open count.
  EXPECT_EQ(client->hello(5).version, 5);
  EXPECT_EQ(rig.open(), 1);
  EXPECT_EQ(rig.checking(), 0);
}

TEST(HelperListener, SocketHandedToAnotherProcessIsRefused) {
  // The checked program connects, then a child that inherited the socket is what would talk.
  ListenerRig rig;
  // One pipe keeps the child alive until the test is done with it; the other tells the peer check
  // that the child exists.
  int gate[2], forked[2];
  ASSERT_EQ(::pipe(gate), 0);
  ASSERT_EQ(::pipe(forked), 0);
  // Holds the check until the byte written after the fork. Otherwise it could finish while this
  // process is still the only holder of the socket.
  rig.duringCheck = [&] {
    char byte;
    [[maybe_unused]] const auto got = ::read(forked[0], &byte, 1);
  };
  const int fd = ipctest::rawConnect(rig.folder.socket());
  ASSERT_GE(fd, 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The process has several threads when it forks, so the child keeps to read and _exit, which are
  // allowed there. _exit also skips exit handlers and buffered output that belong to the parent.
  if (child == 0) {
    char byte;
    [[maybe_unused]] const auto got = ::read(gate[0], &byte, 1);
    ::_exit(0);
  }
  ASSERT_EQ(::write(forked[1], "x", 1), 1);
  platform::ipc::writeAll(fd,
                          wire::encodeFrame({wire::FrameKind::hello, 1, wire::encodeVersion(5)}));
  platform::ipc::FrameStream frames(wire::maxPayloadToClient);
  wire::Frame frame;
  timeval wait{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
  const auto status = frames.read(fd, frame);
  // Asked while the child still holds the socket. An empty result means that the kernel cannot say
  // who holds it, and then a refusal cannot be expected.
  const bool told = platform::ipc::PeerProcess::ofPid(::getpid())->holdsSocketAlone(fd).has_value();
  if (told) {
    EXPECT_TRUE(status == wire::ReadStatus::closed || status == wire::ReadStatus::failed)
        << static_cast<int>(status);
    EXPECT_EQ(rig.executorsMade, 0);
    EXPECT_EQ(rig.open(), 0);
  }
  // Lets the child leave, and waitpid then collects it so that no process outlives the test.
  ASSERT_EQ(::write(gate[1], "x", 1), 1);
  int childStatus = 0;
  ::waitpid(child, &childStatus, 0);
  // Closed before the skip, because GTEST_SKIP returns from the test at once.
  for (const int end : {fd, gate[0], gate[1], forked[0], forked[1]}) ::close(end);
  if (!told) GTEST_SKIP() << "this kernel does not tell a Unix socket's peer";
}
