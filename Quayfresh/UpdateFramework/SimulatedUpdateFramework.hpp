#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Quayfresh/Host/MainQueue.hpp"
#include "Quayfresh/UpdateFramework/UpdateFramework.hpp"
#include "VidoDuro/Support/JsonValue.hpp"

namespace quayfresh {

class SimulatedUpdaterController;

// An in-memory software-update framework. It keeps the updater's options, runs update cycles
// on the main queue through the delegate's callbacks in the framework's order (may check,
// feed, found or not found, should proceed, the user's choice, cycle finished) and ends them
// with the framework's error codes. What a feed offers is scripted per cycle; without a
// script a cycle finds no update.
class SimulatedUpdateFramework : public std::enable_shared_from_this<SimulatedUpdateFramework> {
 public:
  // What one cycle finds and how it ends.
  struct Cycle {
    std::optional<FoundItem> update;                             // nothing: no update
    UserUpdateChoice choice = UserUpdateChoice::install;         // the user's answer to a found update
    std::optional<FrameworkError> installError;                  // how an installation ends
    bool hold = false;                                           // stays open until finishHeldCycle
  };

  // One cycle as it ran, for inspection.
  struct Record {
    UpdateCheckKind kind;
    std::optional<std::string> feed;  // the feed the cycle used, when it got that far
    std::optional<FrameworkError> error;
  };

  using InfoFunction = std::function<std::optional<vidoduro::json::Value>()>;

  static std::shared_ptr<SimulatedUpdateFramework> make(std::shared_ptr<MainQueue> queue, InfoFunction info);

  // The factory the updater's class makes its controller with.
  UpdaterControllerFactory controllerFactory();

  void script(Cycle cycle);
  // Ends a held cycle; false when none is held.
  bool finishHeldCycle(std::optional<FrameworkError> error);
  // The host quits while an automatically downloaded update waits: asks the delegate.
  // Answers the delegate's answer, or nothing when no update waits.
  std::optional<bool> quitWithPendingUpdate();

  const std::vector<Record>& cycles() const { return cycles_; }
  std::size_t installations() const { return installations_; }
  std::shared_ptr<SimulatedUpdaterController> controller() const { return controller_.lock(); }
  std::size_t controllersMade() const { return controllersMade_; }

 private:
  friend class SimulatedUpdaterController;
  SimulatedUpdateFramework(std::shared_ptr<MainQueue> queue, InfoFunction info);
  void run(const std::shared_ptr<SimulatedUpdaterController>& controller, UpdateCheckKind kind);
  void finish(const std::shared_ptr<SimulatedUpdaterController>& controller, UpdateCheckKind kind,
              std::optional<FrameworkError> error);

  std::shared_ptr<MainQueue> queue_;
  InfoFunction info_;
  std::deque<Cycle> scripts_;
  std::vector<Record> cycles_;
  std::weak_ptr<SimulatedUpdaterController> controller_;
  std::size_t controllersMade_ = 0;
  std::size_t installations_ = 0;
  std::optional<UpdateCheckKind> heldKind_;
  std::optional<FoundItem> pendingOnQuit_;
};

class SimulatedUpdater final : public Updater {
 public:
  bool automaticallyChecksForUpdates() const override { return checks_; }
  void setAutomaticallyChecksForUpdates(bool on) override { checks_ = on; }
  bool automaticallyDownloadsUpdates() const override { return downloads_; }
  void setAutomaticallyDownloadsUpdates(bool on) override { downloads_ = on; }
  bool sendsSystemProfile() const override { return profile_; }
  void setSendsSystemProfile(bool on) override { profile_ = on; }
  double updateCheckInterval() const override { return interval_; }
  void setUpdateCheckInterval(double seconds) override { interval_ = seconds; }
  std::string userAgentString() const override { return userAgent_; }
  void setUserAgentString(std::string text) override { userAgent_ = std::move(text); }
  bool canCheckForUpdates() const override { return started_ && !inCycle_ && checkingAllowed; }
  void checkForUpdatesInBackground() override;
  void resetUpdateCycle() override { ++resets; }

  bool started() const { return started_; }
  bool inCycle() const { return inCycle_; }

  // Set false to make the framework report that it cannot check now (for instance while its
  // own interface is busy).
  bool checkingAllowed = true;
  std::size_t resets = 0;

 private:
  friend class SimulatedUpdaterController;
  friend class SimulatedUpdateFramework;
  bool checks_ = true;
  bool downloads_ = false;
  bool profile_ = true;
  double interval_ = 3600;
  std::string userAgent_ = "UpdaterFramework";
  bool started_ = false;
  bool inCycle_ = false;
  std::weak_ptr<SimulatedUpdaterController> owner_;
};

class SimulatedUpdaterController final : public UpdaterController,
                                         public std::enable_shared_from_this<SimulatedUpdaterController> {
 public:
  SimulatedUpdaterController(std::weak_ptr<SimulatedUpdateFramework> framework, std::weak_ptr<UpdaterDelegate> delegate);
  Updater& updater() override { return updater_; }
  SimulatedUpdater& simulatedUpdater() { return updater_; }
  void startUpdater() override;
  void checkForUpdates() override;
  std::size_t starts() const { return starts_; }
  std::size_t userChecks() const { return userChecks_; }
  std::size_t backgroundChecks() const { return backgroundChecks_; }
  std::shared_ptr<UpdaterDelegate> delegate() const { return delegate_.lock(); }

 private:
  friend class SimulatedUpdater;
  friend class SimulatedUpdateFramework;
  void begin(UpdateCheckKind kind);

  std::weak_ptr<SimulatedUpdateFramework> framework_;
  std::weak_ptr<UpdaterDelegate> delegate_;
  SimulatedUpdater updater_;
  std::size_t starts_ = 0;
  std::size_t userChecks_ = 0;
  std::size_t backgroundChecks_ = 0;
};

}  // namespace quayfresh
