/*
 * Checks how dock actions are built, read from JSON and written back. Construction and decoding
 * follow the same rules: only a sequence keeps steps, launchers, volume ejection and nested
 * sequences are filtered out of it, the list is cut to its maximum, and pauses are forced into
 * range. Errors in the action itself are thrown with the path to the bad member, while an
 * unreadable step can be dropped and noted in a DecodeLedger. A last test ties the kinds to their
 * names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "VidoDuro/Content/DockAction.hpp"
#include "VidoDuro/Content/Lossy.hpp"

#include "VidoDuro/Content/ContentPrinters.hpp"

namespace vidoduro {
namespace {

// The context is how a ledger reaches the decoder; most tests leave it null.
DockAction decodeAction(const std::string& json, const json::Context* context = nullptr) {
  const json::Document doc = json::Document::parse(json);
  return doc.root(context).decode<DockAction>();
}

// Builds the text of a step list: copy and paste give
// [{"action":{"kind":"copy"}},{"action":{"kind":"paste"}}], and an empty list gives []. The names
// are not escaped, so they must be plain words.
std::string stepsOf(const std::vector<std::string>& kinds) {
  std::string out = "[";
  for (std::size_t i = 0; i < kinds.size(); ++i) out += (i ? "," : "") + std::string(R"({"action":{"kind":")") + kinds[i] + "\"}}";
  return out + "]";
}

TEST(DockActionConstruction, OnlyASequenceKeepsStepsFilteredAndCut) {
  const DockActionStep up{DockAction(DockActionKind::volumeUp)};
  // Any kind but a sequence discards the steps it is given.
  EXPECT_FALSE(DockAction(DockActionKind::volumeUp, std::nullopt, std::vector<DockActionStep>{up}).steps);
  EXPECT_FALSE(DockAction(DockActionKind::sequence).steps);  // absent stays absent

  std::vector<DockActionStep> steps;
  // Each action carries its index as deviceUID, so the survivors can be told apart. Filtering has
  // to come before cutting: cutting to 20 first would leave 17 steps and end at index 19 instead
  // of 24.
  for (int i = 0; i < 25; ++i) {
    const DockActionKind kind = (i == 2 || i == 9 || i == 14) ? DockActionKind::launcher
                                : (i == 20) ? DockActionKind::ejectVolumes
                                : (i == 21) ? DockActionKind::sequence
                                            : DockActionKind::copy;
    steps.emplace_back(DockAction(kind, std::to_string(i)));
  }
  const DockAction sequence(DockActionKind::sequence, "dev", steps);
  ASSERT_TRUE(sequence.steps);
  ASSERT_EQ(sequence.steps->size(), DockAction::maximumSteps);
  for (const auto& step : *sequence.steps) EXPECT_EQ(step.action.kind, DockActionKind::copy);
  EXPECT_EQ(sequence.steps->front().action.deviceUID, "0");
  EXPECT_EQ(sequence.steps->back().action.deviceUID, "24");  // 25 minus 5 excluded = 20, order kept
  EXPECT_EQ(sequence.deviceUID, "dev");
  // Where steps are absent, this accessor gives an empty list, so callers can loop without a
  // check.
  EXPECT_EQ(DockAction(DockActionKind::copy).sequenceSteps(), std::vector<DockActionStep>{});
}

TEST(DockActionStepConstruction, ClampsPausesIntoRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // A positive pause outside the range moves to the nearer end, so 0.05 becomes 0.1 and 12 becomes
  // 10. Zero, negative, NaN and infinite values mean no pause at all; infinity is not cut to 10.
  const struct {
    std::optional<double> given, stored;
  } cases[] = {{0.05, 0.1}, {12, 10}, {0.1, 0.1}, {10, 10}, {2.5, 2.5}, {0, std::nullopt},
               {-1, std::nullopt}, {nan, std::nullopt}, {inf, std::nullopt}, {std::nullopt, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given ? std::to_string(*c.given) : "absent");
    EXPECT_EQ(DockActionStep(DockAction(DockActionKind::undo), c.given).pause, c.stored);
  }
  EXPECT_EQ(DockActionStep::pauseRange.lowerBound, 0.1);
  EXPECT_EQ(DockActionStep::pauseRange.upperBound, 10);
  EXPECT_TRUE(DockActionStep::pauseRange.contains(0.1) && DockActionStep::pauseRange.contains(10));
  EXPECT_FALSE(DockActionStep::pauseRange.contains(0.09) || DockActionStep::pauseRange.contains(10.01));
  EXPECT_EQ(DockAction::maximumSteps, 20u);
}

TEST(DockActionDecoding, ReadsKindDeviceAndSteps) {
  // Steps are not read for this kind, so text in their place does no harm. In a sequence, a value
  // that is no list is refused.
  const DockAction output = decodeAction(R"({"kind":"audioOutput","deviceUID":"BuiltIn","steps":"ignored"})");
  EXPECT_EQ(output, DockAction(DockActionKind::audioOutput, "BuiltIn"));

  // Four steps go in and three come out, because the launcher is filtered. An unreadable pause
  // costs only the pause, not its step, and 0.05 and 12 are clamped just as in construction.
  const DockAction sequence = decodeAction(
      R"({"kind":"sequence","steps":[{"action":{"kind":"copy"},"pause":0.05},{"action":{"kind":"paste"},"pause":"long"},
          {"action":{"kind":"launcher"}},{"action":{"kind":"redo"},"pause":12}]})");
  ASSERT_TRUE(sequence.steps);
  ASSERT_EQ(sequence.steps->size(), 3u);
  EXPECT_EQ((*sequence.steps)[0], DockActionStep(DockAction(DockActionKind::copy), 0.1));
  EXPECT_EQ((*sequence.steps)[1], DockActionStep(DockAction(DockActionKind::paste)));
  EXPECT_EQ((*sequence.steps)[2].pause, 10);
  EXPECT_FALSE(decodeAction(R"({"kind":"sequence"})").steps);

  // 25 readable steps, three launchers: the first 20 of the other 22.
  std::vector<std::string> kinds;
  // Picks the indices 3, 11 and 19, all within the first 20, so cutting before filtering would
  // leave 17.
  for (int i = 0; i < 25; ++i) kinds.push_back(i % 8 == 3 ? "launcher" : "volumeDown");
  EXPECT_EQ(decodeAction(R"({"kind":"sequence","steps":)" + stepsOf(kinds) + "}").steps->size(), 20u);
}

TEST(DockActionDecoding, RefusesWhatCannotBeAnAction) {
  // The path must point at the member at fault, whether it is missing, unknown or of the wrong
  // type. For a step without an action it reaches into the list.
  const struct {
    const char* json;
    const char* path;
  } cases[] = {
      {R"({})", "kind"},
      {R"({"kind":"fly"})", "kind"},
      {R"({"kind":1})", "kind"},
      {R"({"kind":"copy","deviceUID":5})", "deviceUID"},
      {R"({"kind":"sequence","steps":{"a":1}})", "steps"},
      {R"({"kind":"sequence","steps":[{"pause":1}]})", "steps[0].action"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      (void)decodeAction(c.json);
      // Reached only when nothing was thrown, which is the failure here.
      ADD_FAILURE() << "decoded";
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.path(), c.path);
    }
  }
}

TEST(DockActionDecoding, AnUnreadableStepGoesToTheLedger) {
  // Shared with the context, so the test can read the counts after decoding.
  auto ledger = std::make_shared<DecodeLedger>();
  const json::Context context = DecodeLedger::makeContext(ledger);
  const DockAction sequence =
      decodeAction(R"({"kind":"sequence","steps":[{"action":{"kind":"copy"}},{"action":{"kind":"warp"}}]})", &context);
  EXPECT_EQ(sequence.steps->size(), 1u);
  EXPECT_EQ(ledger->dropped(), 1);
  // The index is the position in the JSON list, counted from 0, so the second step is steps[1].
  EXPECT_EQ(ledger->issues().at(0).path, "steps[1]");
}

TEST(DockActionCoding, WritesPresentFieldsOnlyAndRoundTrips) {
  // An absent field is left out, not written as null.
  EXPECT_EQ(json::encodeToString(DockAction(DockActionKind::toggleMute)), R"({"kind":"toggleMute"})");
  const DockAction sequence(DockActionKind::sequence, "d",
                            std::vector<DockActionStep>{DockActionStep(DockAction(DockActionKind::audioInput, "mic"), 1.5),
                                                        DockActionStep(DockAction(DockActionKind::brightnessUp))});
  const std::string text = json::encodeToString(sequence);
  EXPECT_EQ(text,
            R"({"kind":"sequence","deviceUID":"d","steps":[{"action":{"kind":"audioInput","deviceUID":"mic"},"pause":1.5},)"
            R"({"action":{"kind":"brightnessUp"}}]})");
  // The round trip is exact because the pause of 1.5 lies within the range and both inner kinds
  // are allowed in a sequence.
  EXPECT_EQ(decodeAction(text), sequence);
}

TEST(DockActionKindTable, MarksEditingCommandsAndSequenceExclusions) {
  // Walks over every kind, so a new one is checked for its name and its keyboard rule without a
  // change here.
  for (const DockActionKind kind : allCases<DockActionKind>()) {
    SCOPED_TRACE(caseName(kind));
    const bool editing = kind == DockActionKind::copy || kind == DockActionKind::paste || kind == DockActionKind::undo ||
                         kind == DockActionKind::redo;
    EXPECT_EQ(requiresKeyboardCommands(kind), editing);
    EXPECT_EQ(fromName<DockActionKind>(caseName(kind)), kind);
  }
  // Must be raised by hand when a kind is added.
  EXPECT_EQ(caseCount<DockActionKind>(), 14u);
  // Names are matched with their case.
  EXPECT_FALSE(fromName<DockActionKind>("Copy"));
}

}  // namespace
}  // namespace vidoduro
