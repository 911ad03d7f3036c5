#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AppleEvents/AppleEvents.hpp"
#include "Platform/Services.hpp"
#include "Platform/Trash/TrashFolder.hpp"
#include "Quaymate/HelperSystem.hpp"
#include "Quaymate/PromptedPermissions.hpp"
#include "QuaymateKit/BuiltInBrightnessSource.hpp"
#include "QuaymateKit/SystemDockEdgeClamp.hpp"
#include "QuaymateKit/SystemDockVisibility.hpp"
#include "VidoDuro/Support/Dispatch/SerialQueue.hpp"
#include "VidoDuro/SystemDock/PinGuardZone.hpp"

namespace quaymate {

// The pointer guard as the helper drives it. Called on the main thread only.
class HelperEdgeClamping {
 public:
  virtual ~HelperEdgeClamping() = default;
  // Takes the zones; the guard runs only while `trusted` (Accessibility) and the list is not empty.
  virtual void update(std::vector<vidoduro::PinGuardZone> zones, bool trusted) = 0;
};

// The kit's pointer edge clamp behind HelperEdgeClamping, its tap switched by the port's own
// enable call. The clamp's thread ends when this is destroyed.
class KitEdgeClamp final : public HelperEdgeClamping {
 public:
  explicit KitEdgeClamp(std::shared_ptr<platform::EventTaps> taps);
  void update(std::vector<vidoduro::PinGuardZone> zones, bool trusted) override;
  const quaymatekit::SystemDockEdgeClamp& clamp() const { return clamp_; }

 private:
  quaymatekit::SystemDockEdgeClamp clamp_;
};

// Whether this process may take pictures of other windows. `preflight` never prompts; `request`
// shows the system's prompt when the user has not decided yet. Both answer the current state.
struct ScreenCaptureAccess {
  std::function<bool()> preflight;
  std::function<bool()> request;

  // Over the capture service: access counts as granted while it lists shareable content (this
  // platform has no separate access prompt, so `request` only asks the same).
  static ScreenCaptureAccess of(std::shared_ptr<platform::ScreenCapture> capture);
};

// The helper program's HelperSystem over the platform services and the system access kit. One
// object serves the whole process and is called from every connection's queue at once. Where
// each operation runs:
// - every change of the macOS Dock on the serial queue `dockQueueLabel`, entered synchronously;
// - the pointer guard on the main thread only (other threads wait for the main queue);
// - media players' Apple events on the serial queue `mediaQueueLabel`, asynchronously;
// - permission prompts, opening and emptying the Trash on the main queue, asynchronously;
// - window pictures complete on the capture service's thread;
// - everything else at once on the caller's thread.
// The main thread waits on the Dock queue when it restores the macOS Dock, so no work on the
// Dock queue ever waits for the main thread. Nothing is thrown.
class NativeHelperSystem final : public HelperSystem {
 public:
  inline static constexpr const char* dockQueueLabel = "Pelmora.Helper.systemDock";
  inline static constexpr const char* mediaQueueLabel = "Pelmora.Helper.media";
  // The longest wait for a media player's answer, seconds.
  inline static constexpr double mediaTimeout = 3;
  // The messaging timeout of the system-wide element set before the badges are read, seconds.
  inline static constexpr float badgeTimeout = 1;
  // The window read: at most this many windows within the whole-read and per-call limits.
  inline static constexpr int maxListedWindows = 64;
  inline static constexpr double windowReadLimit = 1;
  inline static constexpr double windowReadPerCall = 0.25;
  inline static constexpr float raiseMinimizedReadTimeout = 0.25f;

  // Empties the Trash; the error information on failure, nothing on success.
  using EmptyViaFinder = std::function<std::optional<platform::ScriptError>()>;

  // What may be replaced; every member left empty takes its default from the services.
  struct Parts {
    // Default: the Finder's empty-the-Trash script through the services' Apple events.
    EmptyViaFinder emptyViaFinder;
    // Default: the macOS Dock's preference domain and the helper's own defaults, ignoring refusals.
    std::optional<quaymatekit::SystemDockVisibility::Backend> dockBackend;
    // Default: the kit's edge clamp over the services' event taps.
    std::shared_ptr<HelperEdgeClamping> edgeClamp;
    // Default: the display-services library, loaded on first use outside any sandbox.
    std::optional<quaymatekit::BuiltInBrightnessSource> brightness;
    // Default: the user's XDG Trash; with none (no absolute home), the Trash is empty and never
    // opened.
    std::optional<platform::TrashFolder> trash;
    // Default: xdg-open.
    std::shared_ptr<platform::FolderOpener> folderOpener;
    // Default: ScreenCaptureAccess::of the services' capture service.
    std::optional<ScreenCaptureAccess> screenCaptureAccess;
  };

  NativeHelperSystem(platform::Services services, Parts parts);
  ~NativeHelperSystem() override;
  NativeHelperSystem(const NativeHelperSystem&) = delete;
  NativeHelperSystem& operator=(const NativeHelperSystem&) = delete;

  // The one instance of the process, made with default parts on first use (safe when two threads
  // get there at once) and kept until the process ends. Later calls ignore their services.
  static const std::shared_ptr<NativeHelperSystem>& shared(const platform::Services& services);

  // The queues, for callers that need to line up with the bridge's own work.
  const std::shared_ptr<vidoduro::dispatch::SerialQueue>& dockQueue() const { return dockQueue_; }
  const std::shared_ptr<vidoduro::dispatch::SerialQueue>& mediaQueue() const { return mediaQueue_; }

  // The restore step alone, synchronously on the Dock queue; the pointer guard is not touched.
  // For the termination signal, right before the process exits.
  void restoreSystemDockOnTermination();

  bool isGranted(vidoduro::HelperPermission permission) override;
  void requestPermission(vidoduro::HelperPermission permission) override;
  std::optional<HelperAppInfo> app(std::int32_t pid) override;
  std::int32_t selfPid() const override { return services_.selfPid; }

  vidoduro::HelperSystemDock systemDock() override;
  bool setSystemDockHidden(bool hidden) override;
  void forceRestoreSystemDock() override;
  void finishSystemDockHide() override;
  void restartIgnoredSystemDockHide() override;
  void setEdgeClamp(const std::vector<vidoduro::PinGuardZone>& zones) override;
  void restoreSystemDockIfHiddenByHelper() override;

  std::vector<HelperListedWindow> windows(std::int32_t pid) override;
  void perform(vidoduro::HelperWindowAction action, const HelperElement& window,
               std::int32_t pid) override;
  std::optional<vidoduro::Rect> displayBounds(vidoduro::Point containing) override;
  std::optional<vidoduro::Rect> windowFrame(const HelperElement& window) override;
  quaymatekit::WindowFrameWriter::Outcome setWindowFrame(const HelperElement& window,
                                                         const vidoduro::Rect& frame,
                                                         const vidoduro::Rect& current,
                                                         const vidoduro::Rect& within) override;
  void picture(std::uint32_t window, std::int64_t maxPixels,
               std::function<void(HelperPictureResult)> completion) override;
  std::optional<HelperStopAction> observeWindows(std::int32_t pid,
                                                 std::function<void()> fired) override;

  std::optional<std::map<std::string, std::string>> badges() override;
  bool quit(std::int32_t pid, bool force) override;
  HelperKeyOutcome sendKey(HelperKeyStroke key, std::int32_t pid,
                           const std::function<bool()>& recheck) override;
  bool changeBrightness(float delta) override;
  std::optional<HelperMenuPlan> appMenuPlan(std::int32_t pid, bool isFinder) override;
  bool performMenuEntry(const HelperElement& item,
                        const quaymatekit::AppMenuAccess::MenuEntry& expected, bool isCommandN,
                        std::int32_t pid) override;
  bool showAllWindows(const std::string& bundlePath) override;

  bool isTrashFull() override;
  void openTrash() override;
  void emptyTrash(std::function<void(bool)> completion) override;
  bool relaunchFinder() override;

  void mediaNowPlaying(vidoduro::MediaPlayer player, std::int32_t pid,
                       std::function<void(vidoduro::MediaNowPlaying)> completion) override;
  void mediaCommand(
      vidoduro::MediaPlayer player, std::int32_t pid, vidoduro::MediaCommand command,
      std::function<void(std::optional<vidoduro::HelperFailure>)> completion) override;

 private:
  // Switches the pointer guard off on the main thread and waits for it.
  void switchGuardOff();
  // Runs `work` on the main thread and waits for it (at once when already there).
  void onMainThread(const std::function<void()>& work);
  // Shows the macOS Dock again when it is hidden with our delay and the user's values are saved.
  // Runs on the Dock queue.
  void restoreStep();
  // The macOS Dock's preference value for a key, after synchronising its domain.
  std::optional<vidoduro::json::Value> dockPreference(std::string_view key);
  struct ServerWindow;
  std::vector<ServerWindow> serverWindows(std::int32_t pid);

  platform::Services services_;
  quaymatekit::SystemDockVisibility::Backend dockBackend_;
  std::shared_ptr<HelperEdgeClamping> edgeClamp_;
  std::shared_ptr<vidoduro::dispatch::SerialQueue> dockQueue_;
  std::shared_ptr<vidoduro::dispatch::SerialQueue> mediaQueue_;
  PromptedPermissions asked_;
  EmptyViaFinder emptyViaFinder_;
  std::optional<quaymatekit::BuiltInBrightnessSource> brightness_;
  std::optional<platform::TrashFolder> trash_;
  std::shared_ptr<platform::FolderOpener> folderOpener_;
  ScreenCaptureAccess screenCaptureAccess_;
  std::shared_ptr<platform::PreferenceDomain> dockDomain_;
};

// The bridge for the agent's start-up, with default parts over `services`.
std::shared_ptr<NativeHelperSystem> makeNativeHelperSystem(const platform::Services& services,
                                                           NativeHelperSystem::Parts parts = {});

}  // namespace quaymate
