/*
 * Drives a HelperEndpoint as a client would, with encoded strings going in and coming out, over a
 * HelperExecutor and a scripted system. EndpointRig wires these together and turns the endpoint's
 * callbacks into return values. The tests cover the version handshake that opens the gate for
 * requests, the size limits on requests and replies, and the failure sent in place of a reply that
 * is too big. A new rig has no accepted handshake, so a test that wants real answers calls hello
 * with version 2 or later first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Quaymate/FakeHelperSystem.hpp"
#include "Quaymate/HelperEndpoint.hpp"
#include "VidoDuro/Protocol/HelperProtocol.hpp"
#include "VidoDuro/Support/Dispatch/ManualScheduler.hpp"

using namespace quaymate;
using vidoduro::HelperFailure;
using vidoduro::HelperPermission;
using vidoduro::HelperReply;
using vidoduro::HelperRequest;
namespace HelperProtocol = vidoduro::HelperProtocol;

namespace {

// Members are initialised in the order they stand: the executor takes system and main, and the
// endpoint takes the executor. Reordering them would hand on pointers that are not yet made.
struct EndpointRig {
  std::shared_ptr<quaymate::testing::FakeHelperSystem> system =
      quaymate::testing::FakeHelperSystem::forTransport();
  std::shared_ptr<vidoduro::dispatch::ManualScheduler> main =
      std::make_shared<vidoduro::dispatch::ManualScheduler>();
  std::shared_ptr<HelperExecutor> executor = std::make_shared<HelperExecutor>(
      system, HelperWindowEvents::make(main), [] { return 100.0; });
  HelperEndpoint endpoint{executor};

  struct Hello {
    std::int64_t version = 0;
    std::vector<std::string> operations, missing;
  };
  // The callback writes into a local, so the endpoint has to answer before its own hello returns.
  // Without an answer the version stays 0, which differs from the 5 the handshake test looks for.
  Hello hello(std::int64_t version) {
    Hello out;
    endpoint.hello(version, [&](std::int64_t v, std::vector<std::string> operations,
                                std::vector<std::string> missing) {
      out = {v, std::move(operations), std::move(missing)};
    });
    return out;
  }
  // Gathers the replies in a vector instead of keeping the last one, so a missing or doubled reply
  // shows as a size other than 1.
  std::vector<std::string> perform(std::string_view data) {
    std::vector<std::string> replies;
    endpoint.perform(data, [&](std::string reply) { replies.push_back(std::move(reply)); });
    return replies;
  }
  std::string perform(const HelperRequest& request) {
    const auto replies = perform(HelperProtocol::encode(request));
    // This check does not end the function when it fails, so the return below still has to handle
    // an empty vector before it may call front().
    EXPECT_EQ(replies.size(), 1u) << "exactly one reply per request";
    return replies.empty() ? std::string() : replies.front();
  }
};

std::string failed(HelperFailure failure) {
  return HelperProtocol::encode(HelperReply::failed(failure));
}

// Compared element by element with the handshake's list, so an operation that is added, dropped or
// out of alphabetical order fails the test.
const std::vector<std::string> sortedOperations{
    "appMenuEntries",      "badges",         "displayBrightness", "keyCommand",
    "mediaControl",        "quitApp",        "relaunchFinder",    "showAllWindows",
    "systemDockEdgeClamp", "systemDockHide", "systemDockRead",    "systemDockRestore",
    "trashEmpty",          "trashShow",      "windowAction",      "windowEvents",
    "windowList",          "windowPicture",  "windowPlace"};

}  // namespace

// The answered version is 5 whatever the client sent: 2 and 99 are accepted and told 5, while 1
// and -3 are told 5 with an empty operation list. The request after each handshake checks that the
// gate agrees with the answer.
TEST(HelperEndpoint, HandshakeAcceptsVersionTwoAndLater) {
  struct Case {
    std::int64_t version;
    bool accepted;
  };
  for (const Case c : {Case{-3, false}, Case{0, false}, Case{1, false}, Case{2, true},
                       Case{5, true}, Case{99, true}}) {
    SCOPED_TRACE(c.version);
    EndpointRig rig;
    const auto answer = rig.hello(c.version);
    EXPECT_EQ(answer.version, 5);
    EXPECT_EQ(answer.operations, c.accepted ? sortedOperations : std::vector<std::string>{});
    EXPECT_EQ(answer.missing, std::vector<std::string>{"screenRecording"})
        << "sent to refused clients too";
    EXPECT_EQ(rig.endpoint.clientAccepted(), c.accepted);
    const std::string trash = rig.perform(HelperRequest::trashFull());
    EXPECT_EQ(trash, c.accepted ? HelperProtocol::encode(HelperReply::trashFull(true))
                                : failed(HelperFailure::unsupported));
  }
}

TEST(HelperEndpoint, MissingPermissionsInDeclarationOrder) {
  EndpointRig rig;
  // One rig shakes hands twice with different grants, so the missing list has to be worked out at
  // each handshake and not once when the endpoint is made.
  rig.system->granted.clear();
  EXPECT_EQ(rig.hello(2).missing, (std::vector<std::string>{"accessibility", "screenRecording"}));
  rig.system->granted = {HelperPermission::accessibility, HelperPermission::screenRecording};
  EXPECT_TRUE(rig.hello(2).missing.empty());
}

// The latest handshake decides: hello(1) closes the gate that hello(5) opened. Of the three
// requests just the middle one may reach isTrashFull, hence the count of 1.
TEST(HelperEndpoint, RequestsBeforeOrAfterARefusingHandshakeAreUnsupported) {
  EndpointRig rig;
  EXPECT_EQ(rig.perform(HelperRequest::trashFull()), failed(HelperFailure::unsupported));
  rig.hello(5);
  EXPECT_EQ(rig.perform(HelperRequest::trashFull()),
            HelperProtocol::encode(HelperReply::trashFull(true)));
  rig.hello(1);
  EXPECT_EQ(rig.perform(HelperRequest::trashFull()), failed(HelperFailure::unsupported));
  EXPECT_EQ(rig.system->count("isTrashFull"), 1) << "a refused client never reaches the system";
}

TEST(HelperEndpoint, UndecodableOversizedAndInvalidRequestsAreInvalidRequest) {
  EndpointRig rig;
  rig.hello(5);
  const std::string padded = R"({"trashFull":{}})";
  std::string exactly = padded;
  // The JSON is 16 bytes long, so 16368 spaces go in after the opening brace to make 16384. JSON
  // allows blanks there, so it is still the same request.
  exactly.insert(1, std::string(16384 - padded.size(), ' '));
  ASSERT_EQ(exactly.size(), 16384u);
  EXPECT_EQ(rig.perform(exactly),
            std::vector<std::string>{HelperProtocol::encode(HelperReply::trashFull(true))});
  // One more blank gives 16385 bytes of JSON that is still well formed, so size alone is the
  // ground for refusing it.
  const std::string over = " " + exactly;
  for (const std::string& data :
       {over, std::string(), std::string("{}"), std::string("not json"),
        std::string(R"({"windows":{"pid":-1}})"), std::string(R"({"trashFull":{},"badges":{}})")}) {
    SCOPED_TRACE(data.substr(0, 40));
    EXPECT_EQ(rig.perform(data), std::vector<std::string>{failed(HelperFailure::invalidRequest)});
  }
}

TEST(HelperEndpoint, ReplyAboveTheReplyLimitBecomesSystemRefused) {
  EndpointRig rig;
  rig.hello(5);
  // forTransport leaves Screen Recording out, so it is granted here before any picture is asked
  // for.
  rig.system->granted.insert(HelperPermission::screenRecording);
  // 25 MiB of PNG bytes are more than 32 MiB of Base64: the client would refuse such a reply.
  rig.system->pictureResult = HelperPictureResult::png(vidoduro::Bytes(25u << 20, 0x89));
  EXPECT_EQ(rig.perform(HelperRequest::windowPicture(7, 512)),
            failed(HelperFailure::systemRefused));
  // Just within the limit still travels whole.
  rig.system->pictureResult = HelperPictureResult::png(vidoduro::Bytes(3 * 1024, 0x89));
  // 3072 bytes become 4096 Base64 characters with no padding. Decoding the reply checks that the
  // bytes come back unchanged.
  const auto reply = rig.perform(HelperRequest::windowPicture(7, 512));
  EXPECT_EQ(HelperProtocol::decodeReply(reply),
            HelperReply::picture(vidoduro::Bytes(3 * 1024, 0x89)));
}

TEST(HelperEndpoint, EncodeReplyBoundaries) {
  // A picture whose JSON is exactly the limit is sent; one byte more is replaced.
  const std::string emptyPicture = HelperProtocol::encode(HelperReply::picture({}));
  const std::size_t overhead = emptyPicture.size();
  const std::size_t base64Room = HelperProtocol::maxReplyBytes - overhead;
  // Base64 turns 3 bytes into 4 characters, and the division drops a group that does not fit
  // whole: room for 10 characters gives 10 / 4 = 2 groups, so 6 bytes and 8 characters. Up to 3
  // bytes of the limit can stay unused.
  const std::size_t bytesAtLimit = base64Room / 4 * 3;
  const auto atLimit =
      HelperEndpoint::encodeReply(HelperReply::picture(vidoduro::Bytes(bytesAtLimit, 1)));
  EXPECT_LE(atLimit.size(), HelperProtocol::maxReplyBytes);
  EXPECT_EQ(atLimit.size(), overhead + bytesAtLimit / 3 * 4);
  // Three more bytes add a group of 4 characters, more than the 3 that may be left over, so this
  // reply must be over the limit.
  EXPECT_EQ(HelperEndpoint::encodeReply(HelperReply::picture(vidoduro::Bytes(bytesAtLimit + 3, 1))),
            failed(HelperFailure::systemRefused));
  // To the byte, with a reply whose size any length of text reaches: 33554432 bytes travel as
  // they are, 33554433 are replaced.
  const std::size_t badgeOverhead = HelperProtocol::encode(HelperReply::badges({{"k", ""}})).size();
  for (const std::size_t size : {HelperProtocol::maxReplyBytes - 1, HelperProtocol::maxReplyBytes,
                                 HelperProtocol::maxReplyBytes + 1}) {
    SCOPED_TRACE(size);
    // A 'b' needs no escaping and takes one byte of JSON, so size - badgeOverhead of them make a
    // reply of exactly size bytes.
    const HelperReply badges = HelperReply::badges({{"k", std::string(size - badgeOverhead, 'b')}});
    const std::string sent = HelperEndpoint::encodeReply(badges);
    if (size <= HelperProtocol::maxReplyBytes) {
      EXPECT_EQ(sent.size(), size);
      EXPECT_EQ(sent, HelperProtocol::encode(badges));
    } else {
      EXPECT_EQ(sent, failed(HelperFailure::systemRefused));
    }
  }
  // A reply that cannot be encoded at all goes out as empty data.
  vidoduro::HelperWindow window{};
  // JSON has no number for infinity, which is what makes this reply impossible to encode.
  window.frame.origin.x = std::numeric_limits<double>::infinity();
  EXPECT_EQ(HelperEndpoint::encodeReply(HelperReply::windows({window})), "");
}
