/*
 * Drives a CaptureGate through reported outcomes and checks what it then allows, with every time
 * passed in as a plain number so that no test has to wait. Outcomes go in through listingBegan,
 * listingEnded and captureEnded, and the answers come out through state, mayList, mayCapture and
 * isPaused. Listing and capture failures feed one shared count and pause. A refusal by the user
 * blocks both kinds of work until resume is called or a query arrives without permission, while a
 * listing in flight holds back only further listings.
 */
#include <gtest/gtest.h>

#include <limits>

#include "VidoDuro/Windows/CaptureGate.hpp"

namespace vidoduro {
namespace {

using Outcome = CaptureGate::Outcome;
using State = CaptureGate::State;

TEST(CaptureGateState, NewGateIsReadyAtAnyTime) {
  CaptureGate gate(false);
  // The very low times show that a new gate has no pause end at all: a stored end of 0 would make
  // it look paused at -1e300.
  for (double now : {-1e300, 0.0, 1e300, -std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(now);
    EXPECT_EQ(gate.state(now), State::ready());
    EXPECT_TRUE(gate.mayList(true, now));
    EXPECT_TRUE(gate.mayCapture(true, now));
    EXPECT_FALSE(gate.isPaused(now));
  }
  EXPECT_EQ(CaptureGate(true).state(0), State::declined());
}

TEST(CaptureGateBackoff, PausesDoubleUpToAnHour) {
  CaptureGate gate(false);
  // The pause after failure n is 60 * 2^(n-1) seconds, cut at 3600: the sixth gives 1920, and the
  // seventh would give 3840 but becomes 3600.
  const double pauses[] = {60, 120, 240, 480, 960, 1920, 3600, 3600, 3600};
  double now = 1000;
  for (std::size_t i = 0; i < std::size(pauses); ++i) {
    SCOPED_TRACE(i + 1);
    gate.listingBegan();
    gate.listingEnded(Outcome::failure, now);
    EXPECT_EQ(gate.failures(), static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(gate.state(now + pauses[i] - 0.1), State::cooling(now + pauses[i]));
    EXPECT_FALSE(gate.mayList(true, now + pauses[i] - 0.1));
    EXPECT_FALSE(gate.mayCapture(true, now + pauses[i] - 0.1));
    EXPECT_TRUE(gate.isPaused(now + pauses[i] - 0.1));
    // The end of a pause is already outside it: a failure at 1000 is cooling at 1059.9 and ready
    // at 1060. The passing of time does not clear the count, so the next failure still doubles the
    // pause.
    now += pauses[i];
    EXPECT_EQ(gate.state(now), State::ready());
    EXPECT_TRUE(gate.mayList(true, now));
    EXPECT_TRUE(gate.mayCapture(true, now));
  }
  // Far beyond the cap on the exponent the pause stays an hour.
  for (int i = 0; i < 100; ++i) gate.captureEnded(Outcome::failure, now);
  EXPECT_EQ(gate.state(now), State::cooling(now + 3600));
  gate.captureEnded(Outcome::success, now);
  EXPECT_EQ(gate.failures(), 0);
  EXPECT_EQ(gate.state(now), State::ready());
  gate.captureEnded(Outcome::failure, now);
  EXPECT_EQ(gate.state(now), State::cooling(now + 60));  // the count starts over
}

TEST(CaptureGateState, FirstFailureExample) {
  CaptureGate gate(false);
  gate.captureEnded(Outcome::failure, 100);
  EXPECT_EQ(gate.state(159.9), State::cooling(160));
  EXPECT_EQ(gate.state(160), State::ready());
  EXPECT_TRUE(gate.mayList(true, 160));
  EXPECT_TRUE(gate.mayCapture(true, 160));
}

TEST(CaptureGateState, PrecedenceAndListingInFlight) {
  CaptureGate gate(false);
  gate.listingBegan();
  EXPECT_EQ(gate.state(0), State::waiting());
  EXPECT_FALSE(gate.isPaused(0));
  EXPECT_FALSE(gate.mayList(true, 0));
  EXPECT_TRUE(gate.mayCapture(true, 0));  // captures run while a listing is in flight
  gate.captureEnded(Outcome::failure, 0);
  EXPECT_TRUE(gate.listingInFlight());         // a capture never ends the listing
  EXPECT_EQ(gate.state(1), State::waiting());  // waiting outranks cooling
  gate.captureEnded(Outcome::declinedByUser, 1);
  EXPECT_EQ(gate.state(1), State::declined());  // declined outranks both
  EXPECT_EQ(gate.failures(), 1);                // and keeps the count
  EXPECT_FALSE(gate.mayCapture(true, 1e9));
  gate.listingEnded(Outcome::success, 2);
  EXPECT_FALSE(gate.listingInFlight());
  EXPECT_EQ(gate.state(2), State::declined());
  // The failure at 0 set a pause until 60, so being ready at time 2 shows that no pause is left
  // behind the refusal.
  gate.resume();
  EXPECT_EQ(gate.state(2), State::ready());
  EXPECT_TRUE(gate.mayList(true, 2));
}

TEST(CaptureGateState, DeclinedKeepsCountAndPauseUntilResumed) {
  CaptureGate gate(false);
  gate.captureEnded(Outcome::failure, 0);
  gate.captureEnded(Outcome::failure, 0);
  gate.listingBegan();
  gate.listingEnded(Outcome::declinedByUser, 0);
  EXPECT_TRUE(gate.declined());
  EXPECT_EQ(gate.failures(), 2);
  EXPECT_EQ(gate.state(0), State::declined());
  EXPECT_TRUE(gate.isPaused(1e9));
  EXPECT_FALSE(gate.mayList(true, 1e9));
  EXPECT_FALSE(gate.mayCapture(true, 1e9));
  // This gate starts out declined and counts failures all the same, so it reaches two failures and
  // a pause until 120 in the opposite order.
  CaptureGate expected(true);
  expected.captureEnded(Outcome::failure, 0);
  expected.captureEnded(Outcome::failure, 0);
  EXPECT_EQ(gate, expected);  // pause and count unchanged by the refusal
  gate.resume();
  EXPECT_EQ(gate, CaptureGate(false));
}

TEST(CaptureGateState, MissingPermissionResetsRefusalFailuresAndPause) {
  for (bool viaList : {true, false}) {
    SCOPED_TRACE(viaList ? "mayList" : "mayCapture");
    CaptureGate gate(false);
    gate.captureEnded(Outcome::failure, 100);
    gate.captureEnded(Outcome::declinedByUser, 100);
    gate.listingBegan();
    // The query itself does the reset: called without permission, it answers false and also clears
    // the refusal, the count and the pause that would have lasted until 160.
    EXPECT_FALSE(viaList ? gate.mayList(false, 100) : gate.mayCapture(false, 100));
    EXPECT_FALSE(gate.declined());
    EXPECT_EQ(gate.failures(), 0);
    EXPECT_TRUE(gate.listingInFlight());  // the listing in flight is not forgotten
    EXPECT_FALSE(gate.mayList(true, 100));
    EXPECT_TRUE(gate.mayCapture(true, 100));
    gate.listingEnded(Outcome::success, 100);
    EXPECT_TRUE(gate.mayList(true, 100));
  }
}

}  // namespace
}  // namespace vidoduro
