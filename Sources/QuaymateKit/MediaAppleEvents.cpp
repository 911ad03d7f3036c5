/*
 * Talks to a media player process with Apple events, either reading its state and track or sending
 * it one command. Both paths address the process by pid and check the automation permission before
 * sending anything. Reading builds nested object specifiers with `property`, sends each through
 * `getData`, and turns failures into an unknown state or empty texts; commands turn them into a
 * `Failure`.
 */
#include "QuaymateKit/MediaAppleEvents.hpp"

#include "VidoDuro/Protocol/FourCharCode.hpp"
#include "VidoDuro/Protocol/MediaPlaybackState.hpp"

namespace quaymatekit::MediaAppleEvents {

namespace ae = platform::aecode;
using platform::AEDescriptor;

namespace {

// Text that is not exactly four bytes long gives code 0 instead of reaching the conversion.
std::uint32_t code(std::string_view text) {
  return text.size() == 4 ? vidoduro::fourCharCode(text) : 0;
}

platform::AESendResult getData(platform::AppleEvents& events, const platform::AEAddress& target,
                               const AEDescriptor& specifier, double timeout) {
  platform::AppleEvent event;
  event.eventClass = ae::coreSuite;
  event.eventID = ae::getData;
  event.target = target;
  event.parameters.emplace_back(ae::directObject, specifier);
  return events.sendAndWait(event, timeout);
}

// A failed send, a missing reply object and a reply of another type all become an empty string, so
// a track without an artist still yields its name.
std::string textOf(const platform::AESendResult& result) {
  if (result.status != platform::aestatus::success || !result.directObject) return {};
  if (result.directObject->descriptorType != ae::text) return {};
  return result.directObject->text;
}

}  // namespace

AEDescriptor property(std::string_view name, const AEDescriptor& container) {
  const AEDescriptor empty = AEDescriptor::emptyRecord();
  // If the coercion fails, the plain record is filled with the same four fields instead.
  AEDescriptor specifier = empty.coerced(ae::objectSpecifier).value_or(empty);
  specifier.setField(ae::desiredClass, AEDescriptor::typeCode(ae::property));
  specifier.setField(ae::container, container);
  specifier.setField(ae::keyForm, AEDescriptor::enumCode(ae::property));
  specifier.setField(ae::keyData, AEDescriptor::typeCode(code(name)));
  return specifier;
}

vidoduro::MediaNowPlaying readNowPlaying(platform::AppleEvents& events, platform::Pid pid, double timeout) {
  const auto target = events.processDescriptor(pid);
  if (!target) return vidoduro::MediaNowPlaying::unknown();
  if (events.determinePermissionToAutomate(*target, ae::wildcard, ae::wildcard, false) != platform::aestatus::success) {
    return vidoduro::MediaNowPlaying::unknown();
  }
  const auto stateReply = getData(events, *target, property("pPlS", AEDescriptor::nullDescriptor()), timeout);
  if (stateReply.status != platform::aestatus::success || !stateReply.directObject) {
    return vidoduro::MediaNowPlaying::unknown();
  }
  const AEDescriptor& stateDescriptor = *stateReply.directObject;
  // A reply of another type is treated as code 0 and goes through the same mapping.
  const std::uint32_t stateCode = stateDescriptor.descriptorType == ae::enumerated ? stateDescriptor.code : 0;
  const auto state = vidoduro::playbackState(stateCode);
  // There is no track to ask for in these states, so the two further events and their possible
  // timeouts are saved.
  if (state == vidoduro::MediaPlaybackState::stopped || state == vidoduro::MediaPlaybackState::unknown) {
    return vidoduro::MediaNowPlaying(state, "", "");
  }
  // The null container stands for the application itself. Using this specifier as the next
  // container asks for "pnam" of "pTrk" of the application, so the track is never fetched on its
  // own.
  const AEDescriptor track = property("pTrk", AEDescriptor::nullDescriptor());
  const std::string name = textOf(getData(events, *target, property("pnam", track), timeout));
  const std::string artist = textOf(getData(events, *target, property("pArt", track), timeout));
  return vidoduro::MediaNowPlaying(state, name, artist);
}

std::optional<Failure> perform(platform::AppleEvents& events, vidoduro::MediaCommand command,
                               vidoduro::MediaPlayer player, platform::Pid pid, double timeout) {
  const auto target = events.processDescriptor(pid);
  if (!target) return Failure::noAnswer;
  const std::int32_t permission = events.determinePermissionToAutomate(*target, ae::wildcard, ae::wildcard, true);
  if (permission == platform::aestatus::notPermitted) return Failure::notPermitted;
  if (permission != platform::aestatus::success) return Failure::noAnswer;
  const auto codes = vidoduro::event(player, command);
  platform::AppleEvent event;
  event.eventClass = codes.eventClass;
  event.eventID = codes.eventID;
  event.target = *target;
  const auto result = events.sendAndWait(event, timeout);
  if (result.status == platform::aestatus::success) return std::nullopt;
  // The send can report a missing permission too, even after the check above succeeded.
  if (result.status == platform::aestatus::notPermitted) return Failure::notPermitted;
  return Failure::noAnswer;
}

}  // namespace quaymatekit::MediaAppleEvents
