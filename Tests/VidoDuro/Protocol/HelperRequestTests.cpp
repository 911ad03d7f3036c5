/*
 * Covers helper requests from their JSON form to the rules their values must meet. kindCases
 * supplies requests with their text, operation and permission, and one test runs them through
 * encoding, decoding and lookup. The validation tests build JSON with small text helpers and pass
 * it to expectProblems, which reads it once without the rules and once through decodeRequest.
 * Decoding thus has two stages with separate errors: text of the wrong form is undecodable, while
 * a well-formed request that breaks a rule is invalid and carries that rule's message.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>
#include <vector>

#include "VidoDuro/Protocol/HelperProtocol.hpp"
#include "VidoDuro/Protocol/HelperRequest.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {
namespace {

using Op = HelperOperation;
using Perm = HelperPermission;
using R = HelperRequest;

// The text of the zone that sampleZone builds; the two must be changed together. There is no
// endCorner key because the value has none.
constexpr const char* zoneJson =
    R"({"displayUUID":"37D8832A-2D66-02CA-B9F7-8F30A301B230","edge":"bottom","rect":[[0,1078],[1920,2]],)"
    R"("liftCoordinate":1077,"startCorner":[[0,1074],[6,6]]})";

// The strip and the corner both end at y = 1080: 1078 + 2 and 1074 + 6. Other tests copy this zone
// and spoil one field.
PinGuardZone sampleZone() {
  return PinGuardZone{"37D8832A-2D66-02CA-B9F7-8F30A301B230", DockEdge::bottom, Rect::make(0, 1078, 1920, 2), 1077,
                      Rect::make(0, 1074, 6, 6), std::nullopt};
}

struct KindCase {
  std::string json;  // the compact form the encoder writes
  HelperRequest request;
  // Several kinds may share one operation, as trashFull and openTrash do.
  Op operation;
  // Empty when the request needs no permission.
  std::optional<Perm> permission;
};

// Holds at least one row for each kind of request. A kind appears more than once where the payload
// changes the answer: hiding the system dock needs accessibility while showing it again needs
// nothing and counts as another operation, and edgeClamp needs a permission only when it has
// zones.
std::vector<KindCase> kindCases() {
  const Rect frame = Rect::make(40, 60, 800, 600);
  // The brightness step 0.0625 is 1/16, which a float holds exactly, so its text has no rounding
  // digits.
  return {
      {R"({"systemDockState":{}})", R::systemDockState(), Op::systemDockRead, std::nullopt},
      {R"({"setSystemDockHidden":{"_0":true}})", R::setSystemDockHidden(true), Op::systemDockHide, Perm::accessibility},
      {R"({"setSystemDockHidden":{"_0":false}})", R::setSystemDockHidden(false), Op::systemDockRestore, std::nullopt},
      {R"({"forceRestoreSystemDock":{}})", R::forceRestoreSystemDock(), Op::systemDockRestore, std::nullopt},
      {R"({"finishSystemDockHide":{}})", R::finishSystemDockHide(), Op::systemDockHide, Perm::accessibility},
      {R"({"restartIgnoredSystemDockHide":{}})", R::restartIgnoredSystemDockHide(), Op::systemDockHide,
       Perm::accessibility},
      {std::string(R"({"edgeClamp":{"_0":[)") + zoneJson + "]}}", R::edgeClamp({sampleZone()}),
       Op::systemDockEdgeClamp, Perm::accessibility},
      {R"({"edgeClamp":{"_0":[]}})", R::edgeClamp({}), Op::systemDockEdgeClamp, std::nullopt},
      // Zones keep their order; each corner is written only when present.
      {std::string(R"({"edgeClamp":{"_0":[)") + zoneJson +
           R"(,{"displayUUID":"B","edge":"right","rect":[[2558,0],[2,1440]],"liftCoordinate":2557.5,)"
           R"("endCorner":[[2554,1434],[6,6]]}]}})",
       R::edgeClamp({sampleZone(), PinGuardZone{"B", DockEdge::right, Rect::make(2558, 0, 2, 1440), 2557.5,
                                                std::nullopt, Rect::make(2554, 1434, 6, 6)}}),
       Op::systemDockEdgeClamp, Perm::accessibility},
      {R"({"windows":{"pid":512}})", R::windows(512), Op::windowList, Perm::accessibility},
      {R"({"windowAction":{"pid":512,"window":3,"action":"minimize"}})",
       R::windowAction(512, 3, HelperWindowAction::minimize), Op::windowAction, Perm::accessibility},
      {R"({"placeWindow":{"pid":512,"window":3,"frame":[[40,60],[800,600]]}})", R::placeWindow(512, 3, frame),
       Op::windowPlace, Perm::accessibility},
      {R"({"avoid":{"pid":512,"window":3,"frame":[[40,60],[800,600]]}})", R::avoid(512, 3, frame), Op::windowAvoid,
       Perm::accessibility},
      {R"({"makeRoom":{"pid":512,"window":3,"frame":[[40,60],[800,600]]}})", R::makeRoom(512, 3, frame),
       Op::fullScreenMakeRoom, Perm::accessibility},
      {R"({"windowPicture":{"window":4242,"maxPixels":512}})", R::windowPicture(4242, 512), Op::windowPicture,
       Perm::screenRecording},
      {R"({"media":{"_0":"playPause"}})", R::media(HelperMediaCommand::playPause), Op::mediaControl, std::nullopt},
      {R"({"badges":{}})", R::badges(), Op::badges, Perm::accessibility},
      {R"({"quit":{"pid":512,"force":true}})", R::quit(512, true), Op::quitApp, std::nullopt},
      {R"({"trashFull":{}})", R::trashFull(), Op::trashShow, std::nullopt},
      {R"({"openTrash":{}})", R::openTrash(), Op::trashShow, std::nullopt},
      {R"({"emptyTrash":{}})", R::emptyTrash(), Op::trashEmpty, std::nullopt},
      {R"({"key":{"_0":"copy","pid":512}})", R::key(HelperKeyCommand::copy, 512), Op::keyCommand, Perm::accessibility},
      {R"({"brightness":{"delta":0.0625}})", R::brightness(0.0625f), Op::displayBrightness, std::nullopt},
      {R"({"watchWindows":{"pid":512}})", R::watchWindows(512), Op::windowEvents, Perm::accessibility},
      {R"({"unwatchWindows":{"pid":512}})", R::unwatchWindows(512), Op::windowEvents, std::nullopt},
      {R"({"appMenuEntries":{"pid":512}})", R::appMenuEntries(512), Op::appMenuEntries, Perm::accessibility},
      {R"({"performAppMenuEntry":{"pid":512,"handle":9}})", R::performAppMenuEntry(512, 9), Op::appMenuEntries,
       Perm::accessibility},
      {R"({"showAllWindows":{"bundlePath":"\/Applications\/Safari.app"}})", R::showAllWindows("/Applications/Safari.app"),
       Op::showAllWindows, Perm::accessibility},
      {R"({"relaunchFinder":{}})", R::relaunchFinder(), Op::relaunchFinder, std::nullopt},
      {R"({"mediaNowPlaying":{"player":"music","pid":512}})", R::mediaNowPlaying(MediaPlayer::music, 512),
       Op::mediaControl, std::nullopt},
      {R"({"mediaCommand":{"player":"music","pid":512,"command":"next"}})",
       R::mediaCommand(MediaPlayer::music, 512, MediaCommand::next), Op::mediaControl, std::nullopt},
  };
}

TEST(HelperRequestKinds, EveryKindRoundTripsWithItsOperationAndPermission) {
  // Collects the variant index of each row's request, so that a kind without a row is noticed
  // after the loop.
  std::set<std::size_t> kindsSeen;
  for (const KindCase& c : kindCases()) {
    SCOPED_TRACE(c.json);
    kindsSeen.insert(c.request.kind.index());
    EXPECT_EQ(HelperProtocol::encode(c.request), c.json);
    const HelperRequest decoded = HelperProtocol::decodeRequest(c.json);
    EXPECT_EQ(decoded, c.request);
    EXPECT_EQ(decoded.operation(), c.operation);
    EXPECT_EQ(decoded.requiredPermission(), c.permission);
    // The rows must also satisfy the validation rules, since decodeRequest would otherwise have
    // thrown above.
    EXPECT_EQ(decoded.problem(), std::nullopt);
    // Skips the opening brace and quote and compares as many characters as the name has: for
    // windows, the seven characters from position 2. The JSON key and kindName must therefore be
    // the same word.
    EXPECT_EQ(c.json.substr(2, decoded.kindName().size()), decoded.kindName());
  }
  // Fails when a kind is added to the variant without a row in kindCases. The fixed 28 below makes
  // a change in the number of kinds a deliberate step.
  EXPECT_EQ(kindsSeen.size(), std::variant_size_v<HelperRequest::Kind>);
  EXPECT_EQ(std::variant_size_v<HelperRequest::Kind>, 28u);
}

TEST(HelperRequestKinds, EqualityLooksAtKindAndPayload) {
  EXPECT_EQ(R::windows(5), R::windows(5));
  EXPECT_NE(R::windows(5), R::windows(6));
  // The payloads are equal here, so the kind alone makes the difference; the next pair has no
  // payload at all.
  EXPECT_NE(R::windows(5), R::watchWindows(5));
  EXPECT_NE(R::trashFull(), R::openTrash());
}

// ---- validation

struct ProblemCase {
  std::string json;
  // The expected rule message, or empty when the request must be accepted.
  std::optional<std::string> problem;
};

// Writes a request for the kinds that share the shape of pid, window and frame. The frame is
// inserted as raw JSON, so a test controls the exact digits, as in 100000.001.
std::string placeJson(const char* kind, int pid, int window, const std::string& frame) {
  return std::string("{\"") + kind + "\":{\"pid\":" + std::to_string(pid) + ",\"window\":" + std::to_string(window) +
         ",\"frame\":" + frame + "}}";
}

// Writes one zone with the edge fixed to left. The rect, lift and corners are raw JSON, and
// corners must begin with its own comma because it is placed directly after the lift value.
std::string zone(const std::string& displayUUID, const std::string& rect, const std::string& lift,
                 const std::string& corners = "") {
  return R"({"displayUUID":")" + displayUUID + R"(","edge":"left","rect":)" + rect + R"(,"liftCoordinate":)" + lift +
         corners + "}";
}

// Wraps zone texts in an edgeClamp request, with a comma before each zone but the first. No zones
// gives an empty list, which is a valid request.
std::string clamp(const std::vector<std::string>& zones) {
  std::string list;
  for (const auto& z : zones) list += (list.empty() ? "" : ",") + z;
  return R"({"edgeClamp":{"_0":[)" + list + "]}}";
}

// Counts copies, not bytes: 64 copies of a three-byte character make 192 bytes.
std::string repeat(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

std::string showAll(const std::string& pathJson) { return R"({"showAllWindows":{"bundlePath":")" + pathJson + "\"}}"; }

// Checks each case along two routes. Plain decoding must succeed even for a refused request, which
// shows that the text is well formed and that problem finds the fault. decodeRequest must then
// throw an invalid error with the same message, or return an equal request when there is no
// problem.
void expectProblems(const std::vector<ProblemCase>& cases) {
  for (const ProblemCase& c : cases) {
    // Long paths and lists of 17 zones would swamp the failure message, so only the start is
    // shown.
    SCOPED_TRACE(c.json.substr(0, 200));
    const HelperRequest request = json::decode<HelperRequest>(c.json);
    EXPECT_EQ(request.problem(), c.problem);
    if (c.problem) {
      try {
        HelperProtocol::decodeRequest(c.json);
        ADD_FAILURE() << "decoded";
      } catch (const HelperProtocol::CodingError& error) {
        EXPECT_EQ(error, HelperProtocol::CodingError::invalid(*c.problem));
      }
    } else {
      EXPECT_EQ(HelperProtocol::decodeRequest(c.json), request);
    }
  }
}

TEST(HelperRequestValidation, ProcessRuleForEveryKindThatNamesAProcess) {
  // Each template has one # where the process id goes, and its other values are valid, so the id
  // alone decides the outcome.
  const char* kinds[] = {
      R"({"windows":{"pid":#}})",
      R"({"windowAction":{"pid":#,"window":3,"action":"close"}})",
      R"({"placeWindow":{"pid":#,"window":3,"frame":[[0,0],[10,10]]}})",
      R"({"avoid":{"pid":#,"window":3,"frame":[[0,0],[10,10]]}})",
      R"({"makeRoom":{"pid":#,"window":3,"frame":[[0,0],[10,10]]}})",
      R"({"quit":{"pid":#,"force":false}})",
      R"({"key":{"_0":"undo","pid":#}})",
      R"({"watchWindows":{"pid":#}})",
      R"({"unwatchWindows":{"pid":#}})",
      R"({"appMenuEntries":{"pid":#}})",
      R"({"performAppMenuEntry":{"pid":#,"handle":2}})",
      R"({"mediaNowPlaying":{"player":"spotify","pid":#}})",
      R"({"mediaCommand":{"player":"spotify","pid":#,"command":"previous"}})",
  };
  std::vector<ProblemCase> cases;
  for (const char* kind : kinds) {
    // The ids run from the smallest to the largest 32-bit signed value, so they can all be read
    // and only the rule can refuse them. 1 is the smallest accepted id.
    for (const char* pid : {"0", "-5", "-2147483648", "1", "2147483647"}) {
      std::string text = kind;
      text.replace(text.find('#'), 1, pid);
      // Looking at the first character is enough for this list, because none of the positive ids
      // begins with a zero.
      const bool refused = pid[0] == '0' || pid[0] == '-';
      cases.push_back({text, refused ? std::optional<std::string>("invalid process") : std::nullopt});
    }
  }
  expectProblems(cases);
}

// The rules run in a fixed order: process, then window or handle, then frame. A request that
// breaks several reports the first, so pid 0 with window 0 and a tiny frame is an invalid process.
TEST(HelperRequestValidation, HandleAndFrameRulesInOrder) {
  const std::string good = "[[40,60],[800,600]]";
  // The rows mark the edges of the frame rule. Positions are accepted from -100000 to 100000
  // inclusive. Sizes of 1 and 100000 are accepted, while 0, 0.5, negative values and 100001 are
  // refused. An entry menu handle of zero gives the same message as a window of zero.
  expectProblems({
      {R"({"windowAction":{"pid":0,"window":0,"action":"close"}})", "invalid process"},
      {R"({"windowAction":{"pid":7,"window":0,"action":"close"}})", "invalid window"},
      {R"({"performAppMenuEntry":{"pid":7,"handle":0}})", "invalid window"},
      {R"({"performAppMenuEntry":{"pid":0,"handle":0}})", "invalid process"},
      {placeJson("placeWindow", 0, 0, "[[0,0],[0.5,0.5]]"), "invalid process"},
      {placeJson("placeWindow", 7, 0, "[[0,0],[0.5,0.5]]"), "invalid window"},
      {placeJson("placeWindow", 7, 3, "[[0,0],[0.5,600]]"), "invalid frame"},
      {placeJson("avoid", 7, 0, good), "invalid window"},
      {placeJson("avoid", 7, 3, "[[0,0],[800,0]]"), "invalid frame"},
      {placeJson("makeRoom", 7, 0, good), "invalid window"},
      {placeJson("makeRoom", 7, 3, "[[0,100001],[800,600]]"), "invalid frame"},
      {placeJson("placeWindow", 7, 3, "[[-100000,-100000],[800,600]]"), std::nullopt},
      {placeJson("placeWindow", 7, 3, "[[100000,100000],[800,600]]"), std::nullopt},
      {placeJson("placeWindow", 7, 3, "[[100000.001,0],[800,600]]"), "invalid frame"},
      {placeJson("placeWindow", 7, 3, "[[-100000.5,0],[800,600]]"), "invalid frame"},
      {placeJson("placeWindow", 7, 3, "[[0,-100001],[800,600]]"), "invalid frame"},
      {placeJson("placeWindow", 7, 3, "[[0,0],[100000,1]]"), std::nullopt},
      {placeJson("placeWindow", 7, 3, "[[0,0],[100001,600]]"), "invalid frame"},
      {placeJson("placeWindow", 7, 3, "[[0,0],[800,100001]]"), "invalid frame"},
      {placeJson("placeWindow", 7, 3, "[[0,0],[800,0.5]]"), "invalid frame"},
      {placeJson("placeWindow", 7, 3, "[[0,0],[-800,600]]"), "invalid frame"},
  });
}

// These requests are built in code because no JSON number is infinite or NaN. problem must catch
// such values itself, and encode must throw instead of writing them.
TEST(HelperRequestValidation, NonFiniteFrameIsAProblemThoughJsonCannotCarryIt) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(R::placeWindow(7, 3, Rect::make(0, 0, inf, 10)).problem(), "invalid frame");
  EXPECT_EQ(R::avoid(7, 3, Rect::make(std::nan(""), 0, 10, 10)).problem(), "invalid frame");
  EXPECT_EQ(R::brightness(std::numeric_limits<float>::quiet_NaN()).problem(), "invalid brightness step");
  EXPECT_THROW(HelperProtocol::encode(R::makeRoom(7, 3, Rect::make(0, -inf, 10, 10))), EncodingError);
  EXPECT_THROW(HelperProtocol::encode(R::brightness(std::numeric_limits<float>::infinity())), EncodingError);
  // The other fields stay valid, so the lift coordinate alone causes both failures.
  PinGuardZone zone = sampleZone();
  zone.liftCoordinate = std::nan("");
  EXPECT_EQ(R::edgeClamp({zone}).problem(), "invalid zone");
  EXPECT_THROW(HelperProtocol::encode(R::edgeClamp({zone})), EncodingError);
}

TEST(HelperRequestValidation, PictureAndBrightnessLimits) {
  // Picture sizes run from 16 to 4096 inclusive, and the window is checked before the size. A
  // brightness step must lie between -1 and 1 and differ from zero, with minus zero counting as
  // zero. There is no smallest step: 1e-30 is still above zero as a float, so it passes.
  expectProblems({
      {R"({"windowPicture":{"window":1,"maxPixels":15}})", "invalid picture size"},
      {R"({"windowPicture":{"window":1,"maxPixels":16}})", std::nullopt},
      {R"({"windowPicture":{"window":1,"maxPixels":4096}})", std::nullopt},
      {R"({"windowPicture":{"window":1,"maxPixels":4097}})", "invalid picture size"},
      {R"({"windowPicture":{"window":1,"maxPixels":-1}})", "invalid picture size"},
      {R"({"windowPicture":{"window":1,"maxPixels":9223372036854775807}})", "invalid picture size"},
      {R"({"windowPicture":{"window":0,"maxPixels":512}})", "invalid window"},
      {R"({"windowPicture":{"window":0,"maxPixels":-1}})", "invalid window"},
      {R"({"brightness":{"delta":0}})", "invalid brightness step"},
      {R"({"brightness":{"delta":-0}})", "invalid brightness step"},
      {R"({"brightness":{"delta":-0.0}})", "invalid brightness step"},
      {R"({"brightness":{"delta":1}})", std::nullopt},
      {R"({"brightness":{"delta":-1}})", std::nullopt},
      {R"({"brightness":{"delta":1.5}})", "invalid brightness step"},
      {R"({"brightness":{"delta":-2}})", "invalid brightness step"},
      {R"({"brightness":{"delta":1e-30}})", std::nullopt},
  });
}

TEST(HelperRequestValidation, ZoneRules) {
  const std::string rect = "[[0,0],[2,900]]";
  const std::string good = zone("D1", rect, "3");
  // A width of zero makes this zone invalid by itself; it is used to show which check comes first.
  const std::string bad = zone("D1", "[[0,0],[0,900]]", "3");
  const std::string euro = "\xE2\x82\xAC";  // three UTF-8 bytes, one character
  // The number of zones is checked before the zones themselves: 17 bad ones report too many zones,
  // not an invalid zone. A display name may have 64 characters as a reader sees them, so 64
  // letters with combining marks pass although they hold 128 code points and 192 bytes. The lift
  // coordinate may reach 100000 in either direction. A corner must have a usable size if present,
  // and null counts as absent.
  expectProblems({
      {clamp({}), std::nullopt},
      {clamp(std::vector<std::string>(16, good)), std::nullopt},
      {clamp(std::vector<std::string>(17, good)), "too many zones"},
      {clamp(std::vector<std::string>(17, bad)), "too many zones"},
      {clamp({good, bad}), "invalid zone"},
      {clamp({zone(repeat("A", 64), rect, "3")}), std::nullopt},
      {clamp({zone(repeat("A", 65), rect, "3")}), "invalid zone"},
      {clamp({zone(repeat(euro, 64), rect, "3")}), std::nullopt},
      {clamp({zone(repeat(euro, 65), rect, "3")}), "invalid zone"},
      // A letter with a combining mark is one character of three bytes.
      {clamp({zone(repeat("e\xCC\x81", 64), rect, "3")}), std::nullopt},
      {clamp({zone("D1", rect, "100000")}), std::nullopt},
      {clamp({zone("D1", rect, "-100000")}), std::nullopt},
      {clamp({zone("D1", rect, "100000.01")}), "invalid zone"},
      {clamp({zone("D1", rect, "-1e300")}), "invalid zone"},
      {clamp({zone("D1", "[[0,-100001],[2,900]]", "3")}), "invalid zone"},
      {clamp({zone("D1", rect, "3", R"(,"startCorner":[[0,0],[2,6]])")}), std::nullopt},
      {clamp({zone("D1", rect, "3", R"(,"endCorner":[[0,894],[2,0]])")}), "invalid zone"},
      {clamp({zone("D1", rect, "3", R"(,"startCorner":[[0,0],[0.5,6]],"endCorner":[[0,894],[2,6]])")}),
       "invalid zone"},
      {clamp({zone("D1", rect, "3", R"(,"startCorner":null)")}), std::nullopt},
  });
}

TEST(HelperRequestValidation, BundlePathRule) {
  // The slash and 1023 letters make exactly 1024 bytes, the longest accepted path; one more letter
  // is refused below.
  const std::string kiloPath = "/" + repeat("a", 1023);
  // A path must be absolute and free of zero bytes. Two dots are refused only as a whole
  // component, also at the end, so ..Safari.app and three dots pass. Doubled slashes, a trailing
  // slash and a single dot are accepted.
  expectProblems({
      {showAll(R"(\/Applications\/Safari.app)"), std::nullopt},
      {showAll("Applications/Safari.app"), "invalid bundle path"},
      {showAll(""), "invalid bundle path"},
      {showAll(kiloPath), std::nullopt},
      {showAll(kiloPath + "a"), "invalid bundle path"},
      {showAll("/Applications/\\u0000Safari.app"), "invalid bundle path"},
      {showAll("/Applications/../../etc"), "invalid bundle path"},
      {showAll("/Applications/Safari.app/.."), "invalid bundle path"},
      {showAll("/.."), "invalid bundle path"},
      {showAll("//Applications//Safari.app/"), std::nullopt},
      {showAll("/Applications/..Safari.app"), std::nullopt},
      {showAll("/Applications/.../Safari.app"), std::nullopt},
      {showAll("/Applications/./Safari.app"), std::nullopt},
  });
  // 1024 bytes counted in UTF-8, not in characters.
  EXPECT_EQ(R::showAllWindows("/" + repeat("\xC3\xA9", 511) + "a").problem(), std::nullopt);
  // Each accented letter takes two bytes, so this path has 1 + 512 × 2 = 1025 bytes but only 513
  // characters. The one before has 1 + 511 × 2 + 1 = 1024 bytes and just fits.
  EXPECT_EQ(R::showAllWindows("/" + repeat("\xC3\xA9", 512)).problem(), "invalid bundle path");
}

TEST(HelperRequestValidation, PayloadFreeKindsNeverHaveAProblem) {
  // Two of these do carry a value, a flag and a media command, but no value of theirs is under a
  // rule.
  for (const HelperRequest& r :
       {R::systemDockState(), R::setSystemDockHidden(true), R::forceRestoreSystemDock(), R::finishSystemDockHide(),
        R::restartIgnoredSystemDockHide(), R::media(HelperMediaCommand::next), R::badges(), R::trashFull(),
        R::openTrash(), R::emptyTrash(), R::relaunchFinder()}) {
    EXPECT_EQ(r.problem(), std::nullopt) << r.kindName();
  }
}

// ---- decoding

TEST(HelperRequestDecoding, RefusesMalformedRequestsAsUndecodable) {
  // Several rows lie just beyond a type's range: 2147483648 for the process id, 4294967296 for the
  // window, 9223372036854775808 for maxPixels and 1e39 for the float step. They fail while being
  // read, unlike a pid of 0, which is read and then breaks a rule. The last rows are broken as
  // text: a missing brace, a stray byte after a complete object, and half of a surrogate pair.
  const char* refused[] = {
      "",
      "{}",
      "[]",
      "null",
      R"("windows")",
      R"({"windows":{"pid":1},"badges":{}})",
      R"({"windows":{"pid":1},"windows":{"pid":2}})",
      R"({"badges":null})",
      R"({"badges":[]})",
      R"({"badges":true})",
      R"({"Windows":{"pid":1}})",
      R"({"windows":{}})",
      R"({"windows":{"pid":null}})",
      R"({"windows":{"pid":"1"}})",
      R"({"windows":{"pid":1.5}})",
      R"({"windows":{"pid":true}})",
      R"({"windows":{"pid":2147483648}})",
      R"({"windows":{"pid":-2147483649}})",
      R"({"windowAction":{"pid":1,"window":-1,"action":"close"}})",
      R"({"windowAction":{"pid":1,"window":4294967296,"action":"close"}})",
      R"({"windowAction":{"pid":1,"window":1,"action":"Close"}})",
      R"({"windowAction":{"pid":1,"window":1,"action":"open"}})",
      R"({"windowAction":{"pid":1,"window":1}})",
      R"({"setSystemDockHidden":{"_0":1}})",
      R"({"setSystemDockHidden":{}})",
      R"({"placeWindow":{"pid":1,"window":1,"frame":[40,60,800,600]}})",
      R"({"placeWindow":{"pid":1,"window":1,"frame":[[40,60],[800]]}})",
      R"({"placeWindow":{"pid":1,"window":1,"frame":[[40,60],[800,600],[1,1]]}})",
      R"({"placeWindow":{"pid":1,"window":1,"frame":{"x":1,"y":1,"width":1,"height":1}}})",
      R"({"windowPicture":{"window":1,"maxPixels":9223372036854775808}})",
      R"({"windowPicture":{"window":1}})",
      R"({"brightness":{"delta":1e39}})",
      R"({"brightness":{"delta":"0.5"}})",
      R"({"media":{"_0":"PlayPause"}})",
      R"({"key":{"_0":"cut","pid":1}})",
      R"({"key":{"pid":1}})",
      R"({"quit":{"pid":1}})",
      R"({"showAllWindows":{"bundlePath":1}})",
      R"({"mediaCommand":{"player":"Music","pid":1,"command":"next"}})",
      R"({"mediaCommand":{"player":"music","pid":1,"command":"playpause"}})",
      R"({"mediaNowPlaying":{"pid":1}})",
      R"({"edgeClamp":{"_0":{}}})",
      R"({"edgeClamp":{}})",
      R"({"edgeClamp":{"_0":[{"displayUUID":"D","rect":[[0,0],[1,1]],"liftCoordinate":0}]}})",
      R"({"edgeClamp":{"_0":[{"displayUUID":"D","edge":"Left","rect":[[0,0],[1,1]],"liftCoordinate":0}]}})",
      R"({"edgeClamp":{"_0":[{"displayUUID":"D","edge":"left","rect":[[0,0],[1,1]],"liftCoordinate":"0"}]}})",
      R"({"windows":{"pid":1})",
      "{\"windows\":{\"pid\":1}}\xFF",
      R"({"showAllWindows":{"bundlePath":"\ud800"}})",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    try {
      HelperProtocol::decodeRequest(std::string_view(text));
      ADD_FAILURE() << "decoded";
    } catch (const HelperProtocol::CodingError& error) {
      // Reading errors of different kinds are folded into this one case, so a caller learns
      // nothing about which part of the text was wrong.
      EXPECT_EQ(error, HelperProtocol::CodingError::undecodable());
    }
  }
}

TEST(HelperRequestDecoding, IgnoresKeysThatNameNoKindAndUnknownPayloadKeys) {
  // An unknown key does not count towards the single kind a request must name, whichever side of
  // it the key stands on. A window key inside windows is skipped too, although other kinds use it.
  // White space around the tokens is allowed.
  const std::pair<const char*, HelperRequest> accepted[] = {
      {R"({"windows":{"pid":1},"extra":{}})", R::windows(1)},
      {R"({"extra":[1,2],"windows":{"pid":1}})", R::windows(1)},
      {R"({"badges":{"x":1}})", R::badges()},
      {R"({"windows":{"pid":1,"window":9}})", R::windows(1)},
      {"  {\"windows\" : {\"pid\" : 1}}\n", R::windows(1)},
  };
  for (const auto& [text, expected] : accepted) {
    SCOPED_TRACE(text);
    EXPECT_EQ(HelperProtocol::decodeRequest(std::string_view(text)), expected);
  }
}

TEST(HelperRequestDecoding, CaseKeyFailureIsDescribed) {
  // The texts name no kind, two kinds and one unknown kind. The unknown one counts as none, so the
  // three share a message.
  for (const char* text : {"{}", R"({"windows":{"pid":1},"badges":{}})", R"({"nothing":{}})"}) {
    SCOPED_TRACE(text);
    try {
      // Goes through json::decode because decodeRequest would replace this error with undecodable
      // and lose the description.
      json::decode<HelperRequest>(text);
      ADD_FAILURE() << "decoded";
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.debugDescription, "Invalid number of keys found, expected one.");
    }
  }
}

TEST(HelperRequestDecoding, ValidationFailureCarriesTheRuleMessage) {
  // In contrast to undecodable input, a broken rule keeps its own message on the way out of
  // decodeRequest.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"windows":{"pid":0}})", "invalid process"},
      {R"({"windows":{"pid":-5}})", "invalid process"},
      {R"({"brightness":{"delta":0}})", "invalid brightness step"},
      {R"({"showAllWindows":{"bundlePath":"relative"}})", "invalid bundle path"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    try {
      HelperProtocol::decodeRequest(std::string_view(text));
      ADD_FAILURE() << "decoded";
    } catch (const HelperProtocol::CodingError& error) {
      EXPECT_EQ(error, HelperProtocol::CodingError::invalid(message));
      // The text from what is the bare rule message with nothing added, so it can be compared or
      // shown as it is.
      EXPECT_STREQ(error.what(), message);
    }
  }
}

}  // namespace
}  // namespace vidoduro
