// The join indexes window-server frames by process and position; on crowded lists (frames piled
// within the tolerance of each other, across cell edges, few processes, repeated tokens, stale,
// future and unusable records) it must give exactly what the rules give when every pair of records
// is compared directly.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <unordered_map>
#include <vector>

#include "CatalogTestSupport.hpp"
#include "VidoDuro/Windows/WindowCatalogProjection.hpp"

namespace vidoduro {
namespace {

using namespace catalogtest;
namespace P = WindowCatalogProjection;

constexpr double kNow = 1000;
const CatalogStamp kStamp{1, 2, 3, 4};
const std::vector<CatalogDisplay> kDisplays{{"left", R(0, 0, 64, 64)}, {"right", R(64, 0, 64, 64)}};

// The rules, pair by pair.
std::unordered_map<WindowActionToken, WindowLocationEvidence> directJoin(
    const std::vector<AXWindowRecord>& ax, const std::vector<CGWindowRecord>& cg) {
  const auto pairs = [](const Rect& a, const Rect& b) {
    return P::isValid(a) && P::isValid(b) && P::areNear(a, b);
  };
  std::unordered_map<WindowActionToken, WindowLocationEvidence> out;
  for (const AXWindowRecord& a : ax) {
    if (!P::isFresh(a.capturedAt, kNow)) continue;
    const CGWindowRecord* only = nullptr;
    int candidates = 0;
    for (const CGWindowRecord& c : cg) {
      if (c.process == a.process && pairs(a.frame, c.frame)) {
        ++candidates;
        only = &c;
      }
    }
    if (candidates != 1 || !P::isFresh(only->capturedAt, kNow)) continue;
    int claims = 0;
    for (const AXWindowRecord& b : ax) {
      if (b.process == only->process && pairs(b.frame, only->frame)) ++claims;
    }
    if (claims != 1) continue;
    out.insert_or_assign(
        a.token, WindowLocationEvidence{P::display(only->frame, kDisplays), only->isOnScreen,
                                        a.capturedAt, only->capturedAt, kStamp});
  }
  return out;
}

TEST(CatalogJoinCrowd, SameAnswerAsComparingEveryPair) {
  struct Shape {
    const char* name;
    int windows;
    int processes;
    double spread;  // origins lie in 0 ... spread, so small spreads pile frames up
    int tokens;     // tokens are drawn from this many, so some repeat
  };
  const Shape shapes[] = {
      {"a pile of one app", 60, 1, 6, 1000},   {"a pile of three apps", 90, 3, 10, 1000},
      {"across cell edges", 120, 2, 40, 1000}, {"repeated tokens", 80, 2, 12, 20},
      {"spread out", 200, 8, 400, 1000},
  };
  const double times[] = {kNow,       kNow - 1,   kNow - 2,
                          kNow - 2.5, kNow + 0.5, std::numeric_limits<double>::quiet_NaN()};
  for (const Shape& shape : shapes) {
    std::size_t joined = 0;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
      SCOPED_TRACE(testing::Message() << shape.name << ", seed " << seed);
      std::mt19937_64 random(seed);
      std::uniform_real_distribution<double> origin(-shape.spread / 2, shape.spread / 2),
          size(20, 26), nudge(-2.5, 2.5), unit(0, 1);
      std::uniform_int_distribution<int> app(1, shape.processes), tokenOf(1, shape.tokens),
          timeOf(0, 5);
      std::vector<AXWindowRecord> axList;
      std::vector<CGWindowRecord> cgList;
      for (int i = 0; i < shape.windows; ++i) {
        const int p = app(random);
        const Rect frame = R(origin(random) + 64, origin(random) + 32, size(random), size(random));
        const std::optional<bool> onScreen =
            unit(random) < 0.1 ? std::nullopt : std::optional<bool>(unit(random) < 0.8);
        cgList.push_back(cg(static_cast<std::uint32_t>(i), p, frame,
                            times[unit(random) < 0.8 ? 0 : timeOf(random)], onScreen));
        if (unit(random) < 0.15) continue;  // a window Accessibility did not list
        Rect seen = R(frame.origin.x + nudge(random), frame.origin.y + nudge(random),
                      frame.size.width + nudge(random), frame.size.height + nudge(random));
        if (unit(random) < 0.03) seen.size.width = 0;
        axList.push_back(ax(tokenOf(random), unit(random) < 0.9 ? p : app(random), seen,
                            times[unit(random) < 0.8 ? 0 : timeOf(random)]));
      }
      std::shuffle(cgList.begin(), cgList.end(), random);
      const auto expected = directJoin(axList, cgList);
      EXPECT_EQ(P::join(axList, cgList, kStamp, kDisplays, kNow), expected);
      joined += expected.size();
    }
    // The crowd is made so that windows do join, not only fall out.
    EXPECT_GT(joined, 0u) << shape.name;
  }
}

}  // namespace
}  // namespace vidoduro
