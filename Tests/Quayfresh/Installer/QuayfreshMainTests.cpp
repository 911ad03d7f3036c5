/*
 * Checks how QuayfreshMain turns requests, settings and framework callbacks into JSON replies,
 * refusals and updater settings. Most tests follow one path: script a cycle, call `main`, drain
 * the queue, then compare the collected texts and the simulated controller's counters. Where a
 * reply is expected before any drain, the test proves that the request was refused without a
 * cycle. The rules for cycle errors and for feed addresses are tested apart, as tables over
 * InstallerReplies and InstallerFeed, without the fixture.
 */
#include "Quayfresh/Installer/QuayfreshMain.hpp"

#include <gtest/gtest.h>

#include "Quayfresh/Installer/InstallerFeed.hpp"
#include "Quayfresh/Installer/QuayfreshMainFixture.hpp"

namespace quayfresh {
namespace {

using testing::QuayfreshMainTest;
using vidoduro::json::Value;

FrameworkError frameworkError(UpdateFramework::ErrorCode code) { return FrameworkError::framework(code); }
// The same shape as an error from URL loading: its domain, the code widened to 64 bits, and no
// user info.
FrameworkError urlError(URLLoadingCode code) {
  return FrameworkError{std::string(urlLoadingErrorDomain), static_cast<std::int64_t>(code), {}};
}
// `levels` errors of another domain, each wrapping the next, around `inner`.
FrameworkError nested(int levels, FrameworkError inner) {
  FrameworkError error = std::move(inner);
  // Each pass makes the error so far the underlying one of a new outer error, so `inner` ends up
  // deepest. With levels = 3 the chain holds four errors and `inner` is the fourth.
  for (int i = 0; i < levels; ++i) error = frameworkError(UpdateFramework::ErrorCode::appcastFailed).wrapping(error);
  return error;
}

TEST_F(QuayfreshMainTest, ControllerIsMadeOnFirstUseWithItsOptionsAndStartedOnce) {
  EXPECT_EQ(main->abiVersion(), 1);
  // Neither describing nor checking the manifest may make the controller, so a host that only asks
  // questions leaves the framework untouched.
  main->describe();
  main->check(R"({"currentBuild":1})", [](std::string_view) {});
  EXPECT_EQ(framework->controllersMade(), 0u);
  EXPECT_EQ(main->installer(), nullptr);

  main->installUpdates();
  ASSERT_EQ(framework->controllersMade(), 1u);
  EXPECT_FALSE(updater().automaticallyChecksForUpdates());
  EXPECT_FALSE(updater().automaticallyDownloadsUpdates());
  EXPECT_FALSE(updater().sendsSystemProfile());
  EXPECT_EQ(updater().userAgentString(), "Pelmora-UpdateCheck/1");
  // Both counts are read before any drain, so starting the updater and asking for the check happen
  // inside installUpdates() itself.
  EXPECT_EQ(controller().starts(), 1u);
  EXPECT_EQ(controller().userChecks(), 1u);

  main->configureAutomaticChecks(true);
  // Ends the first cycle, so that the second install meets an idle framework and shows that the
  // controller is reused and not started again.
  queue->drain();
  main->installUpdates();
  EXPECT_EQ(framework->controllersMade(), 1u);
  EXPECT_EQ(controller().starts(), 1u);
}

TEST_F(QuayfreshMainTest, InstallAnswersOnceWhenTheCycleEnds) {
  const struct {
    const char* name;
    // An empty cycle finds no item and ends as "noUpdate". One with just an item installs it and
    // ends without an error.
    SimulatedUpdateFramework::Cycle cycle;
    std::string reply;
  } cases[] = {
      {"installed", {FoundItem{"2.0", "200"}}, R"({"outcome":"completed"})"},
      {"nothing new", {}, R"({"outcome":"completed","reason":"noUpdate"})"},
      {"cancelled by the user",
       {FoundItem{"2.0", "200"}, UserUpdateChoice::install, frameworkError(UpdateFramework::ErrorCode::installationCancelled)},
       R"({"outcome":"cancelled"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The script has to be in place before the install request, since the cycle takes it up when
    // it runs.
    framework->script(c.cycle);
    Texts replies;
    main->installUpdates(replies.block());
    EXPECT_EQ(replies.size(), 0u);  // not before the cycle has run
    queue->drain();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], c.reply);
    // The feed recorded by the framework shows that the address came from the information
    // dictionary.
    EXPECT_EQ(framework->cycles().back().feed, "https://updates.example.test/m/appcast.xml");
  }
}

TEST_F(QuayfreshMainTest, SecondInstallWhileOneWaitsIsBusyAndStartsNothing) {
  // The final `true` holds the cycle open after the install choice, until finishHeldCycle() ends
  // it.
  framework->script({FoundItem{"2.0", "200"}, UserUpdateChoice::install, std::nullopt, true});
  Texts first;
  Texts second;
  main->installUpdates(first.block());
  queue->drain();  // the cycle now waits for the installation
  main->installUpdates(second.block());
  // The refusal arrives without another drain, and the first request stays unanswered.
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0], R"({"outcome":"invalid","reason":"busy"})");
  EXPECT_EQ(first.size(), 0u);
  // The refused request did not reach the controller: the count still stands at the first
  // request's one check.
  EXPECT_EQ(controller().userChecks(), 1u);

  // Ending the held cycle answers the first block directly, with no drain in between.
  ASSERT_TRUE(framework->finishHeldCycle(std::nullopt));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0], R"({"outcome":"completed"})");
  EXPECT_EQ(framework->installations(), 1u);
}

// A controller whose updater can always check, so that only the waiting completion tells a
// second install request apart.
class AlwaysReadyController final : public UpdaterController {
 public:
  Updater& updater() override { return updater_; }
  void startUpdater() override {}
  // Counts the call and reports nothing back, so a waiting completion stays waiting until the test
  // itself ends the cycle.
  void checkForUpdates() override { ++userChecks; }
  int userChecks = 0;

 private:
  // The setters drop their values and the getters return constants, because the test using this
  // updater looks at nothing but the number of user checks.
  struct ReadyUpdater final : Updater {
    bool automaticallyChecksForUpdates() const override { return false; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    bool automaticallyDownloadsUpdates() const override { return false; }
    void setAutomaticallyDownloadsUpdates(bool) override {}
    bool sendsSystemProfile() const override { return false; }
    void setSendsSystemProfile(bool) override {}
    double updateCheckInterval() const override { return 0; }
    void setUpdateCheckInterval(double) override {}
    std::string userAgentString() const override { return {}; }
    void setUserAgentString(std::string) override {}
    // Removes the framework's own reason for a busy answer. What remains is the completion that
    // QuayfreshMain still holds.
    bool canCheckForUpdates() const override { return true; }
    void checkForUpdatesInBackground() override {}
    void resetUpdateCycle() override {}
  };
  ReadyUpdater updater_;
};

TEST_F(QuayfreshMainTest, InstallWhileACompletionWaitsIsBusyEvenWhenTheFrameworkCouldCheck) {
  auto ready = std::make_shared<AlwaysReadyController>();
  QuayfreshMain::Environment e = environment();
  // The delegate is ignored, so no callback comes from this controller; the test calls
  // didFinishUpdateCycle() on `main` in its place.
  e.makeController = [ready](std::weak_ptr<UpdaterDelegate>) { return ready; };
  main = QuayfreshMain::make(e);

  Texts first;
  Texts second;
  main->installUpdates(first.block());
  main->installUpdates(second.block());
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0], R"({"outcome":"invalid","reason":"busy"})");
  EXPECT_EQ(first.size(), 0u);
  EXPECT_EQ(ready->userChecks, 1);  // no second check started

  // The cycle's end answers the waiting request, once, and frees the holder.
  main->didFinishUpdateCycle(UpdateCheckKind::userInitiated,
                             frameworkError(UpdateFramework::ErrorCode::noUpdate));
  // A second end of cycle finds no waiting completion, so the first block must not be called
  // again.
  main->didFinishUpdateCycle(UpdateCheckKind::background, std::nullopt);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0], R"({"outcome":"completed","reason":"noUpdate"})");
  EXPECT_EQ(second.size(), 1u);

  Texts third;
  // With the earlier completion answered, a new request is accepted: it waits like the first one
  // did, and the check count goes from 1 to 2.
  main->installUpdates(third.block());
  EXPECT_EQ(third.size(), 0u);
  EXPECT_EQ(ready->userChecks, 2);
}

TEST_F(QuayfreshMainTest, FrameworkThatCannotCheckAnswersBusy) {
  // updater() needs an existing controller, and the drain ends this cycle, so the busy answer
  // below can come from nothing but `checkingAllowed`.
  main->installUpdates();  // makes the controller
  queue->drain();
  updater().checkingAllowed = false;
  Texts replies;
  main->installUpdates(replies.block());
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0], R"({"outcome":"invalid","reason":"busy"})");
}

TEST_F(QuayfreshMainTest, UntrustedFeedOrKeyRefusesEveryInstallAtOnce) {
  const struct {
    const char* name;
    // Each edit starts from a fresh trusted dictionary. The two that remove an entry do so by
    // position and rely on the order in trustedInfo().
    std::function<void(Value&)> edit;
  } cases[] = {
      {"no feed", [](Value& i) { i.asObject().erase(i.asObject().begin() + 3); }},
      {"feed with a port", [](Value& i) { i.set(UpdateFramework::feedURLKey, "https://updates.example.test:8443/m/appcast.xml"); }},
      {"feed over plain http", [](Value& i) { i.set(UpdateFramework::feedURLKey, "http://updates.example.test/m/appcast.xml"); }},
      {"feed not a text", [](Value& i) { i.set(UpdateFramework::feedURLKey, 7); }},
      {"another public key", [](Value& i) { i.set(UpdateFramework::publicKeyKey, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="); }},
      {"no public key", [](Value& i) { i.asObject().pop_back(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same `main` serves all cases, because trust is judged from the current dictionary at
    // each request and not once at construction.
    info = testing::trustedInfo();
    c.edit(*info);
    EXPECT_FALSE(main->installerTrusted());
    Texts replies;
    main->installUpdates(replies.block());
    // The reply is there before the drain, so a refused request does not wait for the framework.
    // The drain that follows shows that no cycle was left queued either.
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], R"({"outcome":"invalid","reason":"installer"})");
    queue->drain();
    EXPECT_TRUE(framework->cycles().empty());
  }
}

TEST_F(QuayfreshMainTest, UntrustedInstallerRefusesUserAndBackgroundChecks) {
  main->configureAutomaticChecks(true);
  // The key changes after automatic checks were switched on, so the refusals below cannot come
  // from that switch being off.
  info->set(UpdateFramework::publicKeyKey, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=");
  // Without a block there is no one to answer, and the request goes on to the framework. Its cycle
  // is recorded and ends with the refusal, unlike a refused request with a block, which leaves no
  // cycle.
  main->installUpdates();
  queue->drain();
  updater().checkForUpdatesInBackground();
  queue->drain();
  ASSERT_EQ(framework->cycles().size(), 2u);
  for (const auto& cycle : framework->cycles()) {
    ASSERT_TRUE(cycle.error.has_value());
    EXPECT_EQ(cycle.error->domain, UpdateFramework::cocoaErrorDomain);
    EXPECT_EQ(cycle.error->code, 3072);
    // No feed was recorded, because the check was refused before one was used.
    EXPECT_FALSE(cycle.feed.has_value());
  }
  // The feed is judged apart from the key: a wrong key leaves it readable, while the query added
  // next makes it unacceptable and so absent.
  EXPECT_EQ(main->feedURLString(), "https://updates.example.test/m/appcast.xml");
  info->set(UpdateFramework::feedURLKey, "https://updates.example.test/m/appcast.xml?x=1");
  EXPECT_EQ(main->feedURLString(), std::nullopt);
}

TEST_F(QuayfreshMainTest, ChecksOtherThanTheUsersNeedAutomaticChecks) {
  const struct {
    UpdateCheckKind kind;
    bool checksOn;
    bool allowed;
  } cases[] = {
      {UpdateCheckKind::userInitiated, false, true},  {UpdateCheckKind::userInitiated, true, true},
      {UpdateCheckKind::background, false, false},    {UpdateCheckKind::background, true, true},
      {UpdateCheckKind::informationOnly, false, false}, {UpdateCheckKind::informationOnly, true, true},
  };
  for (const auto& c : cases) {
    // The last digit of the trace is the switch and the digits before it are the kind.
    SCOPED_TRACE(static_cast<int>(c.kind) * 10 + c.checksOn);
    main->configureAutomaticChecks(c.checksOn);
    // Both callbacks answer with an optional error, where an empty one means go ahead. They have
    // to agree, as one guards the start of a check and the other the update it finds.
    for (const auto& refusal : {main->mayPerformUpdateCheck(c.kind), main->shouldProceedWithUpdate({"1", "1"}, c.kind)}) {
      EXPECT_EQ(!refusal.has_value(), c.allowed);
      if (refusal) {
        EXPECT_EQ(refusal->domain, "CocoaErrorDomain");
        EXPECT_EQ(refusal->code, 3072);
        EXPECT_TRUE(refusal->userInfo.empty());
      }
    }
  }
}

TEST_F(QuayfreshMainTest, AutomaticDownloadsNeedBothFlags) {
  // Switching updates on makes the controller, but downloads stay off while automatic checks are
  // off.
  main->configureAutomaticUpdates(true);
  EXPECT_FALSE(updater().automaticallyDownloadsUpdates());
  EXPECT_FALSE(updater().automaticallyChecksForUpdates());
  EXPECT_EQ(updater().updateCheckInterval(), 86400);
  EXPECT_FALSE(updater().sendsSystemProfile());
  // No reset yet: the update cycle is restarted once automatic checks come on, which brings the
  // count to 1 below.
  EXPECT_EQ(updater().resets, 0u);

  main->configureAutomaticChecks(true);
  EXPECT_TRUE(updater().automaticallyDownloadsUpdates());
  EXPECT_TRUE(updater().automaticallyChecksForUpdates());
  EXPECT_EQ(updater().resets, 1u);

  // Switching updates off withdraws downloads alone; automatic checks keep their own switch.
  main->configureAutomaticUpdates(false);
  EXPECT_FALSE(updater().automaticallyDownloadsUpdates());
  EXPECT_TRUE(updater().automaticallyChecksForUpdates());
}

TEST_F(QuayfreshMainTest, InstallOnQuitOnlyWhenBothFlagsAreOn) {
  for (bool updates : {false, true}) {
    for (bool checks : {false, true}) {
      // The trace reads as two digits, updates then checks: 10 means updates on and checks off, 11
      // means both on.
      SCOPED_TRACE(updates * 10 + checks);
      // Both switches are set in each round, since `main` keeps them from the round before.
      main->configureAutomaticUpdates(updates);
      main->configureAutomaticChecks(checks);
      int installed = 0;
      // The return value and the handler go together: true means that the handler has been called,
      // once and before the method returns, and false means that it was not called.
      EXPECT_EQ(main->willInstallUpdateOnQuit({"2.0", "200"}, [&] { ++installed; }), updates && checks);
      EXPECT_EQ(installed, updates && checks ? 1 : 0);
    }
  }
}

TEST_F(QuayfreshMainTest, PendingObserverHearsFoundMissingAndSkippedUpdates) {
  Texts pending;
  main->observePendingUpdate(pending.block());
  // The scripts queue up and each cycle takes the next, so the four installs below meet them in
  // this order.
  framework->script({FoundItem{"2.1", "210/a"}});
  framework->script({});
  framework->script({FoundItem{"2.2", "220"}, UserUpdateChoice::skip});
  framework->script({FoundItem{"2.3", "230"}, UserUpdateChoice::dismiss});
  for (int i = 0; i < 4; ++i) {
    main->installUpdates();
    // Each cycle has to end before the next install, which would otherwise be refused as busy.
    queue->drain();
  }
  // Four cycles give five texts: one for the found update, one for the missing one, two for the
  // skipped one (found, then cleared) and one for the dismissed one.
  ASSERT_EQ(pending.size(), 5u);  // a dismissed update adds nothing
  // The build is free text and not a number, and its slash is escaped in the JSON.
  EXPECT_EQ(pending[0], R"({"build":"210\/a","version":"2.1"})");
  EXPECT_EQ(pending[1], "{}");
  EXPECT_EQ(pending[2], R"({"build":"220","version":"2.2"})");
  EXPECT_EQ(pending[3], "{}");  // skipped
  EXPECT_EQ(pending[4], R"({"build":"230","version":"2.3"})");

  // A new observer replaces and releases the earlier one.
  std::weak_ptr<std::vector<std::string>> earlier = pending.received;
  // Leaves the observer's block as the last owner of the vector, so its expiry proves that the
  // block was released. `pending` must not be read after this.
  pending.received.reset();
  Texts replacement;
  main->observePendingUpdate(replacement.block());
  EXPECT_TRUE(earlier.expired());
}

TEST(InstallerRepliesText, EndsAnInstallRequestByTheCyclesError) {
  using Code = UpdateFramework::ErrorCode;
  // The chain is searched through at most eight errors, counting the outermost. A URL error under
  // seven wrappers is the eighth and still gives "timeout"; under eight wrappers it is the ninth,
  // and the reply falls back to "installer". An underlying value that is not an error ends the
  // search the same way.
  const struct {
    const char* name;
    std::optional<FrameworkError> error;
    std::string_view reply;
  } cases[] = {
      {"no error", std::nullopt, R"({"outcome":"completed"})"},
      {"no update", frameworkError(Code::noUpdate), R"({"outcome":"completed","reason":"noUpdate"})"},
      {"installation cancelled", frameworkError(Code::installationCancelled), R"({"outcome":"cancelled"})"},
      {"authorisation denied", frameworkError(Code::authorizationDenied), R"({"outcome":"invalid","reason":"permission"})"},
      {"not permitted", frameworkError(Code::notPermitted), R"({"outcome":"invalid","reason":"permission"})"},
      {"write not permitted", frameworkError(Code::writeNotPermitted), R"({"outcome":"invalid","reason":"permission"})"},
      {"other framework code, nothing underneath", frameworkError(Code::appcastFailed),
       R"({"outcome":"invalid","reason":"installer"})"},
      {"cocoa error", FrameworkError::userCancelled(), R"({"outcome":"invalid","reason":"installer"})"},
      {"no internet three levels down", nested(3, urlError(URLLoadingCode::notConnectedToInternet)),
       R"({"outcome":"offline","reason":"unreachable"})"},
      {"URL error as the eighth error", nested(7, urlError(URLLoadingCode::timedOut)),
       R"({"outcome":"offline","reason":"timeout"})"},
      {"URL error as the ninth error", nested(8, urlError(URLLoadingCode::timedOut)),
       R"({"outcome":"invalid","reason":"installer"})"},
      {"dns", nested(1, urlError(URLLoadingCode::cannotFindHost)), R"({"outcome":"offline","reason":"dns"})"},
      {"dns lookup", urlError(URLLoadingCode::dnsLookupFailed), R"({"outcome":"offline","reason":"dns"})"},
      {"url cancelled", urlError(URLLoadingCode::cancelled), R"({"outcome":"cancelled"})"},
      {"underlying value not an error",
       FrameworkError{"Other", 1, {{std::string(UpdateFramework::underlyingErrorKey), std::string("text")}}},
       R"({"outcome":"invalid","reason":"installer"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The reply depends on the error alone, so no QuayfreshMain or controller is needed.
    EXPECT_EQ(InstallerReplies::reply(c.error), c.reply);
  }
}

TEST(InstallerFeedRules, AcceptsHttpsFeedsAndLoopbackHttpOnly) {
  std::string longHost;  // 253 bytes, the longest valid host
  // Three labels of 63 bytes, each with its dot, give 3 * 64 = 192 bytes; the last label of 61
  // brings the host to 253.
  for (int i = 0; i < 3; ++i) longHost += std::string(63, 'a') + ".";
  longHost += std::string(61, 'b');
  const struct {
    std::string feed;
    bool accepted;
    bool loopback;
  } cases[] = {
      {"https://updates.example.test/u/appcast.xml", true, false},
      {"http://127.0.0.1:8080/u/appcast.xml", true, true},
      {"http://127.0.0.1:1024/u/appcast.xml", true, true},
      {"http://127.0.0.1:65535/u/appcast.xml", true, true},
      {"http://127.0.0.1:80/u/appcast.xml", false, false},
      {"http://127.0.0.1:70000/u/appcast.xml", false, false},
      {"http://127.0.0.1/u/appcast.xml", false, false},
      {"http://localhost:8080/u/appcast.xml", false, false},
      {"http://updates.example.test/u/appcast.xml", false, false},
      {"https://updates.example.test:8443/u/appcast.xml", false, false},
      {"https://updates.example.test/u/appcast.xml?x=1", false, false},
      {"https://updates.example.test/u/appcast.xml#top", false, false},
      {"https://me@updates.example.test/u/appcast.xml", false, false},
      {"https://Updates.example.test/u/appcast.xml", false, false},
      {"HTTPS://updates.example.test/u/appcast.xml", false, false},
      {"https://updates.example.test/u/./appcast.xml", false, false},
      {"https://updates.example.test", false, false},
      {"https://updates.example.test/u/", false, false},
      {"ftp://updates.example.test/u/appcast.xml", false, false},
      {"updates.example.test/u/appcast.xml", false, false},
      {"https://127.0.0.1/u/appcast.xml", false, false},
      {"https://@updates.example.test/u/appcast.xml", false, false},
      {"https://updates.example.test/u/appcast.xml?", false, false},
      {"https://updates.example.test/u/appcast.xml#", false, false},
      {"http://127.0.0.1:8080/u/appcast.xml?", false, false},
      {"http://me@127.0.0.1:8080/u/appcast.xml", false, false},
      {"http://127.0.0.1:8080/u/../appcast.xml", false, false},
      {"http://127.0.0.1:1023/u/appcast.xml", false, false},
      {"http://127.0.0.2:8080/u/appcast.xml", false, false},
      {"https://updates.example.test/u/app%63ast.xml", false, false},
      {" https://updates.example.test/u/appcast.xml", false, false},
      {"https://" + longHost + "/" + std::string(38, 'p'), true, false},  // 300 bytes
      {"https://" + longHost + "/" + std::string(39, 'p'), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.feed);
    const std::optional<URLParts> feed = InstallerFeed::accepted(c.feed);
    EXPECT_EQ(feed.has_value(), c.accepted);
    // A refused feed has no parts to ask about, so `loopback` counts in accepted rows alone.
    if (feed) {
      EXPECT_EQ(InstallerFeed::isLoopback(*feed), c.loopback);
    }
  }
  // A missing setting is refused like a malformed one.
  EXPECT_FALSE(InstallerFeed::accepted(std::nullopt).has_value());
}

TEST_F(QuayfreshMainTest, CheckNowNotificationStartsABackgroundCheckForLoopbackFeeds) {
  // The name is the bundle identifier from the dictionary followed by ".checkForUpdatesNow".
  const std::string name = "com.Orvell.Pelmora.Helper.checkForUpdatesNow";
  // The loopback feed has to be set before updates are switched on, because that call decides
  // whether to observe.
  info->set(UpdateFramework::feedURLKey, "http://127.0.0.1:8080/u/appcast.xml");
  main->configureAutomaticChecks(true);
  EXPECT_FALSE(main->observesCheckNow());  // only the updates switch registers it
  main->configureAutomaticUpdates(true);
  // Repeating the switch must not add a second observer, or one notification would start two
  // checks.
  main->configureAutomaticUpdates(true);
  EXPECT_TRUE(main->observesCheckNow());
  EXPECT_EQ(center->observerCount(name), 1u);

  center->post(name);
  queue->drain();
  EXPECT_EQ(controller().backgroundChecks(), 1u);
  ASSERT_EQ(framework->cycles().size(), 1u);
  EXPECT_EQ(framework->cycles()[0].feed, "http://127.0.0.1:8080/u/appcast.xml");

  // With automatic checks off, the notification starts nothing and the count stays at 1.
  main->configureAutomaticChecks(false);
  center->post(name);
  queue->drain();
  EXPECT_EQ(controller().backgroundChecks(), 1u);

  // The observer holds the object weakly.
  main->configureAutomaticChecks(true);
  // Drops the test's reference while automatic checks are on, so the notification that follows
  // would start a check if the observer had kept the object alive.
  main.reset();
  center->post(name);
  EXPECT_NO_FATAL_FAILURE(queue->drain());
}

TEST_F(QuayfreshMainTest, CheckNowIsNotObservedForHttpsFeedsOrWithoutIdentifier) {
  // The feed is still the https one here, and such feeds do not get the notification.
  main->configureAutomaticUpdates(true);
  EXPECT_FALSE(main->observesCheckNow());
  info->set(UpdateFramework::feedURLKey, "http://127.0.0.1:8080/u/appcast.xml");
  // Without an identifier no notification name can be formed, so even a loopback feed is not
  // observed.
  info->asObject().erase(info->asObject().begin());  // no bundle identifier
  // Observing is decided during this call, so it is made again after the settings have changed.
  main->configureAutomaticUpdates(true);
  EXPECT_FALSE(main->observesCheckNow());
}

TEST_F(QuayfreshMainTest, DescribeJudgesTheConfigurationAndTheInstaller) {
  const std::string configured =
      R"({"configured":true,"host":"updates.example.test","installer":true,"installerCompletion":true,"userAgent":"Pelmora-UpdateCheck\/1"})";
  // An installer that does not match the configuration is reported as false, and
  // "installerCompletion" is left out.
  const std::string mismatch = R"({"configured":true,"host":"updates.example.test","installer":false,"userAgent":"Pelmora-UpdateCheck\/1"})";
  const std::string unconfigured = R"({"configured":false,"userAgent":"Pelmora-UpdateCheck\/1"})";
  const struct {
    const char* name;
    // The installer matches when its feed is appcast.xml in the manifest's own folder and the key
    // is the trusted one: /m/manifest.txt goes with /m/appcast.xml, but not with /n/appcast.xml or
    // /m/feed.xml. A host in upper case still matches and is reported in lower case.
    std::function<void(Value&)> edit;
    std::string text;
  } cases[] = {
      {"matching settings", [](Value&) {}, configured},
      {"host written in upper case", [](Value& i) { i.set("PelmoraUpdateHost", "UPDATES.example.test"); }, configured},
      {"feed not named appcast.xml",
       [](Value& i) { i.set(UpdateFramework::feedURLKey, "https://updates.example.test/m/feed.xml"); }, mismatch},
      {"feed in another folder",
       [](Value& i) { i.set(UpdateFramework::feedURLKey, "https://updates.example.test/n/appcast.xml"); }, mismatch},
      {"other public key", [](Value& i) { i.set(UpdateFramework::publicKeyKey, "x"); }, mismatch},
      {"no configuration",
       [](Value& i) { i.set("PelmoraUpdatePath", 3); }, unconfigured},
      {"loopback feed without configuration",
       [](Value& i) {
         // A number in place of the path leaves no usable manifest configuration. A trusted
         // loopback feed then counts as configured by itself and is marked "installerOnly".
         i.set("PelmoraUpdatePath", 3).set(UpdateFramework::feedURLKey, "http://127.0.0.1:8080/u/appcast.xml");
       },
       R"({"configured":true,"host":"127.0.0.1","installer":true,"installerCompletion":true,"installerOnly":true,"userAgent":"Pelmora-UpdateCheck\/1"})"},
      {"loopback feed with another key",
       [](Value& i) {
         i.set("PelmoraUpdatePath", 3)
             .set(UpdateFramework::feedURLKey, "http://127.0.0.1:8080/u/appcast.xml")
             .set(UpdateFramework::publicKeyKey, "x");
       },
       unconfigured},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    info = testing::trustedInfo();
    c.edit(*info);
    // The same object describes all the cases, so its answer follows the dictionary of the moment.
    EXPECT_EQ(main->describe(), c.text);
  }
  info.reset();
  EXPECT_EQ(main->describe(), unconfigured);
  // After all these descriptions there is still no controller.
  EXPECT_EQ(main->installer(), nullptr);
}

TEST(QuayfreshMainSelectors, AnswersItsRuntimeMethodsOnly) {
  // Names have to match exactly: the colons belong to the selector and upper case counts, so
  // "installUpdatesWithCompletion" and "abiversion" are refused below.
  for (const char* selector : {"installUpdates", "installUpdatesWithCompletion:", "configureAutomaticUpdates:",
                               "configureAutomaticChecks:", "observePendingUpdate:", "abiVersion", "describe",
                               "checkWithRequest:completion:"}) {
    EXPECT_TRUE(QuayfreshMain::respondsTo(selector)) << selector;
  }
  for (const char* selector : {"installUpdatesWithCompletion", "abiversion", "dealloc", ""}) {
    EXPECT_FALSE(QuayfreshMain::respondsTo(selector)) << selector;
  }
}

}  // namespace
}  // namespace quayfresh
