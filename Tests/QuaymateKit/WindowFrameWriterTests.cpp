/*
 * Checks how WindowFrameWriter reads a window's frame and how it moves and resizes the window,
 * down to the exact order of the accessibility writes. Each test builds a simulated desk with one
 * window and puts a recorder in front of its accessibility service. The writer's calls then go
 * through the recorder, while the resulting frame is read straight from the desk's model. The two
 * together tell what was attempted from what took effect.
 */
#include <gtest/gtest.h>

#include "Platform/PlatformTestSupport.hpp"
#include "QuaymateKit/WindowFrameWriter.hpp"
#include "RecordingAccessibility.hpp"

using namespace quaymatekit;
using Outcome = WindowFrameWriter::Outcome;
using vidoduro::Rect;
using platformtest::Desk;

namespace {

constexpr Rect display = Rect::make(0, 0, 1440, 900);

// One desk with a single app, pid 5, and one window. The JSON passed in must give that window the
// title "w", since the constructor and frame() both look it up by that title.
struct Writing {
  Desk desk;
  std::shared_ptr<kittest::RecordingAccessibility> recording;
  platform::ax::Element window;

  explicit Writing(const std::string& windowJson)
      : desk(Desk::fromJson(R"({"apps": [{"pid": 5, "name": "A", "windows": [)" + windowJson + "]}]}")) {
    // The recorder wraps the desk's own service and then takes its place, so calls still reach the
    // simulated window. The swap has to come before the writer runs, or nothing would be recorded.
    recording = std::make_shared<kittest::RecordingAccessibility>(desk.sys.accessibility);
    desk.sys.accessibility = recording;
    window = desk.window(5, "w");
    // Drops whatever finding the window has recorded, so that the list holds only the calls of the
    // code under test.
    recording->clear();
  }
  // Reads the model and not the accessibility service: it adds no calls to the recording and works
  // even when the window's AXSize is marked unreadable.
  Rect frame() const { return desk.model->node(*desk.model->window(5, "w"))->frame; }
  // Keeps the recorded writes in call order and strips the four characters of "set ", so "set
  // AXPosition" becomes "AXPosition". Reads are left out.
  std::vector<std::string> writes() const {
    std::vector<std::string> out;
    for (auto& call : recording->calls()) {
      if (call.rfind("set ", 0) == 0) out.push_back(call.substr(4));
    }
    return out;
  }
};

}  // namespace

TEST(WindowFrameWriter, ReadsTheFrameOrNothing) {
  Writing ok(R"({"title": "w", "frame": [[10, 20], [300, 200]]})");
  EXPECT_EQ(WindowFrameWriter::frame(ok.desk.sys, ok.window), Rect::make(10, 20, 300, 200));
  // The position is still readable here; one missing half is enough for frame() to give nothing.
  Writing bad(R"({"title": "w", "frame": [[10, 20], [300, 200]], "unreadable": ["AXSize"]})");
  EXPECT_FALSE(WindowFrameWriter::frame(bad.desk.sys, bad.window));
}

TEST(WindowFrameWriter, EveryOutcome) {
  struct Case {
    const char* label;
    const char* window;
    Rect wanted;
    Outcome outcome;
    Rect after;
    std::vector<std::string> writes;
  };
  // The display ends at 1440. A right edge at 1143 + 300 = 1443 is accepted, while 1145 + 300 =
  // 1445 is not, so the tolerance lies between 3 and 5 points. Putting a window back writes the
  // size first, if it had been changed, and then the origin. In the "minSize" case the app stays
  // 1500 wide although 800 was asked for, so the writer must judge the frame it reads back and not
  // the one it wrote.
  const Case cases[] = {
      {"same size moves twice, never resizes", R"({"title": "w", "frame": [[10, 10], [300, 200]]})",
       Rect::make(100, 100, 300, 200), Outcome::moved, Rect::make(100, 100, 300, 200), {"AXPosition", "AXPosition"}},
      {"new size is written between the moves", R"({"title": "w", "frame": [[10, 10], [300, 200]]})",
       Rect::make(100, 100, 500, 400), Outcome::moved, Rect::make(100, 100, 500, 400), {"AXPosition", "AXSize", "AXPosition"}},
      {"3 points past the right edge still fits", R"({"title": "w", "frame": [[10, 10], [300, 200]]})",
       Rect::make(1143, 100, 300, 200), Outcome::moved, Rect::make(1143, 100, 300, 200), {"AXPosition", "AXPosition"}},
      {"5 points past the right edge is put back, origin and size", R"({"title": "w", "frame": [[10, 10], [300, 200]]})",
       Rect::make(1045, 100, 400, 200), Outcome::doesNotFit, Rect::make(10, 10, 300, 200),
       {"AXPosition", "AXSize", "AXPosition", "AXSize", "AXPosition"}},
      {"5 points past at the same size: only the origin is put back", R"({"title": "w", "frame": [[10, 10], [300, 200]]})",
       Rect::make(1145, 100, 300, 200), Outcome::doesNotFit, Rect::make(10, 10, 300, 200), {"AXPosition", "AXPosition", "AXPosition"}},
      {"an app that keeps the window wider than the display", R"({"title": "w", "frame": [[10, 10], [1500, 200]],
        "minSize": [1500, 200]})",
       Rect::make(0, 0, 800, 200), Outcome::doesNotFit, Rect::make(10, 10, 1500, 200),
       {"AXPosition", "AXSize", "AXPosition", "AXSize", "AXPosition"}},
      {"unreadable afterwards counts as moved", R"({"title": "w", "frame": [[10, 10], [300, 200]], "unreadable": ["AXSize"]})",
       Rect::make(2000, 2000, 300, 200), Outcome::moved, Rect::make(2000, 2000, 300, 200), {"AXPosition", "AXPosition"}},
      {"a refused first move writes nothing more", R"({"title": "w", "frame": [[10, 10], [300, 200]],
        "errors": {"set:AXPosition": -25200}})",
       Rect::make(100, 100, 500, 400), Outcome::unchanged, Rect::make(10, 10, 300, 200), {"AXPosition"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Writing w(c.window);
    const Rect current = w.frame();
    EXPECT_EQ(WindowFrameWriter::write(w.desk.sys, w.window, c.wanted, current, display), c.outcome);
    EXPECT_EQ(w.frame(), c.after);
    // Compares order as well as content: a size written before the first move, or a needless
    // resize, fails here even if the final frame is right.
    EXPECT_EQ(w.writes(), c.writes);
    // Placement reads and writes under the window's own messaging timeout: the writer sets none.
    for (const auto& call : w.recording->calls()) EXPECT_NE(call.rfind("timeout", 0), 0u) << call;
  }
}

TEST(WindowFrameWriter, NonNumericCurrentSizeCountsAsDifferentAndBadWantedFrameWritesNothing) {
  Writing w(R"({"title": "w", "frame": [[10, 10], [300, 200]]})");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The window already has the wanted 300x200, but the caller passes NaN as its current width. NaN
  // equals no number, so the size is written again instead of being skipped.
  EXPECT_EQ(WindowFrameWriter::write(w.desk.sys, w.window, Rect::make(20, 20, 300, 200), Rect::make(10, 10, nan, 200), display),
            Outcome::moved);
  EXPECT_EQ(w.writes(), (std::vector<std::string>{"AXPosition", "AXSize", "AXPosition"}));
  // Clears the three writes of the first call; otherwise the check for no writes below would see
  // them.
  w.recording->clear();
  // A single NaN in the wanted frame is enough to stop the writer before its first write, and the
  // outcome is the same as for a refused move.
  EXPECT_EQ(WindowFrameWriter::write(w.desk.sys, w.window, Rect::make(nan, 20, 300, 200), w.frame(), display), Outcome::unchanged);
  EXPECT_TRUE(w.writes().empty());
}
