/*
 * Answers every HelperSystem call at once, on the calling thread and without touching the desktop.
 * State queries read the settable members, while most actions do nothing or report a fixed
 * refusal. Calls that take a completion run it before they return. Only the counters are atomic,
 * so the other members have to be set before another thread starts calling.
 */
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <set>

#include "Quaymate/HelperSystem.hpp"

namespace quaymate::ipcfake {

// A helper system for the transport's tests: answers from a few settable values and counts calls.
class FakeSystem final : public HelperSystem {
 public:
  // Accessibility is granted from the start; a test that needs another permission inserts it.
  std::set<vidoduro::HelperPermission> granted{vidoduro::HelperPermission::accessibility};
  std::map<std::int32_t, HelperAppInfo> apps;
  std::size_t pictureBytes = 16;  // size of the PNG a picture answers
  // Atomic so that a test can read them while another thread is making calls.
  std::atomic<int> trashReads{0}, restores{0};
  std::vector<HelperListedWindow> listed;

  bool isGranted(vidoduro::HelperPermission permission) override { return granted.count(permission) != 0; }
  void requestPermission(vidoduro::HelperPermission) override {}
  std::optional<HelperAppInfo> app(std::int32_t pid) override {
    // find rather than operator[], which would add an empty entry for an unknown pid and make it
    // look like a running app.
    const auto found = apps.find(pid);
    if (found == apps.end()) return std::nullopt;
    return found->second;
  }
  vidoduro::HelperSystemDock systemDock() override { return {}; }
  void setSystemDockHidden(bool) override {}
  void forceRestoreSystemDock() override {}
  void finishSystemDockHide() override {}
  void restartIgnoredSystemDockHide() override {}
  void setEdgeClamp(const std::vector<vidoduro::PinGuardZone>&) override {}
  void restoreSystemDockIfHiddenByHelper() override { ++restores; }
  std::vector<HelperListedWindow> windows(std::int32_t) override { return listed; }
  void perform(vidoduro::HelperWindowAction, const HelperElement&, std::int32_t) override {}
  std::optional<vidoduro::Rect> displayBounds(vidoduro::Point) override { return std::nullopt; }
  std::optional<vidoduro::Rect> windowFrame(const HelperElement&) override { return std::nullopt; }
  quaymatekit::WindowFrameWriter::Outcome setWindowFrame(const HelperElement&, const vidoduro::Rect&,
                                                         const vidoduro::Rect&, const vidoduro::Rect&) override {
    return quaymatekit::WindowFrameWriter::Outcome::unchanged;
  }
  // The completion runs inside this call, so a caller must not hold a lock that the completion
  // takes. Only the size of the bytes is meaningful; they do not form a decodable image.
  void picture(std::uint32_t, std::int64_t, std::function<void(HelperPictureResult)> completion) override {
    completion(HelperPictureResult::png(vidoduro::Bytes(pictureBytes, 0x89)));
  }
  // The change callback is dropped, so no window event ever comes from here. The stop action does
  // nothing but is present, which lets the caller take the observation as started.
  std::optional<HelperStopAction> observeWindows(std::int32_t, std::function<void()>) override {
    return HelperStopAction([] {});
  }
  std::optional<std::map<std::string, std::string>> badges() override { return std::nullopt; }
  bool quit(std::int32_t, bool) override { return false; }
  HelperKeyOutcome sendKey(HelperKeyStroke, std::int32_t, const std::function<bool()>&) override {
    return HelperKeyOutcome::eventsUnavailable;
  }
  bool changeBrightness(float) override { return false; }
  std::optional<HelperMenuPlan> appMenuPlan(std::int32_t, bool) override { return std::nullopt; }
  bool performMenuEntry(const HelperElement&, const quaymatekit::AppMenuAccess::MenuEntry&, bool, std::int32_t) override {
    return false;
  }
  bool showAllWindows(const std::string&) override { return false; }
  // The answer is constant, so the counter is what shows whether and how often a request got this
  // far.
  bool isTrashFull() override {
    ++trashReads;
    return true;
  }
  void openTrash() override {}
  void emptyTrash(std::function<void(bool)> completion) override { completion(false); }
  bool relaunchFinder() override { return false; }
  // Like picture(), both media calls complete before they return: this one with an unknown state,
  // the command with a refusal.
  void mediaNowPlaying(vidoduro::MediaPlayer, std::int32_t, std::function<void(vidoduro::MediaNowPlaying)> completion) override {
    completion(vidoduro::MediaNowPlaying::unknown());
  }
  void mediaCommand(vidoduro::MediaPlayer, std::int32_t, vidoduro::MediaCommand,
                    std::function<void(std::optional<vidoduro::HelperFailure>)> completion) override {
    completion(vidoduro::HelperFailure::systemRefused);
  }
};

}  // namespace quaymate::ipcfake
