#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Quaymate/HelperSystem.hpp"
#include "Quaymate/WindowEventCoalescer.hpp"
#include "VidoDuro/Protocol/HelperAppMenuEntries.hpp"
#include "VidoDuro/Protocol/HelperOperation.hpp"
#include "VidoDuro/Protocol/HelperOperationPerforming.hpp"
#include "VidoDuro/Protocol/HelperPermission.hpp"
#include "VidoDuro/Protocol/HelperWindow.hpp"

namespace quaymate {

// Handle numbers given out per connection: never 0, counting on from 1 after 4294967295.
namespace HelperHandles {
// Takes the next handle at `next` that `inUse` does not claim, and moves `next` past it. After a
// wrap the counter may meet handles that are still held; giving one of them out twice would let a
// request reach another window or menu entry, so those are skipped. `inUse` must leave some handle
// free (the tables hold a few thousand entries at most).
std::uint32_t take(std::uint32_t& next, const std::function<bool(std::uint32_t)>& inUse);
}  // namespace HelperHandles

// The request engine of one connection: decides whether the helper may serve a decoded request,
// runs it through the system and hands exactly one reply back. It keeps the connection's window
// and menu handles, so that the client names a window or menu entry it was shown earlier by a
// small number, and it limits how fast window pictures may be taken.
//
// Threads: perform() runs on the connection's serial queue, one request at a time; the tables and
// the picture bucket are touched only there and take no lock. Replies of pictures, emptying the
// Trash and media requests come later from the system's completion, on whatever thread that is.
class HelperExecutor final : public vidoduro::HelperOperationPerforming {
 public:
  using Clock = std::function<double()>;

  static constexpr double pictureCapacity = 60;
  static constexpr double pictureRefillPerSecond = 30;
  static constexpr double pictureCost = 1;
  static constexpr std::size_t windowTablePruneSize = 1024;
  static constexpr std::size_t menuTablePruneSize = 512;
  static constexpr double pairingTolerance = 1;  // points, inclusive
  static constexpr std::string_view finderBundleIdentifier = "com.apple.finder";

  // `clock` answers seconds of system uptime; by default the process's own.
  HelperExecutor(std::shared_ptr<HelperSystem> system, std::shared_ptr<HelperWindowEvents> windowEvents,
                 Clock clock = {});

  // The 19 operations the helper offers: all but windowAvoid and fullScreenMakeRoom.
  static const vidoduro::HelperOperationSet& operations();

  // The key code and modifier flags a key command posts.
  static HelperKeyStroke keyStroke(vidoduro::HelperKeyCommand command);

  // Calls `reply` exactly once. Checks, in order: the request's own rules (invalidRequest), the
  // offered operations (unsupported), the permission (permissionMissing, asking the system for
  // its prompt without waiting for it); then the request's own checks and its system call.
  void perform(const vidoduro::HelperRequest& request, Reply reply) override;

  // The permissions not granted now, accessibility before screenRecording; never prompts.
  std::vector<vidoduro::HelperPermission> missingPermissions() const;

  const std::shared_ptr<HelperWindowEvents>& windowEvents() const { return windowEvents_; }

  // Moves the window and menu handle counters, so that tests reach the wrap after 4294967295
  // without giving out four billion handles first. The helper never calls it. 0 counts as 1.
  void setNextHandlesForTesting(std::uint32_t window, std::uint32_t menu) {
    nextHandle_ = window;
    nextMenuHandle_ = menu;
  }
  const std::shared_ptr<HelperSystem>& system() const { return system_; }

  // An Accessibility window of an app, as the pairing sees it.
  struct AccessibilityWindow {
    std::string title;     // cleaned for display
    vidoduro::Rect frame;  // global top-left points
  };
  // A window server window of the same app.
  struct ServerWindow {
    std::uint32_t number = 0;
    std::optional<std::string> title;  // as the window server has it, uncleaned
    vidoduro::Rect frame;              // global top-left points
  };
  // One window server number per Accessibility window, in its order; 0 where none pairs. A window
  // pairs with the only unused server window whose frame agrees within a point on each of x, y,
  // width and height, or else with the only such one whose cleaned title equals its title.
  static std::vector<std::uint32_t> windowNumbers(const std::vector<AccessibilityWindow>& windows,
                                                  const std::vector<ServerWindow>& serverWindows);

 private:
  struct WindowEntry {
    std::int32_t pid = 0;
    HelperElement element;
  };
  struct MenuEntry {
    std::int32_t pid = 0;
    HelperElement element;
    quaymatekit::AppMenuAccess::MenuEntry entry;
    bool isCommandN = false;
  };

  std::optional<HelperAppInfo> regularApp(std::int32_t pid) const;
  bool takePicture();
  std::vector<vidoduro::HelperWindow> list(std::int32_t pid);
  std::optional<HelperElement> element(std::uint32_t handle, std::int32_t pid) const;
  vidoduro::HelperAppMenuEntries listMenuEntries(std::int32_t pid, bool isFinder);
  template <class Entry>
  void prune(std::map<std::uint32_t, Entry>& table, std::size_t limit) const;

  // Carries out a request that passed the three checks.
  void dispatch(const vidoduro::HelperRequest& request, const Reply& reply);

  std::shared_ptr<HelperSystem> system_;
  std::map<std::uint32_t, WindowEntry> handles_;
  std::uint32_t nextHandle_ = 1;
  std::map<std::uint32_t, MenuEntry> menuHandles_;
  std::uint32_t nextMenuHandle_ = 1;
  double pictureBudget_ = pictureCapacity;
  std::optional<double> pictureStamp_;
  Clock clock_;
  std::shared_ptr<HelperWindowEvents> windowEvents_;
};

}  // namespace quaymate
