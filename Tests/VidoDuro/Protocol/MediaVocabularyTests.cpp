/*
 * Checks how now-playing texts are cleaned, stored as JSON and joined into one display line, and
 * which names and four-character codes belong to players, commands and playback states. Most
 * checks run through small tables of input and expected result, or compare whole name lists in
 * declaration order. Non-ASCII text is spelled as UTF-8 bytes, so the results do not depend on the
 * encoding of the source.
 */
#include <gtest/gtest.h>

#include <string>

#include "VidoDuro/Protocol/FourCharCode.hpp"
#include "VidoDuro/Protocol/MediaNowPlaying.hpp"
#include "VidoDuro/Protocol/MediaPlayer.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {
namespace {

// The count is in copies of the text, not bytes, so a character of several bytes can be repeated
// to an exact number of visible characters. Zero copies give an empty string.
std::string repeat(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// Cleaning turns each run of spaces, line breaks, control and format characters into one space,
// trims the ends, and then keeps at most 200 characters as a reader counts them. 200 flags of 8
// bytes each pass whole at 1600 bytes, and the 201st is dropped without cutting one in half. The e
// with a combining accent also counts as one.
TEST(MediaNowPlayingClean, SpacesLineBreaksAndLength) {
  const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";  // two regional indicators, one character
  // Some literals are split because a hex escape swallows every hex digit after it: \xA8 followed
  // directly by b would be read as one number. The text with a NUL passes its length, 3 + 1 + 4 =
  // 8, since the string would otherwise end at the NUL. An invalid byte such as 0xFF is expected
  // back as U+FFFD.
  const std::pair<std::string, std::string> cases[] = {
      {"  a\n\tb  ", "a b"},
      {"\n\t\r\n", ""},
      {"", ""},
      {"one   two", "one two"},
      {"a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\xC2\x85" "d", "a b c d"},
      {"Zero\xE2\x80\x8DWidth", "Zero Width"},           // U+200D is a format character
      {"soft\xC2\xAD" "hyphen", "soft hyphen"},           // U+00AD
      {"no\xC2\xA0" "break", "no\xC2\xA0" "break"},       // U+00A0 is not a control character
      {"\xC2\xA0 x", "\xC2\xA0 x"},
      {std::string("nul\0byte", 8), "nul byte"},
      {repeat("x", 250), repeat("x", 200)},
      {repeat(flag, 200), repeat(flag, 200)},
      {repeat(flag, 201), repeat(flag, 200)},
      {repeat("e\xCC\x81", 201), repeat("e\xCC\x81", 200)},
      {"bad\xFF" "byte", "bad\xEF\xBF\xBD" "byte"},
  };
  for (const auto& [input, expected] : cases) {
    // Shortened to 40 bytes to keep the trace readable for the long repeated inputs.
    SCOPED_TRACE(input.substr(0, 40));
    EXPECT_EQ(MediaNowPlaying::clean(input), expected);
  }
}

TEST(MediaNowPlayingRecord, ConstructorCleansDecodingDoesNot) {
  const MediaNowPlaying cleaned(MediaPlaybackState::playing, " Song\nTitle ", "\tBand");
  EXPECT_EQ(cleaned.title, "Song Title");
  EXPECT_EQ(cleaned.artist, "Band");
  // In the raw literal \n is a JSON escape, so decoding yields a real line break. It stays in the
  // title, because decoding takes the text as it comes.
  const auto decoded = json::decode<MediaNowPlaying>(R"({"state":"paused","title":"Two\nLines","artist":""})");
  EXPECT_EQ(decoded.title, "Two\nLines");
  EXPECT_EQ(decoded.state, MediaPlaybackState::paused);
  EXPECT_EQ(json::encodeToString(MediaNowPlaying::unknown()), R"({"state":"unknown","title":"","artist":""})");
  // An artist may be empty but not absent.
  EXPECT_THROW(json::decode<MediaNowPlaying>(R"({"state":"paused","title":""})"), DecodingError);
  EXPECT_THROW(json::decode<MediaNowPlaying>(R"({"state":"Paused","title":"","artist":""})"), DecodingError);
}

// A line exists only while playing or paused and only with a title. It is then the title alone, or
// title and artist joined by an em dash between spaces (bytes E2 80 94).
TEST(MediaNowPlayingRecord, Line) {
  using S = MediaPlaybackState;
  const std::tuple<S, const char*, const char*, std::optional<std::string>> cases[] = {
      {S::playing, "", "Band", std::nullopt},
      {S::stopped, "Song", "Band", std::nullopt},
      {S::unknown, "Song", "", std::nullopt},
      {S::paused, "Song", "", "Song"},
      {S::playing, "Song", "Band", "Song \xE2\x80\x94 Band"},
  };
  for (const auto& [state, title, artist, line] : cases) {
    SCOPED_TRACE(title);
    EXPECT_EQ(MediaNowPlaying(state, title, artist).line(), line);
  }
}

TEST(MediaPlayerVocabulary, IdentifiersAndEvents) {
  EXPECT_EQ(bundleIdentifier(MediaPlayer::music), "com.apple.Music");
  EXPECT_EQ(bundleIdentifier(MediaPlayer::spotify), "com.spotify.client");
  EXPECT_EQ(accessGroup(MediaPlayer::music), "com.apple.Music.playback");
  EXPECT_EQ(accessGroup(MediaPlayer::spotify), "com.spotify.playback");
  EXPECT_EQ(mediaPlayer(std::optional<std::string_view>("com.apple.Music")), MediaPlayer::music);
  EXPECT_EQ(mediaPlayer(std::optional<std::string_view>("com.spotify.client")), MediaPlayer::spotify);
  // Bundle identifiers are matched by exact letter case, and an absent identifier gives no player.
  EXPECT_EQ(mediaPlayer(std::optional<std::string_view>("com.apple.music")), std::nullopt);
  EXPECT_EQ(mediaPlayer(std::nullopt), std::nullopt);

  // Written as plain numbers, so this check does not lean on fourCharCode as the ones below do.
  EXPECT_EQ(event(MediaPlayer::music, MediaCommand::previous), (MediaEventCode{0x686F6F6Bu, 0x4261636Bu}));
  // The previous command has a different event for each player while playPause shares one event
  // ID, so the lookup needs both player and command.
  EXPECT_EQ(event(MediaPlayer::spotify, MediaCommand::previous), (MediaEventCode{fourCharCode("spfy"), fourCharCode("Prev")}));
  EXPECT_EQ(event(MediaPlayer::music, MediaCommand::playPause).eventID, fourCharCode("PlPs"));
  EXPECT_EQ(event(MediaPlayer::spotify, MediaCommand::playPause).eventID, fourCharCode("PlPs"));
  EXPECT_EQ(event(MediaPlayer::spotify, MediaCommand::next).eventID, fourCharCode("Next"));
  // Three characters cannot fill a four-character code, and the call throws instead of padding.
  EXPECT_THROW(fourCharCode("abc"), std::invalid_argument);
  EXPECT_EQ((std::vector<std::string_view>(CaseNames<MediaCommand>::names.begin(), CaseNames<MediaCommand>::names.end())),
            (std::vector<std::string_view>{"previous", "playPause", "next"}));
  EXPECT_EQ(fromName<MediaPlayer>("Spotify"), std::nullopt);
}

TEST(MediaVocabularyNames, RawTextsInDeclarationOrder) {
  const auto players = allCases<MediaPlayer>();
  ASSERT_EQ(players.size(), 2u);
  EXPECT_EQ(caseName(players[0]), "spotify");
  EXPECT_EQ(caseName(players[1]), "music");
  EXPECT_EQ((std::vector<std::string_view>(CaseNames<MediaPlaybackState>::names.begin(),
                                           CaseNames<MediaPlaybackState>::names.end())),
            (std::vector<std::string_view>{"playing", "paused", "stopped", "unknown"}));
  EXPECT_EQ(json::decode<MediaPlaybackState>("\"stopped\""), MediaPlaybackState::stopped);
  EXPECT_THROW(json::decode<MediaPlaybackState>("\"Stopped\""), DecodingError);
  EXPECT_EQ(json::write(json::encode(MediaCommand::playPause)), "\"playPause\"");
  EXPECT_EQ(fromName<MediaCommand>("PlayPause"), std::nullopt);
}

// Codes are compared exactly: a capital or small last P separates playing from paused, and kPSs,
// one letter's case away from stopped, falls back to unknown like any other unmatched code here.
TEST(MediaPlaybackStateVocabulary, FromPlayerStateCode) {
  EXPECT_EQ(playbackState(fourCharCode("kPSP")), MediaPlaybackState::playing);
  EXPECT_EQ(playbackState(fourCharCode("kPSp")), MediaPlaybackState::paused);
  EXPECT_EQ(playbackState(fourCharCode("kPSS")), MediaPlaybackState::stopped);
  EXPECT_EQ(playbackState(fourCharCode("kPSs")), MediaPlaybackState::unknown);
  EXPECT_EQ(playbackState(0), MediaPlaybackState::unknown);
}

}  // namespace
}  // namespace vidoduro
