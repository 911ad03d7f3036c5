/*
 * Models a request as a tagged union: one payload struct per kind, gathered in the variant Kind,
 * with the member kind holding the current one. A sender builds a request through a named
 * constructor and encodes it; a receiver decodes it and reads the payload through as. The structs
 * carry no coding logic, only a name and a table of keys and members that the generic message-case
 * code works from. Operation, permission and problem are found by overloads on the payload type,
 * so a new kind needs a struct, an entry in Kind and an overload wherever the general rule does
 * not fit.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "VidoDuro/Protocol/HelperKeyCommand.hpp"
#include "VidoDuro/Protocol/HelperMediaCommand.hpp"
#include "VidoDuro/Protocol/HelperOperation.hpp"
#include "VidoDuro/Protocol/HelperPermission.hpp"
#include "VidoDuro/Protocol/HelperWindowAction.hpp"
#include "VidoDuro/Protocol/MediaCommand.hpp"
#include "VidoDuro/Protocol/MediaPlayer.hpp"
#include "VidoDuro/Protocol/MessageCases.hpp"
#include "VidoDuro/Support/Geometry.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/SystemDock/PinGuardZone.hpp"

namespace vidoduro {

// The one message the app sends to the helper: 28 kinds, each with its own payload.
//
// Besides its JSON form a request answers which operation and permission it needs and whether
// its payload is acceptable (`problem`). Decoding does not validate; the helper refuses any
// request with a problem before acting on it.
//
// Payload words: `pid` a process identifier; `window` a window handle the helper handed out on
// the connection (a window-server number in WindowPicture); `handle` a menu-entry handle;
// frames in global top-left points. An unlabelled value is written under "_0".
struct HelperRequest {
  // Pairs a JSON key with a pointer to the member it stands for, with both types deduced, so a
  // kind's table can mix numbers, enums, strings and lists. A member left out of its kind's table
  // still counts in the defaulted comparison, so a request could then differ from its own decoded
  // copy.
  template <class C, class T>
  static constexpr auto field(std::string_view key, T C::*member) {
    return messagecases::field(key, member);
  }

  // The simplest shape of a kind: a name, an operation, a fields() table and a comparison. The
  // empty tuple means that the kind has no payload values, and problem() then has nothing to
  // judge.
  struct SystemDockState {
    static constexpr std::string_view name = "systemDockState";
    static constexpr HelperOperation operation = HelperOperation::systemDockRead;
    static constexpr auto fields() { return std::tuple{}; }
    bool operator==(const SystemDockState&) const = default;
  };
  // Operation and permission depend on `hidden`: hiding needs accessibility, showing nothing.
  struct SetSystemDockHidden {
    // Unlike the other kinds this one has no operation constant, so generic code that reads
    // C::operation does not compile for it. Ask the request's operation() instead, which gives
    // systemDockHide for true and systemDockRestore for false.
    static constexpr std::string_view name = "setSystemDockHidden";
    bool hidden = false;
    static constexpr auto fields() { return std::tuple{field("_0", &SetSystemDockHidden::hidden)}; }
    bool operator==(const SetSystemDockHidden&) const = default;
  };
  // Shares its operation, and through it the permission answer, with SetSystemDockHidden when
  // hidden is false. The two remain different kinds, so a receiver that must tell them apart has
  // to look at the payload type.
  struct ForceRestoreSystemDock {
    static constexpr std::string_view name = "forceRestoreSystemDock";
    static constexpr HelperOperation operation = HelperOperation::systemDockRestore;
    static constexpr auto fields() { return std::tuple{}; }
    bool operator==(const ForceRestoreSystemDock&) const = default;
  };
  // Counts as systemDockHide, just as RestartIgnoredSystemDockHide and SetSystemDockHidden with
  // true do, so all three need the same permission.
  struct FinishSystemDockHide {
    static constexpr std::string_view name = "finishSystemDockHide";
    static constexpr HelperOperation operation = HelperOperation::systemDockHide;
    static constexpr auto fields() { return std::tuple{}; }
    bool operator==(const FinishSystemDockHide&) const = default;
  };
  struct RestartIgnoredSystemDockHide {
    static constexpr std::string_view name = "restartIgnoredSystemDockHide";
    static constexpr HelperOperation operation = HelperOperation::systemDockHide;
    static constexpr auto fields() { return std::tuple{}; }
    bool operator==(const RestartIgnoredSystemDockHide&) const = default;
  };
  // The pointer guard's zones; an empty list switches the guard off and needs no permission.
  struct EdgeClamp {
    static constexpr std::string_view name = "edgeClamp";
    static constexpr HelperOperation operation = HelperOperation::systemDockEdgeClamp;
    // At most 16 zones are accepted: with 17, problem() answers "too many zones" without looking
    // at them. Up to that count each zone must be acceptable by its own test, and an empty list
    // passes.
    std::vector<PinGuardZone> zones;
    static constexpr auto fields() { return std::tuple{field("_0", &EdgeClamp::zones)}; }
    bool operator==(const EdgeClamp&) const = default;
  };
  // Only the pid is judged: zero or a negative number gives "invalid process". The default of 0 is
  // therefore refused, so a payload whose pid was never set does not pass.
  struct Windows {
    static constexpr std::string_view name = "windows";
    static constexpr HelperOperation operation = HelperOperation::windowList;
    std::int32_t pid = 0;
    static constexpr auto fields() { return std::tuple{field("pid", &Windows::pid)}; }
    bool operator==(const Windows&) const = default;
  };
  // The pid must be positive and the window handle must not be 0, checked in that order. The
  // action plays no part in problem(), in the operation or in the permission.
  struct WindowAction {
    static constexpr std::string_view name = "windowAction";
    static constexpr HelperOperation operation = HelperOperation::windowAction;
    std::int32_t pid = 0;
    std::uint32_t window = 0;
    HelperWindowAction action = HelperWindowAction::raise;
    static constexpr auto fields() {
      return std::tuple{field("pid", &WindowAction::pid), field("window", &WindowAction::window),
                        field("action", &WindowAction::action)};
    }
    bool operator==(const WindowAction&) const = default;
  };
  struct PlaceWindow {
    static constexpr std::string_view name = "placeWindow";
    static constexpr HelperOperation operation = HelperOperation::windowPlace;
    std::int32_t pid = 0;
    std::uint32_t window = 0;
    // The origin may be negative, down to -100000, while width and height must lie within
    // 1...100000. A frame at (-200, 50) of 800 by 600 passes; the same frame with a width of 0.5
    // gives "invalid frame".
    Rect frame;
    static constexpr auto fields() {
      return std::tuple{field("pid", &PlaceWindow::pid), field("window", &PlaceWindow::window),
                        field("frame", &PlaceWindow::frame)};
    }
    bool operator==(const PlaceWindow&) const = default;
  };
  // Window avoidance; not carried out by the helper program.
  struct Avoid {
    static constexpr std::string_view name = "avoid";
    static constexpr HelperOperation operation = HelperOperation::windowAvoid;
    // Checked like PlaceWindow: pid, then window, then frame. With a zero window and a bad frame
    // the answer is "invalid window", and the frame is not mentioned.
    std::int32_t pid = 0;
    std::uint32_t window = 0;
    Rect frame;
    static constexpr auto fields() {
      return std::tuple{field("pid", &Avoid::pid), field("window", &Avoid::window), field("frame", &Avoid::frame)};
    }
    bool operator==(const Avoid&) const = default;
  };
  // Full-screen make-room; not carried out by the helper program.
  struct MakeRoom {
    static constexpr std::string_view name = "makeRoom";
    static constexpr HelperOperation operation = HelperOperation::fullScreenMakeRoom;
    // Held to the same pid, window and frame rules as PlaceWindow through one shared check, so a
    // change to that check reaches PlaceWindow and Avoid too.
    std::int32_t pid = 0;
    std::uint32_t window = 0;
    Rect frame;
    static constexpr auto fields() {
      return std::tuple{field("pid", &MakeRoom::pid), field("window", &MakeRoom::window),
                        field("frame", &MakeRoom::frame)};
    }
    bool operator==(const MakeRoom&) const = default;
  };
  // Has no pid, so no process check applies; the window number and the size are all that problem()
  // looks at.
  struct WindowPicture {
    static constexpr std::string_view name = "windowPicture";
    static constexpr HelperOperation operation = HelperOperation::windowPicture;
    std::uint32_t window = 0;  // the window server's number (HelperWindow::windowNumber)
    // Must lie within 16...4096, both ends included. The default of 0 is below that range, so a
    // caller has to choose a size.
    std::int64_t maxPixels = 0;
    static constexpr auto fields() {
      return std::tuple{field("window", &WindowPicture::window), field("maxPixels", &WindowPicture::maxPixels)};
    }
    bool operator==(const WindowPicture&) const = default;
  };
  // The old player-less media command; the helper program answers it unsupported.
  struct Media {
    static constexpr std::string_view name = "media";
    static constexpr HelperOperation operation = HelperOperation::mediaControl;
    // With neither a pid nor an overload of its own, this kind is accepted by problem() whatever
    // the command is.
    HelperMediaCommand command = HelperMediaCommand::playPause;
    static constexpr auto fields() { return std::tuple{field("_0", &Media::command)}; }
    bool operator==(const Media&) const = default;
  };
  struct Badges {
    static constexpr std::string_view name = "badges";
    static constexpr HelperOperation operation = HelperOperation::badges;
    static constexpr auto fields() { return std::tuple{}; }
    bool operator==(const Badges&) const = default;
  };
  // Force changes neither the operation nor the permission: quit(42, false) and quit(42, true)
  // both answer quitApp, and problem() judges only the pid.
  struct Quit {
    static constexpr std::string_view name = "quit";
    static constexpr HelperOperation operation = HelperOperation::quitApp;
    std::int32_t pid = 0;
    bool force = false;
    static constexpr auto fields() { return std::tuple{field("pid", &Quit::pid), field("force", &Quit::force)}; }
    bool operator==(const Quit&) const = default;
  };
  // Shares the trashShow operation with OpenTrash, and so its permission answer, while EmptyTrash
  // has an operation of its own.
  struct TrashFull {
    static constexpr std::string_view name = "trashFull";
    static constexpr HelperOperation operation = HelperOperation::trashShow;
    static constexpr auto fields() { return std::tuple{}; }
    bool operator==(const TrashFull&) const = default;
  };
  struct OpenTrash {
    static constexpr std::string_view name = "openTrash";
    static constexpr HelperOperation operation = HelperOperation::trashShow;
    static constexpr auto fields() { return std::tuple{}; }
    bool operator==(const OpenTrash&) const = default;
  };
  struct EmptyTrash {
    static constexpr std::string_view name = "emptyTrash";
    static constexpr HelperOperation operation = HelperOperation::trashEmpty;
    static constexpr auto fields() { return std::tuple{}; }
    bool operator==(const EmptyTrash&) const = default;
  };
  // The command comes before the pid, unlike in the media kinds, and the named constructor fills
  // the members by position in that order. The command is the unlabelled value, so its key is "_0"
  // while the process keeps "pid".
  struct Key {
    static constexpr std::string_view name = "key";
    static constexpr HelperOperation operation = HelperOperation::keyCommand;
    HelperKeyCommand command = HelperKeyCommand::copy;
    std::int32_t pid = 0;
    static constexpr auto fields() { return std::tuple{field("_0", &Key::command), field("pid", &Key::pid)}; }
    bool operator==(const Key&) const = default;
  };
  struct Brightness {
    static constexpr std::string_view name = "brightness";
    static constexpr HelperOperation operation = HelperOperation::displayBrightness;
    // A step within -1...1 that is not zero: 0.1 and -1 pass, while 0, 1.5 and NaN give "invalid
    // brightness step". The default of 0 is therefore refused. Two requests holding NaN compare
    // unequal, as floats do.
    float delta = 0;
    static constexpr auto fields() { return std::tuple{field("delta", &Brightness::delta)}; }
    bool operator==(const Brightness&) const = default;
  };
  // Has the same operation as UnwatchWindows, but here the permission does follow from it. Code
  // that looked up the permission by operation alone would treat the two alike.
  struct WatchWindows {
    static constexpr std::string_view name = "watchWindows";
    static constexpr HelperOperation operation = HelperOperation::windowEvents;
    std::int32_t pid = 0;
    static constexpr auto fields() { return std::tuple{field("pid", &WatchWindows::pid)}; }
    bool operator==(const WatchWindows&) const = default;
  };
  // Stopping events needs no permission, so a client can always end what it started.
  struct UnwatchWindows {
    static constexpr std::string_view name = "unwatchWindows";
    static constexpr HelperOperation operation = HelperOperation::windowEvents;
    // Still has to be positive: needing no permission does not exempt the request from the pid
    // rule in problem().
    std::int32_t pid = 0;
    static constexpr auto fields() { return std::tuple{field("pid", &UnwatchWindows::pid)}; }
    bool operator==(const UnwatchWindows&) const = default;
  };
  struct AppMenuEntries {
    static constexpr std::string_view name = "appMenuEntries";
    static constexpr HelperOperation operation = HelperOperation::appMenuEntries;
    std::int32_t pid = 0;
    static constexpr auto fields() { return std::tuple{field("pid", &AppMenuEntries::pid)}; }
    bool operator==(const AppMenuEntries&) const = default;
  };
  // Performing an entry has the same operation as listing the entries, so both give the same
  // permission answer. Both pid and handle are needed, and a handle of 0 is reported as "invalid
  // window", since it goes through the check used for window handles.
  struct PerformAppMenuEntry {
    static constexpr std::string_view name = "performAppMenuEntry";
    static constexpr HelperOperation operation = HelperOperation::appMenuEntries;
    std::int32_t pid = 0;
    std::uint32_t handle = 0;
    static constexpr auto fields() {
      return std::tuple{field("pid", &PerformAppMenuEntry::pid), field("handle", &PerformAppMenuEntry::handle)};
    }
    bool operator==(const PerformAppMenuEntry&) const = default;
  };
  struct ShowAllWindows {
    static constexpr std::string_view name = "showAllWindows";
    static constexpr HelperOperation operation = HelperOperation::showAllWindows;
    // Names the app by path where other kinds use a pid. The check reads the text alone and does
    // not touch the disk: "/Apps/One.app" passes, while "Apps/One.app" and "/Apps/../One.app" give
    // "invalid bundle path".
    std::string bundlePath;
    static constexpr auto fields() { return std::tuple{field("bundlePath", &ShowAllWindows::bundlePath)}; }
    bool operator==(const ShowAllWindows&) const = default;
  };
  struct RelaunchFinder {
    static constexpr std::string_view name = "relaunchFinder";
    static constexpr HelperOperation operation = HelperOperation::relaunchFinder;
    static constexpr auto fields() { return std::tuple{}; }
    bool operator==(const RelaunchFinder&) const = default;
  };
  // Asks about one player in one process. Only the pid is judged by problem(); whether that
  // process belongs to the named player is not part of its answer.
  struct MediaNowPlaying {
    static constexpr std::string_view name = "mediaNowPlaying";
    static constexpr HelperOperation operation = HelperOperation::mediaControl;
    MediaPlayer player = MediaPlayer::spotify;
    std::int32_t pid = 0;
    static constexpr auto fields() {
      return std::tuple{field("player", &MediaNowPlaying::player), field("pid", &MediaNowPlaying::pid)};
    }
    bool operator==(const MediaNowPlaying&) const = default;
  };
  // Inside HelperRequest this name hides the enum vidoduro::MediaCommand, so the enum has to be
  // written with its namespace here and in the named constructor below.
  struct MediaCommand {
    static constexpr std::string_view name = "mediaCommand";
    static constexpr HelperOperation operation = HelperOperation::mediaControl;
    MediaPlayer player = MediaPlayer::spotify;
    std::int32_t pid = 0;
    vidoduro::MediaCommand command = vidoduro::MediaCommand::playPause;
    static constexpr auto fields() {
      return std::tuple{field("player", &MediaCommand::player), field("pid", &MediaCommand::pid),
                        field("command", &MediaCommand::command)};
    }
    bool operator==(const MediaCommand&) const = default;
  };

  // The kinds in declaration order.
  using Kind = std::variant<SystemDockState, SetSystemDockHidden, ForceRestoreSystemDock, FinishSystemDockHide,
                            RestartIgnoredSystemDockHide, EdgeClamp, Windows, WindowAction, PlaceWindow, Avoid,
                            MakeRoom, WindowPicture, Media, Badges, Quit, TrashFull, OpenTrash, EmptyTrash, Key,
                            Brightness, WatchWindows, UnwatchWindows, AppMenuEntries, PerformAppMenuEntry,
                            ShowAllWindows, RelaunchFinder, MediaNowPlaying, MediaCommand>;

  // A default-constructed request holds SystemDockState, the first alternative of Kind, so moving
  // another kind to the front would change what an empty request means.
  Kind kind;

  // Compares the kind first and then the payload, so windows(5) and watchWindows(5) differ
  // although both hold only pid 5, and trashFull() differs from openTrash().
  bool operator==(const HelperRequest&) const = default;

  // ---- named constructors, one per kind
  static HelperRequest systemDockState() { return {SystemDockState{}}; }
  static HelperRequest setSystemDockHidden(bool hidden) { return {SetSystemDockHidden{hidden}}; }
  static HelperRequest forceRestoreSystemDock() { return {ForceRestoreSystemDock{}}; }
  static HelperRequest finishSystemDockHide() { return {FinishSystemDockHide{}}; }
  static HelperRequest restartIgnoredSystemDockHide() { return {RestartIgnoredSystemDockHide{}}; }
  // Takes the list by value and moves it into the payload, so a caller that passes a temporary or
  // moves its own list avoids a copy.
  static HelperRequest edgeClamp(std::vector<PinGuardZone> zones) { return {EdgeClamp{std::move(zones)}}; }
  // Stores the value unchecked, as the other named constructors do: windows(0) builds a request,
  // and only problem() reports "invalid process".
  static HelperRequest windows(std::int32_t pid) { return {Windows{pid}}; }
  static HelperRequest windowAction(std::int32_t pid, std::uint32_t window, HelperWindowAction action) {
    return {WindowAction{pid, window, action}};
  }
  static HelperRequest placeWindow(std::int32_t pid, std::uint32_t window, Rect frame) {
    return {PlaceWindow{pid, window, frame}};
  }
  static HelperRequest avoid(std::int32_t pid, std::uint32_t window, Rect frame) { return {Avoid{pid, window, frame}}; }
  static HelperRequest makeRoom(std::int32_t pid, std::uint32_t window, Rect frame) {
    return {MakeRoom{pid, window, frame}};
  }
  static HelperRequest windowPicture(std::uint32_t window, std::int64_t maxPixels) {
    return {WindowPicture{window, maxPixels}};
  }
  static HelperRequest media(HelperMediaCommand command) { return {Media{command}}; }
  static HelperRequest badges() { return {Badges{}}; }
  static HelperRequest quit(std::int32_t pid, bool force) { return {Quit{pid, force}}; }
  static HelperRequest trashFull() { return {TrashFull{}}; }
  static HelperRequest openTrash() { return {OpenTrash{}}; }
  static HelperRequest emptyTrash() { return {EmptyTrash{}}; }
  static HelperRequest key(HelperKeyCommand command, std::int32_t pid) { return {Key{command, pid}}; }
  static HelperRequest brightness(float delta) { return {Brightness{delta}}; }
  static HelperRequest watchWindows(std::int32_t pid) { return {WatchWindows{pid}}; }
  static HelperRequest unwatchWindows(std::int32_t pid) { return {UnwatchWindows{pid}}; }
  static HelperRequest appMenuEntries(std::int32_t pid) { return {AppMenuEntries{pid}}; }
  static HelperRequest performAppMenuEntry(std::int32_t pid, std::uint32_t handle) {
    return {PerformAppMenuEntry{pid, handle}};
  }
  static HelperRequest showAllWindows(std::string bundlePath) { return {ShowAllWindows{std::move(bundlePath)}}; }
  static HelperRequest relaunchFinder() { return {RelaunchFinder{}}; }
  static HelperRequest mediaNowPlaying(MediaPlayer player, std::int32_t pid) { return {MediaNowPlaying{player, pid}}; }
  static HelperRequest mediaCommand(MediaPlayer player, std::int32_t pid, vidoduro::MediaCommand command) {
    return {MediaCommand{player, pid, command}};
  }

  // The payload of kind C, or nullptr for a request of another kind.
  template <class C>
  const C* as() const {
    // The pointer leads into this request, so it must not outlive it or be used after another kind
    // is assigned to it. Asking for a type that is not in Kind does not compile.
    return std::get_if<C>(&kind);
  }

  // The kind's name, the request's JSON key.
  std::string_view kindName() const;
  // Does not identify the kind, since several kinds can share an operation: Media, MediaNowPlaying
  // and MediaCommand all answer mediaControl.
  HelperOperation operation() const;
  // An empty answer means that no permission is needed. It can depend on the payload: edgeClamp
  // with no zones answers nothing, while one zone brings in the permission of systemDockEdgeClamp.
  std::optional<HelperPermission> requiredPermission() const;
  // The English message of the first rule the payload breaks, or nothing when acceptable.
  std::optional<std::string> problem() const;

  // Throws DecodingError; ignores keys that name no kind and unknown payload keys.
  static HelperRequest decode(const json::Decoder& in);
  // Throws EncodingError (at write time) for a non-finite frame value or delta.
  json::Value encode() const;
};

}  // namespace vidoduro
