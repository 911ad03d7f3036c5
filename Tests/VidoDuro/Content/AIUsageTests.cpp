/*
 * Checks how usage readings are drawn from two text formats and reduced to one percentage. A log
 * of JSON lines goes through codexReading, which keeps the newest usable line, while a single JSON
 * object goes through claudeReading, which stamps the reading with the time it is given. Both
 * yield an AIUsageReading, from which decisiveWindow picks the window with the highest use after
 * counting expired ones as empty, and shownPercent turns that into a whole number. The current
 * time is always an argument, so the results do not depend on the clock.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include <fmt/format.h>

#include "VidoDuro/Content/AIUsage.hpp"

namespace vidoduro {
namespace {

using AIUsage::claudeReading;
using AIUsage::codexReading;
using AIUsage::decisiveWindow;
using AIUsage::shownPercent;

// Unix seconds for 2023-11-14T22:13:20Z, the same instant that the first log test spells out as
// text.
constexpr double now = 1'700'000'000;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// ---- decisive window and shown percent

TEST(AIUsageShown, DecisiveWindowAndPercent) {
  struct Case {
    const char* what;
    std::vector<AIUsageWindow> windows;
    std::optional<int> shown;
  };
  // A window whose reset time is at or before now counts as 0 used. With 90 reset at now - 1 the
  // other window's 40 wins, and when both have reset the answer is 0, not an absent value.
  // Infinite use is clamped to 100, but NaN cannot be ranked or rounded and gives no answer.
  const Case cases[] = {
      {"highest use", {{40, now + 60, 300}, {90, now + 60, 10080}}, 90},
      {"reset window starts again", {{40, now + 60, 300}, {90, now - 1, 10080}}, 40},
      {"reset exactly now", {{40, std::nullopt, 300}, {90, now, 10080}}, 40},
      {"both reset show zero", {{40, now - 5, 300}, {90, now - 1, 10080}}, 0},
      {"half rounds up", {{12.5, std::nullopt, std::nullopt}}, 13},
      {"below half rounds down", {{12.49, std::nullopt, std::nullopt}}, 12},
      {"clamped to 100", {{150, std::nullopt, std::nullopt}}, 100},
      {"negative stored as 0", {{-20, std::nullopt, std::nullopt}}, 0},
      {"no windows", {}, std::nullopt},
      {"not a number", {{nan, std::nullopt, std::nullopt}}, std::nullopt},
      {"infinite use", {{std::numeric_limits<double>::infinity(), std::nullopt, std::nullopt}}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shownPercent(AIUsageReading{c.windows, now}, now), c.shown);
  }
  // An absent reading stays absent, so a caller can tell missing data from 0 percent.
  EXPECT_EQ(shownPercent(std::nullopt, now), std::nullopt);
}

TEST(AIUsageShown, DecisiveWindowPrefersTheEarlierOnATieAndResetsKeepTheirLength) {
  // Two windows share the highest use of 50, and the first in the list is returned, so the order
  // of the windows carries meaning. The 20 loses although its window is the shortest: length plays
  // no part in the choice.
  const AIUsageReading tie{{{50, std::nullopt, 300}, {50, std::nullopt, 10080}, {20, std::nullopt, 1}}, now};
  EXPECT_EQ(decisiveWindow(tie, now), (AIUsageWindow{50, std::nullopt, 300}));

  // One reading is asked at two moments. At now its reset lies ten seconds back, so the use
  // becomes 0 and the reset time is dropped, but the length of 300 stays. At now - 20 the reset is
  // still ten seconds ahead and the window comes back unchanged.
  const AIUsageReading reset{{{70, now - 10, 300}}, now};
  EXPECT_EQ(decisiveWindow(reset, now), (AIUsageWindow{0, std::nullopt, 300}));
  EXPECT_EQ(decisiveWindow(reset, now - 20), (AIUsageWindow{70, now - 10, 300}));
  EXPECT_EQ(decisiveWindow(AIUsageReading{{}, now}, now), std::nullopt);
  // Negative use is raised to 0 when the window is built, before any comparison or rounding takes
  // place.
  EXPECT_EQ(AIUsageWindow(-0.5, std::nullopt, std::nullopt).usedPercent, 0);
}

// ---- Codex log

std::string codexLine(const std::string& timestamp, const std::string& limits, const std::string& type = "token_count") {
  // The limits go in as raw JSON without quotes, which lets a case pass an array or a broken shape
  // where an object belongs. The doubled braces are how fmt writes literal ones.
  return fmt::format(R"({{"timestamp":"{}","type":"event_msg","payload":{{"type":"{}","info":null,"rate_limits":{}}}}})",
                     timestamp, type, limits);
}

// The two samples differ in their percentage, so the number that comes back tells which line won.
const std::string primary40 = R"({"primary":{"used_percent":40.0,"window_minutes":300,"resets_at":1700003600}})";
const std::string primary55 = R"({"primary":{"used_percent":55,"window_minutes":299.9}})";

TEST(AIUsageCodex, ReadsBothWindowsOfATokenCountLine) {
  // Odd values are read leniently: a use of true counts as 1, a reset time given as text is
  // dropped without losing its window, and 10080.7 minutes are cut to 10080.
  const std::string limits =
      R"({"limit_id":"codex","primary":{"used_percent":12.5,"window_minutes":300,"resets_at":1700003600},)"
      R"("secondary":{"used_percent":true,"window_minutes":10080.7,"resets_at":"soon"}})";
  const auto reading = codexReading(codexLine("2023-11-14T22:13:20.250Z", limits));
  ASSERT_TRUE(reading);
  // The fraction of the second has to survive parsing. A quarter is exact in binary, so plain
  // equality is enough here.
  EXPECT_EQ(reading->observedAt, 1700000000.25);
  ASSERT_EQ(reading->windows.size(), 2u);
  EXPECT_EQ(reading->windows[0], (AIUsageWindow{12.5, 1700003600, 300}));
  EXPECT_EQ(reading->windows[1], (AIUsageWindow{1, std::nullopt, 10080}));
}

TEST(AIUsageCodex, NewestUsableLineWins) {
  const std::string older = codexLine("2024-01-01T10:00:00Z", primary40);
  // Newer than the 40 percent line, but its limit_id names something else, so it must not win. A
  // line without any limit_id, like newerPlain below, is accepted.
  const std::string otherTool =
      codexLine("2024-01-01T11:00:00Z", R"({"limit_id":"other","primary":{"used_percent":99}})");
  const std::string newerCodex =
      codexLine("2024-01-01T11:00:00Z", R"({"limit_id":"codex","primary":{"used_percent":70}})");
  const std::string newerPlain = codexLine("2024-01-01T11:00:00.5Z", R"({"primary":{"used_percent":71}})");
  struct Case {
    const char* what;
    std::string log;
    std::optional<double> used;  // of the first window of the reading
  };
  // Most cases pair the valid 40 percent line with a second one, so a result of 40 means the
  // second was passed over. The greater timestamp wins wherever it stands in the log, and position
  // decides only between equal timestamps, where the later line wins. The damaged lines carry
  // later dates where they have one, so they would win if they were accepted.
  const Case cases[] = {
      {"another tool's newer line is ignored", older + "\n" + otherTool, 40},
      {"a newer codex line replaces", older + "\n" + newerCodex, 70},
      {"a newer line without limit id replaces", older + "\r\n" + newerPlain + "\n", 71},
      {"an older line after a newer one does not", newerCodex + "\n" + older, 70},
      {"same timestamp: the later line", codexLine("2024-01-01T10:00:00Z", primary55) + "\n" + older, 40},
      {"same timestamp, other order", older + "\n" + codexLine("2024-01-01T10:00:00Z", primary55), 55},
      {"line without rate_limits key text",
       older + "\n" + R"({"timestamp":"2025-01-01T00:00:00Z","payload":{"type":"token_count","rate_limit":{}}})", 40},
      {"damaged line skipped", older + "\n{\"rate_limits\": [oops\n", 40},
      {"timestamp without zone skipped", older + "\n" + codexLine("2025-01-01T00:00:00", primary55), 40},
      {"timestamp not text skipped",
       older + "\n" + R"({"timestamp":5,"payload":{"type":"token_count","rate_limits":{"primary":{"used_percent":3}}}})",
       40},
      {"other payload type", older + "\n" + codexLine("2025-01-01T00:00:00Z", primary55, "turn_context"), 40},
      {"rate limits not an object", older + "\n" + codexLine("2025-01-01T00:00:00Z", "[1]"), 40},
      {"use given as text gives no window",
       older + "\n" + codexLine("2025-01-01T00:00:00Z", R"({"primary":{"used_percent":"80"}})"), 40},
      {"top level not an object", older + "\n[\"rate_limits\"]", 40},
      {"vertical tab, form feed and U+2028 split lines",
       older + "\v\f" + codexLine("2025-01-01T00:00:00Z", primary55) + "\u2028" + "x", 55},
      {"U+0085 and U+2029 split lines", "junk\u0085" + older + "\u2029" + "junk", 40},
      {"carriage return alone splits", older + "\r" + codexLine("2025-01-01T00:00:00Z", primary55), 55},
      {"nothing usable", "hello\n\n{\"rate_limits\":1}\n", std::nullopt},
      {"empty log", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto reading = codexReading(c.log);
    // Has to stop the test on a mismatch, because the expected value is dereferenced below. Taking
    // the front window relies on a line without usable windows giving no reading at all, as the
    // case with the use written as text shows.
    ASSERT_EQ(reading.has_value(), c.used.has_value());
    if (reading) {
      EXPECT_EQ(reading->windows.front().usedPercent, *c.used);
    }
  }
}

TEST(AIUsageCodex, WindowMembersOfTheWrongKindCountAsMissing) {
  struct Case {
    const char* window;
    std::optional<AIUsageWindow> expected;
  };
  // Booleans count as 0 or 1, and fractions are cut toward zero, so -1.9 minutes become -1.
  // Minutes that do not fit a signed 64-bit integer, such as 1e30 or 18446744073709551615, are
  // treated as missing, while the lowest such integer still fits and is kept. Only the use is
  // essential: without a readable one the whole window is gone, and with it the reading.
  const Case cases[] = {
      {R"({"used_percent":-3,"resets_at":false,"window_minutes":-1.9})", AIUsageWindow{0, 0, -1}},
      {R"({"used_percent":false})", AIUsageWindow{0, std::nullopt, std::nullopt}},
      {R"({"used_percent":5,"window_minutes":1e30})", AIUsageWindow{5, std::nullopt, std::nullopt}},
      {R"({"used_percent":5,"window_minutes":18446744073709551615})", AIUsageWindow{5, std::nullopt, std::nullopt}},
      {R"({"used_percent":5,"window_minutes":-9223372036854775808})",
       AIUsageWindow{5, std::nullopt, std::numeric_limits<std::int64_t>::min()}},
      {R"({"used_percent":5,"window_minutes":null,"resets_at":null})", AIUsageWindow{5, std::nullopt, std::nullopt}},
      {R"({"used_percent":null})", std::nullopt},
      {R"({"used_percent":{}})", std::nullopt},
      {R"("50")", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    const auto reading = codexReading(codexLine("2024-01-01T00:00:00Z", fmt::format(R"({{"primary":{}}})", c.window)));
    ASSERT_EQ(reading.has_value(), c.expected.has_value());
    if (reading) {
      ASSERT_EQ(reading->windows.size(), 1u);
      EXPECT_EQ(reading->windows.front(), *c.expected);
    }
  }
}

// ---- Claude rate-limit JSON

TEST(AIUsageClaude, ReadsTheKnownWindows) {
  struct Case {
    const char* what;
    const char* json;
    std::optional<std::vector<AIUsageWindow>> windows;
  };
  // An object under rate_limits takes precedence, so the 99 at the top level is ignored in the
  // second case. Windows come out as five_hour, seven_day, spend_limit whatever their order in the
  // JSON, with lengths of 300, 10080 and none. A window with an unusable value is skipped alone,
  // and if none is left there is no reading.
  const Case cases[] = {
      {"top level", R"({"five_hour":{"used_percentage":33.3,"resets_at":1700001000}})",
       std::vector<AIUsageWindow>{{33.3, 1700001000, 300}}},
      {"under rate_limits, in table order",
       R"({"five_hour":{"used_percentage":99},"rate_limits":{"spend_limit":{"used_percentage":7},
           "seven_day":{"used_percentage":1,"resets_at":"later"},"five_hour":{"used_percentage":-4}}})",
       std::vector<AIUsageWindow>{{0, std::nullopt, 300}, {1, std::nullopt, 10080}, {7, std::nullopt, std::nullopt}}},
      {"rate_limits not an object reads the top level",
       R"({"rate_limits":3,"seven_day":{"used_percentage":true}})", std::vector<AIUsageWindow>{{1, std::nullopt, 10080}}},
      {"unusable windows skipped", R"({"five_hour":{"used_percentage":"9"},"seven_day":[1],"spend_limit":{"used_percentage":2}})",
       std::vector<AIUsageWindow>{{2, std::nullopt, std::nullopt}}},
      {"no window", R"({"rate_limits":{}})", std::nullopt},
      {"array", R"([{"five_hour":{"used_percentage":1}}])", std::nullopt},
      {"not json", "five_hour: 3", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto reading = claudeReading(c.json, now);
    ASSERT_EQ(reading.has_value(), c.windows.has_value());
    if (reading) {
      EXPECT_EQ(reading->windows, *c.windows);
      // The observation time is the argument passed in, unlike the log reader, which takes it from
      // the line.
      EXPECT_EQ(reading->observedAt, now);
    }
  }
}

}  // namespace
}  // namespace vidoduro
