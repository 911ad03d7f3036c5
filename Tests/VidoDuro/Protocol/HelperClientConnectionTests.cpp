// The app's side of the wire against a helper played by the test, frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport/Eventually.hpp"
#include "VidoDuro/Protocol/HelperClientConnection.hpp"
#include "VidoDuro/Protocol/HelperProtocol.hpp"
#include "VidoDuro/Protocol/MemoryTransport.hpp"

using vidoduro::HelperClientConnection;
using vidoduro::HelperEvent;
using vidoduro::HelperFailure;
using vidoduro::HelperReply;
using vidoduro::HelperRequest;
namespace HelperProtocol = vidoduro::HelperProtocol;
namespace wire = vidoduro::HelperWire;

namespace {

// A helper stand-in at the other end of an in-memory stream, read and written raw by the test.
struct FakeHelper {
  // The transport and the test share this stream, so it lives until both have let go. Its mutex
  // guards both directions and its condition variable announces a change in either.
  std::shared_ptr<protocoltest::MemoryStream> stream =
      std::make_shared<protocoltest::MemoryStream>();
  // Uses the bound for payloads to the helper, because the test reads from the helper's side.
  wire::FrameDecoder frames{wire::maxPayloadToHelper};

  std::shared_ptr<HelperClientConnection> connect() {
    return HelperClientConnection::make(std::make_unique<protocoltest::MemoryTransport>(stream));
  }
  // The next frame the client sent; fails the test after a generous wait.
  wire::Frame read() {
    wire::Frame frame;
    // Set once for the whole call, so a frame that trickles in does not extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + testsupport::patience;
    for (;;) {
      // The decoder is asked before waiting, because one earlier copy may have brought several
      // frames. Waiting first could run into the deadline with a full frame already at hand.
      const auto result = frames.next(frame);
      if (result == wire::FrameDecoder::Result::frame) return frame;
      EXPECT_EQ(result, wire::FrameDecoder::Result::incomplete);
      // A malformed frame has just failed the expectation; returning the frame as it is avoids
      // waiting for bytes that would not help.
      if (result != wire::FrameDecoder::Result::incomplete) return frame;
      std::unique_lock lock(stream->mutex);
      if (!stream->changed.wait_until(lock, deadline, [&] { return !stream->toHelper.empty(); })) {
        ADD_FAILURE() << "no frame from the client";
        return frame;
      }
      std::size_t room = 0;
      char* space = frames.space(room);
      // Takes no more than the decoder has room for. The rest stays in the stream for the next
      // round, and exactly the copied bytes are erased.
      const std::size_t count = std::min(room, stream->toHelper.size());
      std::memcpy(space, stream->toHelper.data(), count);
      frames.received(count);
      stream->toHelper.erase(0, count);
    }
  }
  // Passes bytes on unframed, so a test can send a header that encodeFrame() would not be asked to
  // make.
  void sendRaw(const std::string& bytes) {
    std::lock_guard lock(stream->mutex);
    stream->toClient += bytes;
    stream->changed.notify_all();
  }
  void send(const wire::Frame& frame) { sendRaw(wire::encodeFrame(frame)); }
  void hangUp() {
    std::lock_guard lock(stream->mutex);
    // Set under the mutex, so a reader cannot miss it between checking its condition and going to
    // sleep.
    stream->helperGone = true;
    stream->changed.notify_all();
  }
};

// Collects asynchronous answers by name and waits for them.
struct Answers {
  std::mutex mutex;
  std::condition_variable arrived;
  // A name that is missing has not been answered; a name with nullopt was answered with nothing.
  std::map<std::string, std::optional<std::string>> got;

  // The callback holds a pointer to this object, which must therefore outlive the request. It
  // checks for an earlier answer before storing, so a second one fails the test and does not just
  // overwrite the first.
  HelperClientConnection::RawReply as(const std::string& name) {
    return [this, name](std::optional<std::string> data) {
      std::lock_guard lock(mutex);
      EXPECT_EQ(got.count(name), 0u) << name << " answered twice";
      got[name] = std::move(data);
      arrived.notify_all();
    };
  }
  // Returns false when patience runs out, so callers assert on it before they look at the answers.
  bool waitFor(std::size_t count) {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, testsupport::patience, [&] { return got.size() >= count; });
  }
};

}  // namespace

TEST(HelperClientConnection, RepliesFindTheirRequestsInAnyOrder) {
  FakeHelper helper;
  auto client = helper.connect();
  Answers answers;
  ASSERT_TRUE(client->performData("first", answers.as("first")));
  ASSERT_TRUE(client->performData("second", answers.as("second")));
  ASSERT_TRUE(client->performData("third", answers.as("third")));
  std::map<std::string, std::uint64_t> ids;
  for (int i = 0; i < 3; ++i) {
    const auto frame = helper.read();
    EXPECT_EQ(frame.kind, wire::FrameKind::perform);
    // Ids are looked up by payload, so the test does not depend on the order in which the requests
    // arrive.
    ids[frame.payload] = frame.id;
  }
  ASSERT_EQ(ids.size(), 3u);
  // An answer to nothing asked is passed over; the others come back last first.
  helper.send({wire::FrameKind::performReply, 999999, "stray"});
  for (const char* name : {"third", "first", "second"})
    helper.send({wire::FrameKind::performReply, ids[name], std::string("reply to ") + name});
  ASSERT_TRUE(answers.waitFor(3));
  for (const char* name : {"first", "second", "third"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(answers.got[name], std::string("reply to ") + name);
  }
  EXPECT_TRUE(client->isValid());
}

TEST(HelperClientConnection, EventsTheAppMustRefuseAreDroppedAndTheConnectionStays) {
  FakeHelper helper;
  auto client = helper.connect();
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<HelperEvent> events;
  // The handler runs outside the test's own thread, so the list is touched under the mutex.
  client->setEventHandler([&](const HelperEvent& event) {
    std::lock_guard lock(mutex);
    events.push_back(event);
    arrived.notify_all();
  });
  const std::string first = HelperProtocol::encode(HelperEvent::windowsChanged({5, 9}));
  std::string tooLarge = first;
  // The spaces go in just after the opening brace, where JSON allows them, so the event stays well
  // formed and its size is the one reason to refuse it.
  tooLarge.insert(1, std::string(HelperProtocol::maxEventBytes, ' '));  // over the event limit
  // The three payloads in the middle must vanish: one too long, one not JSON, and one well formed
  // but with pid 0. The valid event sent last shows that reading went on past them.
  for (const std::string& payload :
       {first, tooLarge, std::string("not json"), std::string(R"({"windowsChanged":{"pids":[0]}})"),
        HelperProtocol::encode(HelperEvent::windowsChanged({7}))}) {
    helper.send({wire::FrameKind::event, 0, payload});
  }
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(arrived.wait_for(lock, testsupport::patience, [&] { return events.size() >= 2; }));
  }
  // The connection still answers afterwards, and nothing else was delivered meanwhile.
  Answers answers;
  ASSERT_TRUE(client->performData("after", answers.as("after")));
  const auto frame = helper.read();
  helper.send({wire::FrameKind::performReply, frame.id, "fine"});
  ASSERT_TRUE(answers.waitFor(1));
  EXPECT_EQ(answers.got["after"], "fine");
  std::lock_guard lock(mutex);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], HelperEvent::windowsChanged({5, 9}));
  EXPECT_EQ(events[1], HelperEvent::windowsChanged({7}));
}

TEST(HelperClientConnection, EndingAnswersEveryPendingRequestWithNothingAndTellsOnce) {
  FakeHelper helper;
  auto client = helper.connect();
  std::atomic<int> invalidations{0};
  client->setInvalidationHandler([&] { ++invalidations; });
  Answers answers;
  ASSERT_TRUE(client->performData("one", answers.as("one")));
  ASSERT_TRUE(client->performData("two", answers.as("two")));
  // Both requests are read before hanging up, so they have surely left the client and are waiting
  // for replies when the stream ends.
  helper.read();
  helper.read();
  helper.hangUp();
  ASSERT_TRUE(answers.waitFor(2));
  EXPECT_EQ(answers.got["one"], std::nullopt);
  EXPECT_EQ(answers.got["two"], std::nullopt);
  // Polled, because the answers may arrive a moment before the connection reports itself invalid.
  EXPECT_TRUE(testsupport::eventually([&] { return !client->isValid(); }));
  // After the end: refused at once, still answered exactly once.
  EXPECT_FALSE(client->performData("late", answers.as("late")));
  // There is no wait here: the callback has to run before performData() returns false.
  EXPECT_EQ(answers.got.at("late"), std::nullopt);
  // The blocking calls report the end in two ways: perform() returns a failed reply, while hello()
  // throws.
  EXPECT_EQ(client->perform(HelperRequest::trashFull()),
            HelperReply::failed(HelperFailure::noReply));
  EXPECT_THROW(client->hello(), vidoduro::HelperConnectionError);
  // Told after the pending requests were answered, by whichever thread saw the end.
  EXPECT_TRUE(testsupport::eventually([&] { return invalidations > 0; }));
  // Ending a connection that has already ended must not call the handler again; the short sleep
  // gives a wrong second call time to show.
  client->invalidate();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(invalidations, 1);
}

TEST(HelperClientConnection, RepliesTheAppMustRefuseAnswerNoReply) {
  struct Case {
    const char* name;
    std::string payload;
    HelperReply expected;
  };
  // An empty payload still counts as an answer and must not leave the caller waiting. In the last
  // case both names are known, but a reply has to hold exactly one.
  const Case cases[] = {
      {"a reply", HelperProtocol::encode(HelperReply::trashFull(false)),
       HelperReply::trashFull(false)},
      {"empty data (the helper could not encode)", "", HelperReply::failed(HelperFailure::noReply)},
      {"not a reply", R"({"trashy":{}})", HelperReply::failed(HelperFailure::noReply)},
      {"two cases", R"({"done":{},"trashFull":{"_0":true}})",
       HelperReply::failed(HelperFailure::noReply)},
  };
  FakeHelper helper;
  auto client = helper.connect();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<HelperReply> reply;
    // perform() blocks until its reply comes, so it runs in a second thread while this one plays
    // the helper. The result is read after join() and needs no lock.
    std::thread asker([&] { reply = client->perform(HelperRequest::trashFull()); });
    const auto frame = helper.read();
    EXPECT_EQ(frame.payload, HelperProtocol::encode(HelperRequest::trashFull()));
    helper.send({wire::FrameKind::performReply, frame.id, c.payload});
    asker.join();
    EXPECT_EQ(reply, c.expected);
  }
  EXPECT_TRUE(client->isValid()) << "a refused reply does not end the connection";
}

TEST(HelperClientConnection, FramesBeyondTheClientBoundOrOfTheAppsOwnKindsEndTheConnection) {
  // A length past 32 MiB is refused before anything of that size is allocated; a frame kind only
  // the app sends breaks the protocol.
  std::string hugeHeader;
  // The length covers the body header and the payload, here one byte more than the client accepts.
  // The loop writes it with the highest byte first, by shifts of 24, 16, 8 and 0; the kind and
  // eight id bytes follow, and no payload at all.
  const std::uint64_t length = wire::bodyHeaderBytes + wire::maxPayloadToClient + 1;
  for (int shift = 24; shift >= 0; shift -= 8)
    hugeHeader.push_back(static_cast<char>((length >> shift) & 0xFF));
  hugeHeader.push_back(static_cast<char>(wire::FrameKind::performReply));
  hugeHeader.append(8, '\0');
  for (const std::string& bytes :
       {hugeHeader, wire::encodeFrame({wire::FrameKind::perform, 1, "{}"})}) {
    // Each text ends its connection, so each gets a new helper and client.
    FakeHelper helper;
    auto client = helper.connect();
    Answers answers;
    ASSERT_TRUE(client->performData("asked", answers.as("asked")));
    // Waits until the request is out, so that it is pending when the bad bytes arrive and must be
    // answered with nothing.
    helper.read();
    helper.sendRaw(bytes);
    ASSERT_TRUE(answers.waitFor(1));
    EXPECT_EQ(answers.got["asked"], std::nullopt);
  }
}

TEST(HelperClientConnection, HandshakeSendsTheVersionAndReadsTheAnswer) {
  FakeHelper helper;
  auto client = helper.connect();
  std::optional<wire::Handshake> answer;
  // hello() blocks as well. Version 2 is passed to show that the argument is what gets sent; the
  // later call without one sends HelperProtocol::version.
  std::thread asker([&] { answer = client->hello(2); });
  auto frame = helper.read();
  EXPECT_EQ(frame.kind, wire::FrameKind::hello);
  EXPECT_EQ(wire::decodeVersion(frame.payload), 2);
  const wire::Handshake sent{5, {"badges", "windowList"}, {"screenRecording"}};
  helper.send({wire::FrameKind::helloReply, frame.id, sent.encode()});
  asker.join();
  EXPECT_EQ(answer, sent);

  // An answer that is no handshake is an error, and the connection stays for what follows.
  bool threw = false;
  // The exception is caught inside the thread, since one leaving it would end the whole test
  // program. `threw` is read after join().
  std::thread second([&] {
    try {
      client->hello();
    } catch (const vidoduro::HelperConnectionError&) {
      threw = true;
    }
  });
  frame = helper.read();
  EXPECT_EQ(wire::decodeVersion(frame.payload), HelperProtocol::version);
  // The version is text here and not a number, so this is valid JSON but no handshake.
  helper.send({wire::FrameKind::helloReply, frame.id, R"({"version":"5"})"});
  second.join();
  EXPECT_TRUE(threw);
  EXPECT_TRUE(client->isValid());
}
