#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Platform/Accessibility/Element.hpp"
#include "QuaymateKit/AppMenuAccess.hpp"
#include "QuaymateKit/WindowFrameWriter.hpp"
#include "VidoDuro/Protocol/HelperFailure.hpp"
#include "VidoDuro/Protocol/HelperPermission.hpp"
#include "VidoDuro/Protocol/HelperSystemDock.hpp"
#include "VidoDuro/Protocol/HelperWindowAction.hpp"
#include "VidoDuro/Protocol/MediaCommand.hpp"
#include "VidoDuro/Protocol/MediaNowPlaying.hpp"
#include "VidoDuro/Protocol/MediaPlayer.hpp"
#include "VidoDuro/Support/Bytes.hpp"
#include "VidoDuro/Support/Geometry.hpp"
#include "VidoDuro/SystemDock/PinGuardZone.hpp"

namespace quaymate {

// A window element as the system hands it out: an opaque reference compared by identity. The
// executor only stores it and gives it back; what it refers to is the system's business.
using HelperElement = platform::ax::Element;

// One window of an app as the system lists it for the executor.
struct HelperListedWindow {
  std::string title;     // already cleaned for display
  vidoduro::Rect frame;  // global top-left points
  bool minimized = false;
  HelperElement element;
  bool main = false;
  std::uint32_t windowNumber = 0;  // the window server's number; 0 when none was paired

  bool operator==(const HelperListedWindow&) const = default;
};

// What the system knows of one running app.
struct HelperAppInfo {
  std::int32_t pid = 0;
  bool isRegular = false;  // its activation policy is regular (it has a Dock icon)
  bool isTerminated = false;
  bool isFrontmost = false;  // it is the frontmost application
  std::optional<std::string> bundleIdentifier;

  bool operator==(const HelperAppInfo&) const = default;
};

// The outcome of one window picture.
struct HelperPictureResult {
  struct Png {
    vidoduro::Bytes data;
    bool operator==(const Png&) const = default;
  };
  // The window may not be captured.
  struct Refused {
    bool operator==(const Refused&) const = default;
  };
  // Capture or encoding failed.
  struct Failed {
    bool operator==(const Failed&) const = default;
  };

  std::variant<Png, Refused, Failed> kind;

  bool operator==(const HelperPictureResult&) const = default;

  static HelperPictureResult png(vidoduro::Bytes data) { return {Png{std::move(data)}}; }
  static HelperPictureResult refused() { return {Refused{}}; }
  static HelperPictureResult failed() { return {Failed{}}; }
};

// A key to post: a macOS virtual key code with event modifier flags.
struct HelperKeyStroke {
  std::uint16_t keyCode = 0;
  std::uint64_t flags = 0;

  bool operator==(const HelperKeyStroke&) const = default;
};

// The outcome of posting a key command.
enum class HelperKeyOutcome {
  sent,
  eventsUnavailable,  // no event source or no events could be made
  targetRefused,      // the recheck said no just before posting
};

// An app's dock-menu plan with each entry's element, ready to be pressed later.
using HelperMenuPlan = quaymatekit::AppMenuAccess::DockPlan<HelperElement>;

// Ends one observation; may be run on any thread, once.
using HelperStopAction = std::function<void()>;

// The system functions the helper's request executor works through. One implementation serves
// the whole process and is called from every connection's queue at once, so implementations keep
// per-call state only and guard whatever they share. Nothing is thrown: every outcome is a
// result. Where an operation "returns when done" it blocks the caller until the change is made.
class HelperSystem {
 public:
  virtual ~HelperSystem() = default;

  // ---- permissions
  // Whether the permission is granted now; never prompts.
  virtual bool isGranted(vidoduro::HelperPermission permission) = 0;
  // Returns at once. The system prompt for a permission is shown at most once in the life of the
  // process, whichever connection asks (see PromptedPermissions).
  virtual void requestPermission(vidoduro::HelperPermission permission) = 0;

  // ---- apps
  // Absent when no running application has that process id.
  virtual std::optional<HelperAppInfo> app(std::int32_t pid) = 0;
  // The process id of the helper itself, which no request may target.
  virtual std::int32_t selfPid() const = 0;

  // ---- the macOS Dock and the pointer guard
  virtual vidoduro::HelperSystemDock systemDock() = 0;
  // False when the step stopped at a write the system refused (nothing more of it was done).
  virtual bool setSystemDockHidden(bool hidden) = 0;
  // Shows the macOS Dock whatever values were saved.
  virtual void forceRestoreSystemDock() = 0;
  virtual void finishSystemDockHide() = 0;
  virtual void restartIgnoredSystemDockHide() = 0;
  // Hands the zones to the pointer guard; an empty list switches it off.
  virtual void setEdgeClamp(const std::vector<vidoduro::PinGuardZone>& zones) = 0;
  // Pointer guard off, then the macOS Dock shown again if this helper hid it.
  virtual void restoreSystemDockIfHiddenByHelper() = 0;

  // ---- windows
  // The app's windows in Accessibility order, titles cleaned, window numbers paired.
  virtual std::vector<HelperListedWindow> windows(std::int32_t pid) = 0;
  virtual void perform(vidoduro::HelperWindowAction action, const HelperElement& window,
                       std::int32_t pid) = 0;
  // The bounds of the one display containing the point (global top-left points).
  virtual std::optional<vidoduro::Rect> displayBounds(vidoduro::Point containing) = 0;
  // Absent when the frame cannot be read.
  virtual std::optional<vidoduro::Rect> windowFrame(const HelperElement& window) = 0;
  virtual quaymatekit::WindowFrameWriter::Outcome setWindowFrame(const HelperElement& window,
                                                                 const vidoduro::Rect& frame,
                                                                 const vidoduro::Rect& current,
                                                                 const vidoduro::Rect& within) = 0;
  // Asynchronous: `completion` runs once, on any thread. `maxPixels` bounds the longest side.
  virtual void picture(std::uint32_t window, std::int64_t maxPixels,
                       std::function<void(HelperPictureResult)> completion) = 0;
  // Calls `fired` on the main thread for each window notification of the app until the stop
  // action runs; absent when observing does not start.
  virtual std::optional<HelperStopAction> observeWindows(std::int32_t pid,
                                                         std::function<void()> fired) = 0;

  // ---- other apps
  // The macOS Dock's badge texts keyed by item path; absent when they cannot be read.
  virtual std::optional<std::map<std::string, std::string>> badges() = 0;
  // False when the app has no running application or refused.
  virtual bool quit(std::int32_t pid, bool force) = 0;
  // `recheck` is asked just before the keys are posted.
  virtual HelperKeyOutcome sendKey(HelperKeyStroke key, std::int32_t pid,
                                   const std::function<bool()>& recheck) = 0;
  // True when the built-in display's brightness was changed by `delta` (levels 0 to 1).
  virtual bool changeBrightness(float delta) = 0;
  // Absent when the app's menus yield no plan.
  virtual std::optional<HelperMenuPlan> appMenuPlan(std::int32_t pid, bool isFinder) = 0;
  // True when the item was pressed after checking it is still what `expected` says.
  virtual bool performMenuEntry(const HelperElement& item,
                                const quaymatekit::AppMenuAccess::MenuEntry& expected,
                                bool isCommandN, std::int32_t pid) = 0;
  // True when the macOS Dock showed all windows of the app at that path.
  virtual bool showAllWindows(const std::string& bundlePath) = 0;

  // ---- the Trash and the Finder
  virtual bool isTrashFull() = 0;
  virtual void openTrash() = 0;
  // Asynchronous: `completion` runs once with success.
  virtual void emptyTrash(std::function<void(bool)> completion) = 0;
  // True when the Finder was made to quit so that it relaunches.
  virtual bool relaunchFinder() = 0;

  // ---- media players; asynchronous, each completion runs once
  virtual void mediaNowPlaying(vidoduro::MediaPlayer player, std::int32_t pid,
                               std::function<void(vidoduro::MediaNowPlaying)> completion) = 0;
  // An absent failure means done.
  virtual void mediaCommand(
      vidoduro::MediaPlayer player, std::int32_t pid, vidoduro::MediaCommand command,
      std::function<void(std::optional<vidoduro::HelperFailure>)> completion) = 0;
};

}  // namespace quaymate
