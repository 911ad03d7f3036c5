/*
 * Checks the Apple events exchanged with the Music and Spotify players, using a simulated event
 * system that records what it receives. Reading checks permission without prompting, asks for the
 * player state, and asks for title and artist only when the state is playing or paused. Performing
 * a command may prompt for permission, then sends a single event and turns whatever goes wrong
 * into one of two failures. Two tests wrap the simulation in their own AppleEvents type, to make
 * the permission check disagree with the send and to record time-outs.
 */
#include <gtest/gtest.h>

#include "QuaymateKit/MediaAppleEvents.hpp"

namespace {

namespace media = quaymatekit::MediaAppleEvents;
using platform::SimulatedAppleEvents;
using vidoduro::fourCharCode;
using vidoduro::MediaCommand;
using vidoduro::MediaNowPlaying;
using vidoduro::MediaPlaybackState;
using vidoduro::MediaPlayer;
using Permission = SimulatedAppleEvents::Permission;

// The players in these tests are all registered under this process id, the Spotify ones too.
constexpr platform::Pid music = 700;

// Gives a Music player that has a track. Tests change the returned copy to get one that is not
// running, does not respond, lacks an artist or uses another event class.
SimulatedAppleEvents::Player player(const char* state, Permission permission = Permission::granted) {
  SimulatedAppleEvents::Player p;
  p.eventClass = fourCharCode("hook");
  p.permission = permission;
  p.stateCode = fourCharCode(state);
  p.trackName = "Blue in Green";
  p.artist = "Miles Davis";
  return p;
}

TEST(MediaAppleEvents, ReadsStateAndTrack) {
  struct Case {
    const char* name;
    SimulatedAppleEvents::Player player;
    MediaNowPlaying expected;
    // How many events must reach the player, which shows how far the reading got before it
    // stopped.
    std::size_t events;
  };
  auto noArtist = player("kPSP");
  noArtist.artist.reset();
  auto silent = player("kPSP");
  silent.responds = false;
  auto gone = player("kPSP");
  gone.running = false;
  // Three events are the state, the title and the artist. A stopped or unrecognised state ends
  // after the first, and so does a player that does not answer. Without permission, or without a
  // running process, nothing is sent. A missing artist costs only the artist: state and title are
  // still returned.
  const Case cases[] = {
      {"playing", player("kPSP"), {MediaPlaybackState::playing, "Blue in Green", "Miles Davis"}, 3},
      {"paused", player("kPSp"), {MediaPlaybackState::paused, "Blue in Green", "Miles Davis"}, 3},
      {"stopped sends one event", player("kPSS"), {MediaPlaybackState::stopped, "", ""}, 1},
      {"other state code", player("kPSf"), {MediaPlaybackState::unknown, "", ""}, 1},
      {"unreadable artist", noArtist, {MediaPlaybackState::playing, "Blue in Green", ""}, 3},
      {"declined", player("kPSP", Permission::denied), MediaNowPlaying::unknown(), 0},
      {"not decided: no prompt", player("kPSP", Permission::notDetermined), MediaNowPlaying::unknown(), 0},
      {"permission check times out", player("kPSP", Permission::timesOut), MediaNowPlaying::unknown(), 0},
      {"does not answer", silent, MediaNowPlaying::unknown(), 1},
      {"not running", gone, MediaNowPlaying::unknown(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedAppleEvents events;
    events.setPlayer(music, c.player);
    EXPECT_EQ(media::readNowPlaying(events, music, media::defaultTimeout), c.expected);
    EXPECT_EQ(events.received().size(), c.events);
    // Reading must not put up a permission dialog, even when the user has not decided yet.
    EXPECT_EQ(events.prompts(), 0);
  }
  SimulatedAppleEvents events;
  // Process id 0 gives the unknown result rather than an error.
  EXPECT_EQ(media::readNowPlaying(events, 0, 1), MediaNowPlaying::unknown());
}

TEST(MediaAppleEvents, AsksForThePlayerStateWithAPropertySpecifier) {
  SimulatedAppleEvents events;
  // A stopped player, so the state request is the only event to look at.
  events.setPlayer(music, player("kPSS"));
  media::readNowPlaying(events, music, 3);
  const auto sent = events.received().at(0);
  EXPECT_EQ(sent.eventClass, fourCharCode("core"));
  EXPECT_EQ(sent.eventID, fourCharCode("getd"));
  EXPECT_EQ(sent.returnID, -1);
  EXPECT_EQ(sent.transactionID, 0);
  ASSERT_EQ(sent.parameters.size(), 1u);
  EXPECT_EQ(sent.parameters[0].first, fourCharCode("----"));
  const auto& specifier = sent.parameters[0].second;
  EXPECT_EQ(specifier.descriptorType, fourCharCode("obj "));
  // The specifier names the property pPlS of a null container, which stands for the application
  // itself. Both want and form hold the code prop, but one as a type code and the other as an
  // enumeration code, so swapping the two descriptor kinds would fail here.
  EXPECT_EQ(*specifier.field(fourCharCode("want")), platform::AEDescriptor::typeCode(fourCharCode("prop")));
  EXPECT_EQ(*specifier.field(fourCharCode("from")), platform::AEDescriptor::nullDescriptor());
  EXPECT_EQ(*specifier.field(fourCharCode("form")), platform::AEDescriptor::enumCode(fourCharCode("prop")));
  EXPECT_EQ(*specifier.field(fourCharCode("seld")), platform::AEDescriptor::typeCode(fourCharCode("pPlS")));
}

TEST(MediaAppleEvents, SendsCommandsAndMapsFailures) {
  struct Case {
    const char* name;
    MediaPlayer which;
    MediaCommand command;
    SimulatedAppleEvents::Player player;
    // No value means that the command went through.
    std::optional<media::Failure> expected;
    const char* eventClass;
    const char* eventID;  // nullptr: nothing is sent
    int prompts;
  };
  auto spotify = player("kPSP");
  spotify.eventClass = fourCharCode("spfy");
  auto gone = player("kPSP");
  gone.running = false;
  auto silent = player("kPSP");
  silent.responds = false;
  auto asksYes = player("kPSP", Permission::notDetermined);
  auto asksNo = player("kPSP", Permission::notDetermined);
  // Overrides the simulated user's answer, which otherwise grants permission, as asksYes shows.
  asksNo.promptAnswer = Permission::denied;
  // The two players have their own event classes and differ in the code for previous, Back against
  // Prev, while Next is shared. Only a refused permission gives notPermitted; a timed-out check, a
  // process that is gone and a missing reply all give noAnswer. In the last row the player knows
  // only hook events, so the spfy event is received but goes unanswered.
  const Case cases[] = {
      {"music previous", MediaPlayer::music, MediaCommand::previous, player("kPSP"), std::nullopt, "hook", "Back", 0},
      {"music play/pause", MediaPlayer::music, MediaCommand::playPause, player("kPSP"), std::nullopt, "hook", "PlPs", 0},
      {"music next", MediaPlayer::music, MediaCommand::next, player("kPSP"), std::nullopt, "hook", "Next", 0},
      {"spotify previous", MediaPlayer::spotify, MediaCommand::previous, spotify, std::nullopt, "spfy", "Prev", 0},
      {"spotify next", MediaPlayer::spotify, MediaCommand::next, spotify, std::nullopt, "spfy", "Next", 0},
      {"declined", MediaPlayer::music, MediaCommand::next, player("kPSP", Permission::denied), media::Failure::notPermitted,
       "", nullptr, 0},
      {"asked and allowed", MediaPlayer::music, MediaCommand::next, asksYes, std::nullopt, "hook", "Next", 1},
      {"asked and declined", MediaPlayer::music, MediaCommand::next, asksNo, media::Failure::notPermitted, "", nullptr, 1},
      {"check times out", MediaPlayer::music, MediaCommand::next, player("kPSP", Permission::timesOut),
       media::Failure::noAnswer, "", nullptr, 0},
      {"not running", MediaPlayer::music, MediaCommand::next, gone, media::Failure::noAnswer, "", nullptr, 0},
      {"no answer in time", MediaPlayer::music, MediaCommand::next, silent, media::Failure::noAnswer, "hook", "Next", 0},
      {"wrong player's events", MediaPlayer::spotify, MediaCommand::next, player("kPSP"), media::Failure::noAnswer, "spfy",
       "Next", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedAppleEvents events;
    events.setPlayer(music, c.player);
    EXPECT_EQ(media::perform(events, c.command, c.which, music, media::defaultTimeout), c.expected);
    // Unlike reading, a command may ask the user, but only while permission is undecided: a denial
    // already given is not asked about again.
    EXPECT_EQ(events.prompts(), c.prompts);
    const auto received = events.received();
    if (!c.eventID) {
      EXPECT_TRUE(received.empty());
    } else {
      // Must stop the test on failure, since the lines below index the first event.
      ASSERT_EQ(received.size(), 1u);
      EXPECT_EQ(received[0].eventClass, fourCharCode(c.eventClass));
      EXPECT_EQ(received[0].eventID, fourCharCode(c.eventID));
      EXPECT_TRUE(received[0].parameters.empty());
    }
  }
  SimulatedAppleEvents events;
  // A negative process id ends as noAnswer, the same as a process that is not running.
  EXPECT_EQ(media::perform(events, MediaCommand::next, MediaPlayer::music, -1, 1), media::Failure::noAnswer);
}

TEST(MediaAppleEvents, ARefusalWhileSendingIsNotPermitted) {
  // Permission withdrawn between the check and the send: the send's own -1743 is the answer.
  struct Withdrawing final : platform::AppleEvents {
    SimulatedAppleEvents inner;
    std::optional<platform::AEAddress> processDescriptor(platform::Pid pid) override { return inner.processDescriptor(pid); }
    // Reports success whatever the inner player's permission is, so the denial set below can only
    // surface in the send.
    std::int32_t determinePermissionToAutomate(const platform::AEAddress&, std::uint32_t, std::uint32_t, bool) override {
      return platform::aestatus::success;
    }
    platform::AESendResult sendAndWait(const platform::AppleEvent& e, double t) override { return inner.sendAndWait(e, t); }
    std::optional<platform::ScriptError> runScript(std::string_view s) override { return inner.runScript(s); }
  } events;
  events.inner.setPlayer(music, player("kPSP", Permission::denied));
  // The refusal must not be taken for a missing reply, which would give noAnswer.
  EXPECT_EQ(media::perform(events, MediaCommand::next, MediaPlayer::music, music, 1), media::Failure::notPermitted);
}

TEST(MediaAppleEvents, EveryEventWaitsForItsReplyAtMostTheTimeout) {
  // Records the time-out each send is given, answering like the simulated players.
  struct Timing final : platform::AppleEvents {
    SimulatedAppleEvents inner;
    std::vector<double> timeouts;
    std::optional<platform::AEAddress> processDescriptor(platform::Pid pid) override { return inner.processDescriptor(pid); }
    std::int32_t determinePermissionToAutomate(const platform::AEAddress& t, std::uint32_t c, std::uint32_t i,
                                               bool ask) override {
      return inner.determinePermissionToAutomate(t, c, i, ask);
    }
    platform::AESendResult sendAndWait(const platform::AppleEvent& e, double t) override {
      // Noted before forwarding, so a send that fails is recorded too.
      timeouts.push_back(t);
      return inner.sendAndWait(e, t);
    }
    std::optional<platform::ScriptError> runScript(std::string_view s) override { return inner.runScript(s); }
  };
  EXPECT_EQ(media::defaultTimeout, 3);
  {
    Timing events;
    events.inner.setPlayer(music, player("kPSP"));
    EXPECT_EQ(media::readNowPlaying(events, music, 2.5).title, "Blue in Green");
    // Each event gets the full time-out instead of a share of it, so a read that sends all three
    // can wait up to 7.5 s here.
    EXPECT_EQ(events.timeouts, (std::vector<double>{2.5, 2.5, 2.5}));  // state, name, artist
  }
  {
    Timing events;
    events.inner.setPlayer(music, player("kPSP"));
    EXPECT_EQ(media::perform(events, MediaCommand::playPause, MediaPlayer::music, music, media::defaultTimeout),
              std::nullopt);
    // A command is one event, so there is one entry, and the default of 3 arrives unchanged.
    EXPECT_EQ(events.timeouts, std::vector<double>{3});
  }
}

}  // namespace
