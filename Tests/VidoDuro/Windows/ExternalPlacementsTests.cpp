/*
 * Tests how a JSON message announcing a window frame is checked, stored and later matched. parse
 * turns the text into a pid and a frame or refuses it, and asks the caller's predicate about the
 * pid only once the rest is in order. record keeps the entries with the newest last, and protects
 * tells whether a window matches one of them, changing the entries as it does so. Frames match
 * within 2 points, and times are plain numbers chosen by the tests.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VidoDuro/Windows/ExternalPlacements.hpp"

namespace vidoduro {
namespace {

Rect R(double x, double y, double w, double h) { return Rect::make(x, y, w, h); }

// Two displays side by side that meet at x 1920. The sizes and positions in the messages below are
// chosen against these bounds.
const std::vector<Rect> kDisplays{R(0, 0, 1920, 1080), R(1920, 0, 1280, 1024)};

// The arguments go in as raw JSON, so a case can put quoted text, an array or an oversized number
// where a plain number or object belongs. The doubled braces are literal braces to fmt.
std::string message(const std::string& schema, const std::string& pid, const std::string& frame) {
  return fmt::format(R"({{"schema":{},"pid":{},"frame":{}}})", schema, pid, frame);
}

const std::string kFrame = R"({"x":100,"y":50,"width":800,"height":600})";

TEST(SiblingMessage, AcceptsAWellFormedAnnouncement) {
  int asked = 0;
  const auto accept = [&](std::int32_t pid) {
    ++asked;
    return pid == 4242;
  };
  // The keys come in an unusual order, both levels hold an unknown key, and schema is written as
  // 1.0; none of this may refuse the message.
  const auto placement = ExternalPlacements::parse(
      R"({"frame":{"height":600,"width":800,"y":50,"x":100,"extra":1},"pid":4242,)"
      R"("schema":1.0,"note":"ignored"})",
      kDisplays, accept);
  ASSERT_TRUE(placement);
  EXPECT_EQ(*placement, (ExternalPlacements::Placement{4242, R(100, 50, 800, 600)}));
  EXPECT_EQ(asked, 1);

  // Only the second display takes this frame: the first is narrower than it by more than 2.
  EXPECT_TRUE(ExternalPlacements::parse(
      message("1", "4242", R"({"x":1930,"y":0,"width":1282,"height":1000})"), kDisplays, accept));
  // Largest pid that fits.
  EXPECT_TRUE(ExternalPlacements::parse(message("1", "2147483647", kFrame), kDisplays,
                                        [](std::int32_t) { return true; }));
}

TEST(SiblingMessage, RefusedMessagesChangeNothingAndAskNoOne) {
  // Spaces before the closing brace leave the JSON well formed, so the length is the only ground
  // for refusing it.
  const std::string padded = [] {
    std::string m = message("1", "4242", kFrame);
    m.insert(m.size() - 1, std::string(4097 - m.size(), ' '));
    return m;
  }();
  ASSERT_EQ(padded.size(), 4097u);
  // Cuts off one padding space and the brace, then puts the brace back, which gives 4095 + 1 bytes
  // of valid JSON.
  const std::string exactly4096 = padded.substr(0, 4096 - 1) + "}";
  struct Case {
    const char* name;
    std::string text;
  };
  // Some cases sit right at a limit. Pid 2147483648 is one more than a signed 32-bit integer
  // holds. Width 1923 is 3 over the widest display, while 2 over is accepted above. A frame at x
  // -800 with width 800 ends at 0, so it shares an edge with the first display but no area.
  const Case cases[] = {
      {"4097 bytes", padded},
      {"schema 2", message("2", "4242", kFrame)},
      {"schema as text", message("\"1\"", "4242", kFrame)},
      {"pid 0", message("1", "0", kFrame)},
      {"pid negative", message("1", "-7", kFrame)},
      {"pid 2147483648", message("1", "2147483648", kFrame)},
      {"pid beyond 64 bits", message("1", "18446744073709551616", kFrame)},
      {"pid with a fraction", message("1", "42.5", kFrame)},
      {"pid missing", R"({"schema":1,"frame":{"x":0,"y":0,"width":10,"height":10}})"},
      {"width 0", message("1", "4242", R"({"x":100,"y":50,"width":0,"height":600})")},
      {"negative height", message("1", "4242", R"({"x":100,"y":50,"width":10,"height":-600})")},
      {"frame value missing", message("1", "4242", R"({"x":100,"y":50,"width":800})")},
      {"frame value as text",
       message("1", "4242", R"({"x":"100","y":50,"width":800,"height":600})")},
      {"frame not an object", message("1", "4242", "[1,2,3,4]")},
      {"3 points wider than every display",
       message("1", "4242", R"({"x":0,"y":0,"width":1923,"height":600})")},
      {"off every display", message("1", "4242", R"({"x":-900,"y":0,"width":800,"height":600})")},
      {"touching a display's edge only",
       message("1", "4242", R"({"x":-800,"y":0,"width":800,"height":600})")},
      {"huge number", message("1", "4242", R"({"x":1e400,"y":0,"width":800,"height":600})")},
      {"malformed", R"({"schema":1,"pid":4242,"frame":)"},
      {"not an object", "[1]"},
      {"empty", ""},
      {"too deep", std::string(200, '[') + std::string(200, ']')},
      {"invalid UTF-8", "{\"schema\":1,\"pid\":4242,\"frame\":" + kFrame + ",\"n\":\"\xff\"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The predicate would accept any pid, so the refusal has to come from the message itself, and
    // the flag shows that it came before the question.
    bool asked = false;
    EXPECT_EQ(ExternalPlacements::parse(c.text, kDisplays,
                                        [&](std::int32_t) {
                                          asked = true;
                                          return true;
                                        }),
              std::nullopt);
    EXPECT_FALSE(asked);
  }
  // The limit is on bytes over 4096: a message of exactly 4096 bytes is read.
  EXPECT_TRUE(ExternalPlacements::parse(exactly4096, kDisplays, [](std::int32_t) { return true; }));
  // A refusing predicate refuses the message; no displays refuses without asking.
  EXPECT_FALSE(ExternalPlacements::parse(message("1", "4242", kFrame), kDisplays,
                                         [](std::int32_t) { return false; }));
  bool asked = false;
  EXPECT_FALSE(ExternalPlacements::parse(message("1", "4242", kFrame), {},
                                         [&](std::int32_t) { return asked = true; }));
  EXPECT_FALSE(asked);
}

TEST(SiblingPlacements, RecordKeepsTheNewestSixteenAndReplacesNearFrames) {
  ExternalPlacements p;
  // The pids run from 100 to 116 and all differ, so no entry replaces another; the seventeenth
  // pushes out pid 100, the oldest.
  for (int i = 0; i < 17; ++i) p.record(100 + i, R(i * 10, 0, 400, 300), i);
  ASSERT_EQ(p.entries.size(), 16u);
  EXPECT_EQ(p.entries.front().pid, 101);
  EXPECT_EQ(p.entries.back().pid, 116);

  ExternalPlacements q;
  q.record(7, R(0, 0, 400, 300), 1);
  // The same frame under another pid is a separate entry, because replacing needs both to match.
  q.record(8, R(0, 0, 400, 300), 1);
  // The old entry is removed and the new one goes to the end, which is why pid 8 is now first. The
  // entry takes over the new frame and time.
  q.record(7, R(2, -2, 402, 298), 2);  // within 2 points: replaces
  ASSERT_EQ(q.entries.size(), 2u);
  EXPECT_EQ(q.entries[0].pid, 8);
  EXPECT_EQ(q.entries[1], (ExternalPlacements::Entry{7, R(2, -2, 402, 298), 2, false}));
  q.record(7, R(2, -2, 404.5, 298), 3);  // 2.5 wider: another window
  EXPECT_EQ(q.entries.size(), 3u);
  // This covers 0,0 to 400,300, so it replaces the earlier entry of pid 8 and moves it to the end
  // while the count stays at 3.
  q.record(8, R(400, 300, -400, -300), 4);  // the same rectangle given with negative sizes
  EXPECT_EQ(q.entries.size(), 3u);
  EXPECT_EQ(q.entries.back().pid, 8);
}

TEST(SiblingPlacements, ProtectsFreshOrConfirmedAnnouncements) {
  ExternalPlacements p;
  p.record(7, R(0, 0, 400, 300), 100);
  p.record(9, R(0, 0, 400, 300), 100);
  EXPECT_FALSE(p.protects(7, R(0, 0, 500, 300), 100.5));  // another frame
  EXPECT_FALSE(p.protects(8, R(0, 0, 400, 300), 100.5));  // another process
  // A match also marks the entry as confirmed, which frees it from the 2 second lifetime. That is
  // why the same entry, ten seconds old at time 110, still protects.
  EXPECT_TRUE(p.protects(7, R(1, 1, 401, 299), 101));     // confirmed one second after
  EXPECT_TRUE(p.entries[0].confirmed);
  EXPECT_TRUE(p.protects(7, R(0, 0, 400, 300), 110));     // still protects ten seconds later
  // Nothing matched pid 9 before its 2 seconds ran out, so it was never confirmed and is no longer
  // among the entries after this call.
  EXPECT_FALSE(p.protects(9, R(0, 0, 400, 300), 102.5));  // unconfirmed for 2.5 s: gone
  ASSERT_EQ(p.entries.size(), 1u);
  EXPECT_EQ(p.entries[0].pid, 7);

  ExternalPlacements edge;
  edge.record(7, R(0, 0, 400, 300), 100);
  EXPECT_TRUE(edge.protects(7, R(0, 0, 400, 300), 102));  // exactly the lifetime still counts
}

}  // namespace
}  // namespace vidoduro
