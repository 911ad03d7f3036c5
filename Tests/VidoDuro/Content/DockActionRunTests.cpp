/*
 * Checks when each kind of dock action is available and how a sequence of actions runs.
 * DockActionSequence::run only queues work: on the scheduler it calls Execute for a step, hands
 * any pause before the next step to Pause together with a resume function, and reports through
 * Completion at the end or at the first failure. The fixture records these calls in one log. Its
 * scheduler is driven by hand, so nothing happens until a test runs it or advances its time.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../Runtime/RuntimePrinters.hpp"
#include "VidoDuro/Content/DockActionSequence.hpp"
#include "VidoDuro/Runtime/RuntimeEnvironment.hpp"
#include "VidoDuro/Support/Dispatch/ManualScheduler.hpp"

namespace vidoduro {
namespace {

using K = DockActionKind;

TEST(DockActionAvailability, FollowsTheEnvironment) {
  RuntimeFacts inherited = RuntimeEnvironment::unrestricted().facts;
  // Everything else stays as in the unrestricted facts, so this evidence alone must bring the same
  // answers as the sandboxed environment.
  inherited.sandboxEvidence = RuntimeFacts::SandboxEvidence::inherited;
  RuntimeFacts trusted = RuntimeEnvironment::unrestricted().facts;
  trusted.accessibilityTrusted = true;
  RuntimeFacts keyHelper = RuntimeEnvironment::sandboxed().facts;
  keyHelper.helperOperations = {HelperOperation::keyCommand};
  // The copy still has the key command operation. Only the missing permission is added, which
  // turns available into a request for accessibility.
  RuntimeFacts keyHelperUntrusted = keyHelper;
  keyHelperUntrusted.helperMissingPermissions = {HelperPermission::accessibility};

  const Availability available = Availability::available();
  const Availability unverified = Availability::unavailable(Unavailability::notVerifiedInSandbox);
  const Availability sandbox = Availability::unavailable(Unavailability::sandbox);
  const Availability needsAccessibility = Availability::needsPermission(Permission::accessibility);
  struct Case {
    const char* name;
    RuntimeEnvironment environment;
    // The three columns split the kinds: ejecting volumes, the kinds that need keyboard commands,
    // and all the rest.
    Availability eject, editing, other;
  };
  const Case cases[] = {
      {"unrestricted", RuntimeEnvironment::unrestricted(), available, needsAccessibility,
       available},
      {"trusted", RuntimeEnvironment(trusted), available, available, available},
      {"sandboxed", RuntimeEnvironment::sandboxed(), unverified, sandbox, available},
      {"inherited sandbox", RuntimeEnvironment(inherited), unverified, sandbox, available},
      {"sandboxed, key helper", RuntimeEnvironment(keyHelper), unverified, available, available},
      {"sandboxed, untrusted key helper", RuntimeEnvironment(keyHelperUntrusted), unverified,
       needsAccessibility, available},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const K kind : allCases<DockActionKind>()) {
      SCOPED_TRACE(caseName(kind));
      const Availability expected = kind == K::ejectVolumes
                                        ? c.eject
                                        : (requiresKeyboardCommands(kind) ? c.editing : c.other);
      EXPECT_EQ(availability(kind, c.environment), expected);
      if (requiresKeyboardCommands(kind)) {
        // The answer for these kinds must match what the environment itself says about the
        // capability, so the two cannot drift apart unnoticed.
        EXPECT_EQ(availability(kind, c.environment),
                  c.environment.usable(Capability::keyboardCommands));
      }
    }
  }
}

// A run driven by hand: the log records every action and pause in the order they happened.
class DockActionSequenceRun : public ::testing::Test {
 protected:
  // Shared because run takes it as a shared pointer, and because one test gives it up in the
  // middle of a run.
  std::shared_ptr<dispatch::ManualScheduler> scheduler =
      std::make_shared<dispatch::ManualScheduler>();
  std::vector<std::string> log;
  int completions = 0;
  // Empty both before a run ends and after a success, so it has to be read together with
  // completions.
  std::optional<DockActionSequence::Failure> outcome;

  static DockActionStep step(K kind, std::optional<double> pause = std::nullopt) {
    return DockActionStep(DockAction(kind), pause);
  }

  DockActionSequence::Execute recordingExecute(std::optional<K> throwing = std::nullopt) {
    return [this, throwing](const DockAction& action) {
      EXPECT_TRUE(scheduler->isCurrent());
      // Logged before the throw, so a failing step still shows up in the log.
      log.push_back(std::string(caseName(action.kind)));
      if (throwing && action.kind == *throwing) throw std::runtime_error("refused");
    };
  }

  DockActionSequence::Pause recordingPause() {
    return [this](double seconds, std::function<void()> resume) {
      // Pauses are logged in whole tenths of a second: 0.5 becomes "pause 5". The resume function
      // is posted with that delay, so the run goes on only once the test advances the time.
      log.push_back("pause " + std::to_string(static_cast<int>(seconds * 10)));
      scheduler->postAfter(seconds, std::move(resume));
    };
  }

  DockActionSequence::Completion recordingCompletion() {
    return [this](std::optional<DockActionSequence::Failure> failure) {
      EXPECT_TRUE(scheduler->isCurrent());
      // Counted instead of flagged, so a second report would be noticed.
      ++completions;
      outcome = std::move(failure);
    };
  }
};

TEST_F(DockActionSequenceRun, SecondOfThreeThrowsAfterTheFirstPause) {
  // The first step succeeds and asks for a pause of 0.5, and the second throws when that time is
  // up. Its own pause of 2 is then not requested, and the third step does not run.
  DockActionSequence::run({step(K::copy, 0.5), step(K::paste, 2), step(K::undo)},
                          recordingExecute(K::paste), recordingPause(), recordingCompletion(),
                          scheduler);
  EXPECT_TRUE(log.empty());  // nothing runs inside run() itself
  // Runs what is due without moving time, so the run halts at its first pause.
  scheduler->runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"copy", "pause 5"}));
  EXPECT_EQ(completions, 0);
  scheduler->advance(0.5);
  EXPECT_EQ(log, (std::vector<std::string>{"copy", "pause 5", "paste"}));
  ASSERT_EQ(completions, 1);
  ASSERT_TRUE(outcome);
  // Steps are counted from 1 in a failure, so this is the second of three.
  EXPECT_EQ(outcome->step, 2u);
  EXPECT_EQ(outcome->count, 3u);
  try {
    std::rethrow_exception(outcome->error);
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "refused");
  }
  // Far past every pause in the list, to show that a failed run neither goes on nor reports again.
  scheduler->advance(10);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(log.size(), 3u);
}

TEST_F(DockActionSequenceRun, PausesOnlyBetweenSteps) {
  struct Case {
    const char* name;
    std::vector<DockActionStep> steps;
    std::vector<std::string> expected;
  };
  // A pause belongs to the gap after its step, so the 5 on the last step is dropped. A step
  // without a pause does not call Pause at all, not even with 0.
  const Case cases[] = {
      {"no pause after the last step",
       {step(K::volumeUp), step(K::volumeDown, 5)},
       {"volumeUp", "volumeDown"}},
      {"a step without a pause goes straight on",
       {step(K::volumeUp), step(K::toggleMute, 0.2), step(K::volumeDown)},
       {"volumeUp", "toggleMute", "pause 2", "volumeDown"}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture, so the log and the count start afresh. The outcome is written
    // anew by each completion.
    log.clear();
    completions = 0;
    DockActionSequence::run(c.steps, recordingExecute(), recordingPause(), recordingCompletion(),
                            scheduler);
    scheduler->runUntilIdle();
    scheduler->advance(1);
    EXPECT_EQ(log, c.expected);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(outcome);
    // A finished run must leave nothing queued, not even a timer.
    EXPECT_EQ(scheduler->pendingCount(), 0u);
  }
}

TEST_F(DockActionSequenceRun, DefaultPauseWaitsOnTheScheduler) {
  // With no Pause function given, the run waits on the scheduler itself. After 1.4 of the 1.5
  // seconds the second step must still be waiting, and the last 0.1 releases it.
  DockActionSequence::run({step(K::brightnessUp, 1.5), step(K::brightnessDown)}, recordingExecute(),
                          nullptr, recordingCompletion(), scheduler);
  scheduler->runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"brightnessUp"}));
  scheduler->advance(1.4);
  EXPECT_EQ(log.size(), 1u);
  scheduler->advance(0.1);
  EXPECT_EQ(log, (std::vector<std::string>{"brightnessUp", "brightnessDown"}));
  EXPECT_EQ(completions, 1);
}

TEST_F(DockActionSequenceRun, ResumeFromAnotherThreadContinuesOnTheScheduler) {
  std::function<void()> pending;
  int pauses = 0;
  // Keeps the resume function instead of calling it, so the test can choose the moment and the
  // thread.
  auto pause = [&](double, std::function<void()> resume) {
    ++pauses;
    pending = std::move(resume);
  };
  DockActionSequence::run({step(K::copy, 1), step(K::paste)}, recordingExecute(), pause,
                          recordingCompletion(), scheduler);
  scheduler->runUntilIdle();
  ASSERT_EQ(pauses, 1);
  std::thread other([&] {
    pending();
    pending();  // a second resume counts for nothing
  });
  // Joining first makes the log check sound: the resume calls are over, and still no step has run
  // on that thread.
  other.join();
  EXPECT_EQ(log.size(), 1u);  // the next step waits for the scheduler
  scheduler->runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"copy", "paste"}));
  EXPECT_EQ(completions, 1);
}

TEST_F(DockActionSequenceRun, ARunWhoseSchedulerIsGoneStops) {
  std::function<void()> pending;
  DockActionSequence::run(
      {step(K::copy, 1), step(K::paste)}, recordingExecute(),
      [&](double, std::function<void()> resume) { pending = std::move(resume); },
      recordingCompletion(), scheduler);
  scheduler->runUntilIdle();
  // Only a weak pointer is left after the reset, so its expiry proves that neither the run nor the
  // stored resume function owns the scheduler.
  std::weak_ptr<dispatch::ManualScheduler> weak = scheduler;
  scheduler.reset();
  EXPECT_TRUE(weak.expired());  // pending work of the run does not keep its scheduler alive
  // A late resume finds no scheduler and does nothing. Completion is not called either, so an
  // owner that drops the scheduler cannot wait for it.
  pending();
  EXPECT_EQ(log, (std::vector<std::string>{"copy"}));
  EXPECT_EQ(completions, 0);
}

}  // namespace
}  // namespace vidoduro
