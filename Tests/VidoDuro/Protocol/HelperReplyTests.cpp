/*
 * Fixes the JSON form of helper replies and events and the errors for input that does not fit it.
 * One table of text and value pairs is run through both encode and decodeReply, so the compact
 * form is checked byte for byte in both directions. Separate tables hold forms that only the
 * decoder accepts and forms it must refuse. Events have a further stage: a well-formed event can
 * still break a rule, which gives an invalid error instead of undecodable.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "VidoDuro/Protocol/HelperProtocol.hpp"
#include "VidoDuro/Protocol/HelperReply.hpp"

namespace vidoduro {
namespace {

using CodingError = HelperProtocol::CodingError;

HelperAppMenuEntries fullMenu() {
  return HelperAppMenuEntries{HelperAppMenuItem{1, "New Window"},
                              HelperAppMenuChoiceGroup{"Profiles", {HelperAppMenuItem{2, "Work"}}},
                              {HelperAppMenuItem{3, "Settings\xE2\x80\xA6"}}};
}

TEST(HelperReplyJson, EveryCaseHasItsCompactFormAndReadsBack) {
  // An absent optional is left out of the text, not written as null, as the second systemDock row
  // shows. Frames are written as [[x,y],[width,height]]. The id 4294967295 is the largest 32-bit
  // unsigned value. In the picture row, bytes FF FF FF give four slashes; the last byte FB splits
  // into 62 and 48, which are + and w, followed by two padding signs.
  const std::pair<std::string, HelperReply> cases[] = {
      {R"({"done":{}})", HelperReply::done()},
      {R"({"systemDock":{"_0":{"hiddenByPelmora":true,"hiddenByHelper":true,"autohide":true,"hiddenTimeModifier":false,"orientation":"left"}}})",
       HelperReply::systemDock(HelperSystemDock{true, true, true, false, "left"})},
      {R"({"systemDock":{"_0":{"hiddenByPelmora":false,"hiddenByHelper":false,"autohide":true,"hiddenTimeModifier":true}}})",
       HelperReply::systemDock(HelperSystemDock{false, false, true, true, std::nullopt})},
      {R"({"windows":{"_0":[]}})", HelperReply::windows({})},
      {R"({"windows":{"_0":[{"id":1,"title":"Inbox \/ Mail","frame":[[10,-20],[800,600.5]],"minimized":false,"main":true,"windowNumber":4242},{"id":4294967295,"title":"","frame":[[0,0],[1,1]],"minimized":true,"main":false,"windowNumber":0}]}})",
       HelperReply::windows({HelperWindow{1, "Inbox / Mail", Rect::make(10, -20, 800, 600.5), false, true, 4242},
                             HelperWindow{4294967295u, "", Rect::make(0, 0, 1, 1), true, false, 0}})},
      {R"({"picture":{"_0":"iVBORw=="}})", HelperReply::picture(Bytes{0x89, 'P', 'N', 'G'})},
      {R"({"picture":{"_0":""}})", HelperReply::picture(Bytes{})},
      // Base64's own "/" is escaped like every other slash the encoder writes.
      {R"({"picture":{"_0":"\/\/\/\/+w=="}})", HelperReply::picture(Bytes{0xFF, 0xFF, 0xFF, 0xFB})},
      {R"({"badges":{"_0":{}}})", HelperReply::badges({})},
      {R"({"badges":{"_0":{"\/Applications\/Mail.app":"3","\/Applications\/Slack.app":"•"}}})",
       HelperReply::badges({{"/Applications/Mail.app", "3"}, {"/Applications/Slack.app", "\xE2\x80\xA2"}})},
      {R"({"trashFull":{"_0":false}})", HelperReply::trashFull(false)},
      {R"({"trashFull":{"_0":true}})", HelperReply::trashFull(true)},
      {R"({"appMenuEntries":{"_0":{"others":[]}}})", HelperReply::appMenuEntries(HelperAppMenuEntries::none())},
      {R"({"appMenuEntries":{"_0":{"newWindow":{"handle":1,"title":"New Window"},"choices":{"title":"Profiles","items":[{"handle":2,"title":"Work"}]},"others":[{"handle":3,"title":"Settings…"}]}}})",
       HelperReply::appMenuEntries(fullMenu())},
      {R"({"mediaNowPlaying":{"_0":{"state":"unknown","title":"","artist":""}}})",
       HelperReply::mediaNowPlaying(MediaNowPlaying::unknown())},
      {R"({"mediaNowPlaying":{"_0":{"state":"playing","title":"Song","artist":"Band"}}})",
       HelperReply::mediaNowPlaying(MediaNowPlaying(MediaPlaybackState::playing, "Song", "Band"))},
      {R"({"failed":{"_0":"invalidRequest"}})", HelperReply::failed(HelperFailure::invalidRequest)},
      {R"({"failed":{"_0":"permissionMissing"}})", HelperReply::failed(HelperFailure::permissionMissing)},
      {R"({"failed":{"_0":"targetRefused"}})", HelperReply::failed(HelperFailure::targetRefused)},
      {R"({"failed":{"_0":"systemRefused"}})", HelperReply::failed(HelperFailure::systemRefused)},
      {R"({"failed":{"_0":"unsupported"}})", HelperReply::failed(HelperFailure::unsupported)},
      {R"({"failed":{"_0":"noReply"}})", HelperReply::failed(HelperFailure::noReply)},
  };
  for (const auto& [text, reply] : cases) {
    SCOPED_TRACE(text);
    // Comparing the exact text also fixes the key order, the omission of spaces and the escaping
    // of slashes, none of which a round trip alone would notice.
    EXPECT_EQ(HelperProtocol::encode(reply), text);
    EXPECT_EQ(HelperProtocol::decodeReply(text), reply);
  }
}

TEST(HelperReplyJson, EqualityComparesCaseAndPayload) {
  EXPECT_NE(HelperReply::trashFull(true), HelperReply::trashFull(false));
  // These differ only by a trailing zero byte, so the length has to count in the comparison.
  EXPECT_NE(HelperReply::picture(Bytes{1}), HelperReply::picture(Bytes{1, 0}));
  EXPECT_NE(HelperReply::badges({{"/a", "1"}}), HelperReply::badges({{"/a", "2"}}));
  EXPECT_NE(HelperReply::done(), HelperReply::failed(HelperFailure::noReply));
  // The case name is the same word that serves as the outer key in the JSON.
  EXPECT_EQ(HelperReply::done().caseName(), "done");
  EXPECT_EQ(HelperReply::failed(HelperFailure::noReply).caseName(), "failed");
}

// JSON has no form for infinity or NaN, so encoding must throw instead of producing text that
// could not be read back. One frame has an infinite width, the other a NaN as its x position.
TEST(HelperReplyJson, NonFiniteWindowFrameFailsToEncode) {
  const double inf = std::numeric_limits<double>::infinity();
  const HelperWindow window{1, "w", Rect::make(0, 0, inf, 10), false, true, 2};
  EXPECT_THROW(HelperProtocol::encode(HelperReply::windows({window})), EncodingError);
  const HelperWindow nanWindow{1, "w", Rect::make(std::nan(""), 0, 10, 10), false, true, 2};
  EXPECT_THROW(HelperProtocol::encode(HelperReply::windows({nanWindow})), EncodingError);
}

TEST(HelperReplyDecoding, AcceptsWhatTheFormAllows) {
  // The decoder is looser than the encoder: it skips unknown keys both beside the case and inside
  // its payload, and reads null for an optional field as absent. None of these texts would come
  // back unchanged from encode.
  const std::pair<const char*, HelperReply> cases[] = {
      {R"({"done":{"extra":1}})", HelperReply::done()},
      {R"({"zzz":1,"done":{}})", HelperReply::done()},
      {R"({"systemDock":{"_0":{"hiddenByPelmora":true,"hiddenByHelper":false,"autohide":true,"hiddenTimeModifier":false,"orientation":null}}})",
       HelperReply::systemDock(HelperSystemDock{true, false, true, false, std::nullopt})},
      {R"({"trashFull":{"_0":true,"_1":false}})", HelperReply::trashFull(true)},
      {R"({"appMenuEntries":{"_0":{"others":[],"newWindow":null}}})",
       HelperReply::appMenuEntries(HelperAppMenuEntries::none())},
  };
  for (const auto& [text, reply] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(HelperProtocol::decodeReply(std::string_view(text)), reply);
  }
}

TEST(HelperReplyDecoding, RefusesMalformedRepliesAsUndecodable) {
  // The rows break the form in different ways: no case or two cases, a repeated case, a payload
  // that is not an object, a missing field, or a value of the wrong type. Names of enum values are
  // case-sensitive, so PermissionMissing is refused. Base64 must have its full padding and contain
  // no spaces. A negative window id does not fit the unsigned field.
  const char* refused[] = {
      "",
      "{}",
      R"({"done":true})",
      R"({"done":null})",
      R"({"done":{},"failed":{"_0":"noReply"}})",
      R"({"failed":{"_0":"noReply"},"failed":{"_0":"unsupported"}})",
      R"({"failed":{"_0":"PermissionMissing"}})",
      R"({"failed":{"_0":"other"}})",
      R"({"failed":{}})",
      R"({"failed":"unsupported"})",
      R"({"systemDock":{"_0":{"hiddenByPelmora":true,"hiddenByHelper":true,"autohide":true}}})",
      R"({"systemDock":{"_0":{"hiddenByPelmora":1,"hiddenByHelper":true,"autohide":true,"hiddenTimeModifier":false}}})",
      R"({"systemDock":{"_0":{"hiddenByPelmora":true,"hiddenByHelper":true,"autohide":true,"hiddenTimeModifier":false,"orientation":3}}})",
      R"({"windows":{"_0":[{"id":1,"title":"t","frame":[[0,0],[1,1]],"minimized":false,"main":true}]}})",
      R"({"windows":{"_0":[{"id":-1,"title":"t","frame":[[0,0],[1,1]],"minimized":false,"main":true,"windowNumber":1}]}})",
      R"({"windows":{"_0":{}}})",
      R"({"picture":{"_0":"iVBORw="}})",
      R"({"picture":{"_0":"iVBO Rw=="}})",
      R"({"picture":{"_0":[137,80]}})",
      R"({"badges":{"_0":{"\/a":3}}})",
      R"({"badges":{"_0":[]}})",
      R"({"trashFull":{}})",
      R"({"appMenuEntries":{"_0":{}}})",
      R"({"appMenuEntries":{"_0":{"others":[{"handle":0}]}}})",
      R"({"mediaNowPlaying":{"_0":{"state":"Playing","title":"","artist":""}}})",
      R"({"mediaNowPlaying":{"_0":{"state":"playing","title":""}}})",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    try {
      HelperProtocol::decodeReply(std::string_view(text));
      ADD_FAILURE() << "decoded";
    } catch (const CodingError& error) {
      // The cause inside the JSON is not passed on; these failures share the one undecodable case.
      // An exception of another type would escape this catch and fail the test.
      EXPECT_EQ(error, CodingError::undecodable());
    }
  }
}

TEST(HelperEventJson, WindowsChangedRoundTrips) {
  const HelperEvent event = HelperEvent::windowsChanged({512, 733});
  EXPECT_EQ(HelperProtocol::encode(event), R"({"windowsChanged":{"pids":[512,733]}})");
  EXPECT_EQ(HelperProtocol::decodeEvent(std::string_view(R"({"windowsChanged":{"pids":[512,733]}})")), event);
  // Unknown keys are skipped in events as they are in replies, at both levels.
  EXPECT_EQ(HelperProtocol::decodeEvent(std::string_view(R"({"other":1,"windowsChanged":{"pids":[1],"x":2}})")),
            HelperEvent::windowsChanged({1}));
}

// Writes count consecutive ids beginning at first: a count of 2 gives [1,2], and 0 gives an empty
// list. With the default first the ids are positive, so only their number can break a rule.
std::string pidsJson(std::size_t count, std::int32_t first = 1) {
  std::string out = R"({"windowsChanged":{"pids":[)";
  for (std::size_t i = 0; i < count; ++i) out += (i ? "," : "") + std::to_string(first + static_cast<std::int32_t>(i));
  return out + "]}}";
}

TEST(HelperEventDecoding, ValidationAndRefusals) {
  // 128 ids is the largest accepted list, and 129 is refused in the table below. Both texts are
  // only some hundred bytes long, far under the 4096-byte event limit, so it is the count that
  // decides.
  EXPECT_EQ(HelperProtocol::decodeEvent(pidsJson(128)).as<HelperEvent::WindowsChanged>()->pids.size(), 128u);
  // The expected error tells the two stages apart. An empty list, 129 ids, or a zero or negative
  // id anywhere in the list is read correctly and then breaks the rule, so it is invalid. The id
  // 4294967296 does not fit the field and fails while it is being read, so it is undecodable.
  const std::pair<std::string, CodingError> cases[] = {
      {pidsJson(0), CodingError::invalid("invalid event")},
      {pidsJson(129), CodingError::invalid("invalid event")},
      {R"({"windowsChanged":{"pids":[5,0,7]}})", CodingError::invalid("invalid event")},
      {R"({"windowsChanged":{"pids":[5,7,-1]}})", CodingError::invalid("invalid event")},
      {R"({"windowsChanged":{}})", CodingError::undecodable()},
      {R"({"windowsChanged":{"pids":[4294967296]}})", CodingError::undecodable()},
      {R"({"windowsChanged":{"pids":[1.5]}})", CodingError::undecodable()},
      {R"({"windowsChanged":{"pids":"1"}})", CodingError::undecodable()},
      {R"({"windowsChanged":[]})", CodingError::undecodable()},
      {R"({"WindowsChanged":{"pids":[1]}})", CodingError::undecodable()},
      {"{}", CodingError::undecodable()},
      // The one case named twice: the reader cannot tell which was meant.
      {R"({"windowsChanged":{"pids":[1]},"windowsChanged":{"pids":[2]}})", CodingError::undecodable()},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    try {
      HelperProtocol::decodeEvent(text);
      ADD_FAILURE() << "decoded";
    } catch (const CodingError& error) {
      EXPECT_EQ(error, expected);
    }
  }
  // Calling problem on events built in code tests the rule without any JSON: the factory accepts
  // an empty list, and only problem reports it.
  EXPECT_EQ(HelperEvent::windowsChanged({}).problem(), "invalid event");
  EXPECT_EQ(HelperEvent::windowsChanged({1, 2}).problem(), std::nullopt);
}

}  // namespace
}  // namespace vidoduro
