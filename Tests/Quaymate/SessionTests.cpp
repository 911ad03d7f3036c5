/*
 * Drives a HelperSession through opens, closes and peer checks on a hand-advanced clock, and
 * compares the restores and ends it reports with expected times. A scheduled idle end falls due 10
 * seconds later and then reports a restore followed by the end. Opening a connection or beginning
 * a check in the meantime makes that end void, and the close of the last connection restores at
 * once and schedules a new one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Quaymate/HelperSession.hpp"
#include "VidoDuro/Support/Dispatch/ManualScheduler.hpp"

using quaymate::HelperSession;
using vidoduro::dispatch::ManualScheduler;

namespace {

// A session on a manual main queue that records restores and the end, with the time of each.
struct SessionRig {
  // Member order matters: the clock and the log are initialised before the session that uses them.
  // The callbacks capture this, so a rig must stay where it was built.
  std::shared_ptr<ManualScheduler> main = std::make_shared<ManualScheduler>();
  std::vector<std::string> log;
  double start = main->now();
  std::shared_ptr<HelperSession> session = HelperSession::make(
      10, [this] { log.push_back("restore@" + at()); }, [this] { log.push_back("end@" + at()); },
      HelperSession::scheduleOn(main));

  // Rounds to the nearest second, so 9.9 and 10.1 both read "10". The exact delay is therefore
  // pinned by the empty log at 9.9, not by the tag.
  std::string at() const { return std::to_string(static_cast<int>(main->now() - start + 0.5)); }
};

}  // namespace

TEST(HelperSession, NeverContactedRestoresOnceAndEndsTenSecondsAfterStart) {
  SessionRig rig;
  rig.session->scheduleIdleEnd();
  rig.main->advance(9.9);
  EXPECT_TRUE(rig.log.empty());
  rig.main->advance(0.2);
  EXPECT_EQ(rig.log, (std::vector<std::string>{"restore@10", "end@10"}));
}

TEST(HelperSession, LateConnectionKeepsTheProcessAndItsCloseRestoresTwice) {
  SessionRig rig;
  rig.session->scheduleIdleEnd();
  EXPECT_EQ(rig.session->idleGeneration(), 1);
  rig.main->advance(9);
  rig.session->connectionOpened();
  EXPECT_EQ(rig.session->idleGeneration(), 2);
  EXPECT_EQ(rig.session->openConnections(), 1);
  // The clock reaches 10, when the first end falls due. Its generation was 1 and the open has made
  // it 2, so it must not act.
  rig.main->advance(1);
  EXPECT_TRUE(rig.log.empty()) << "the first idle end must not act after an open";
  rig.session->connectionClosed();
  EXPECT_EQ(rig.log, (std::vector<std::string>{"restore@10"}));
  EXPECT_EQ(rig.session->idleGeneration(), 3);
  EXPECT_EQ(rig.session->openConnections(), 0);
  // The close at 10 planned a new end for 20: nothing more at 19.9, both entries by 20.1.
  rig.main->advance(9.9);
  EXPECT_EQ(rig.log.size(), 1u);
  rig.main->advance(0.2);
  EXPECT_EQ(rig.log, (std::vector<std::string>{"restore@10", "restore@20", "end@20"}));
}

TEST(HelperSession, OnlyTheLastCloseRestoresAndAReopenVoidsThePendingEnd) {
  SessionRig rig;
  rig.session->scheduleIdleEnd();
  rig.session->connectionOpened();
  rig.session->connectionOpened();
  EXPECT_EQ(rig.session->openConnections(), 2);
  rig.session->connectionClosed();
  EXPECT_TRUE(rig.log.empty());
  rig.main->advance(2);
  rig.session->connectionClosed();
  EXPECT_EQ(rig.log, (std::vector<std::string>{"restore@2"}));
  // The end planned by the close at 2 is due at 12. The reopen comes at 7, and the clock then runs
  // on to 37.
  rig.main->advance(5);
  rig.session->connectionOpened();  // within the 10 s
  rig.main->advance(30);
  EXPECT_EQ(rig.log, (std::vector<std::string>{"restore@2"}))
      << "the pending idle end must do nothing";
  EXPECT_EQ(rig.session->openConnections(), 1);
}

TEST(HelperSession, SurplusCloseChangesNothingAndSchedulesNothing) {
  SessionRig rig;
  rig.session->connectionClosed();
  // The count stays at 0 instead of going negative, which would make the next open look like no
  // connection.
  EXPECT_EQ(rig.session->openConnections(), 0);
  EXPECT_EQ(rig.session->idleGeneration(), 0);
  EXPECT_EQ(rig.main->pendingCount(), 0u);
  rig.main->advance(60);
  EXPECT_TRUE(rig.log.empty());
}

TEST(HelperSession, PendingIdleEndDoesNotKeepTheSessionAlive) {
  auto main = std::make_shared<ManualScheduler>();
  int ended = 0;
  std::weak_ptr<HelperSession> weak;
  {
    // Built without the rig, whose own shared pointer would keep the session alive. The scheduler
    // outlives the block with the idle end still pending.
    auto session = HelperSession::make(
        10, [] {}, [&] { ++ended; }, HelperSession::scheduleOn(main));
    session->scheduleIdleEnd();
    weak = session;
  }
  EXPECT_TRUE(weak.expired());
  main->advance(11);
  EXPECT_EQ(ended, 0);
}

TEST(HelperSession, PeerCheckUnderWayHoldsTheIdleEndOff) {
  // A client whose check takes longer than the idle delay is still waiting for its answer: the
  // process must not end under it.
  SessionRig rig;
  rig.session->scheduleIdleEnd();
  rig.main->advance(9);
  rig.session->checkBegan();
  rig.main->advance(2);
  EXPECT_TRUE(rig.log.empty());
  EXPECT_EQ(rig.session->openConnections(), 0) << "a peer being checked is not counted open";
  // Refused: the idle end is planned afresh from the check's end.
  rig.session->checkEnded();
  // The check ended at 11, so the new end is due at 21: nothing at 20.9, both entries by 21.1.
  rig.main->advance(9.9);
  EXPECT_TRUE(rig.log.empty());
  rig.main->advance(0.2);
  EXPECT_EQ(rig.log, (std::vector<std::string>{"restore@21", "end@21"}));
}

TEST(HelperSession, AcceptedCheckLeavesTheConnectionCountedOpen) {
  SessionRig rig;
  rig.session->scheduleIdleEnd();
  rig.session->checkBegan();
  rig.session->connectionOpened();
  // The end of the check must not plan an idle end while a connection is open, or the log would
  // fill during the next 30 seconds.
  rig.session->checkEnded();
  rig.main->advance(30);
  EXPECT_TRUE(rig.log.empty());
  rig.session->connectionClosed();
  rig.main->advance(10.1);
  EXPECT_EQ(rig.log, (std::vector<std::string>{"restore@30", "restore@40", "end@40"}));
}
