/*
 * Plays scripted update cycles against a delegate, with no network or installer behind them. A
 * check enters through begin, which marks the updater as in a cycle and queues run on the main
 * queue. There run puts its questions to the delegate and leaves through finish, except for a held
 * cycle, which stays open until finishHeldCycle. Framework, controller and delegate are linked by
 * weak references, so their lifetimes are decided by whoever holds them outside.
 */
#include "Quayfresh/UpdateFramework/SimulatedUpdateFramework.hpp"

namespace quayfresh {

std::shared_ptr<SimulatedUpdateFramework> SimulatedUpdateFramework::make(std::shared_ptr<MainQueue> queue,
                                                                         InfoFunction info) {
  // The constructor is private, so std::make_shared cannot reach it; shared ownership is needed
  // for weak_from_this.
  return std::shared_ptr<SimulatedUpdateFramework>(new SimulatedUpdateFramework(std::move(queue), std::move(info)));
}

SimulatedUpdateFramework::SimulatedUpdateFramework(std::shared_ptr<MainQueue> queue, InfoFunction info)
    : queue_(std::move(queue)), info_(std::move(info)) {}

UpdaterControllerFactory SimulatedUpdateFramework::controllerFactory() {
  return [weakSelf = weak_from_this()](std::weak_ptr<UpdaterDelegate> delegate) -> std::shared_ptr<UpdaterController> {
    auto self = weakSelf.lock();
    if (!self) return nullptr;
    auto controller = std::make_shared<SimulatedUpdaterController>(weakSelf, std::move(delegate));
    // Set here because the controller's constructor cannot yet hand out a weak reference to
    // itself.
    controller->updater_.owner_ = controller;
    // A later controller replaces this one as the target of finishHeldCycle and
    // quitWithPendingUpdate.
    self->controller_ = controller;
    ++self->controllersMade_;
    return controller;
  };
}

void SimulatedUpdateFramework::script(Cycle cycle) { scripts_.push_back(std::move(cycle)); }

bool SimulatedUpdateFramework::finishHeldCycle(std::optional<FrameworkError> error) {
  auto controller = controller_.lock();
  if (!heldKind_ || !controller) return false;
  const UpdateCheckKind kind = *heldKind_;
  // Cleared before finish, whose delegate callback may call back into the framework.
  heldKind_.reset();
  if (!error) ++installations_;
  finish(controller, kind, std::move(error));
  return true;
}

std::optional<bool> SimulatedUpdateFramework::quitWithPendingUpdate() {
  auto controller = controller_.lock();
  if (!pendingOnQuit_ || !controller) return std::nullopt;
  auto delegate = controller->delegate();
  // With the delegate gone the update stays pending, and the answer is false rather than nothing.
  if (!delegate) return false;
  const FoundItem item = *pendingOnQuit_;
  pendingOnQuit_.reset();
  // The installation counts only when the delegate runs this callback, now or later.
  return delegate->willInstallUpdateOnQuit(item, [weakSelf = weak_from_this()] {
    if (auto self = weakSelf.lock()) ++self->installations_;
  });
}

void SimulatedUpdateFramework::run(const std::shared_ptr<SimulatedUpdaterController>& controller, UpdateCheckKind kind) {
  // Recorded first, so that even a refused check has an entry for finish to put its error in.
  cycles_.push_back(Record{kind, std::nullopt, std::nullopt});
  auto delegate = controller->delegate();
  if (delegate) {
    if (std::optional<FrameworkError> refusal = delegate->mayPerformUpdateCheck(kind)) {
      finish(controller, kind, std::move(refusal));
      return;
    }
  }
  std::optional<std::string> feed = delegate ? delegate->feedURLString() : std::nullopt;
  // The dictionary is only a fallback: an empty string from the delegate still counts as a feed. A
  // value that is not a string counts as missing.
  if (!feed && info_) {
    if (std::optional<vidoduro::json::Value> info = info_()) {
      const vidoduro::json::Value* value = info->find(UpdateFramework::feedURLKey);
      if (value != nullptr && value->kind() == vidoduro::json::Value::Kind::string) feed = value->asString();
    }
  }
  if (!feed) {
    finish(controller, kind, FrameworkError::framework(UpdateFramework::ErrorCode::noFeed));
    return;
  }
  cycles_.back().feed = feed;

  Cycle cycle;
  // A script is used up only here, so a check refused earlier or lacking a feed leaves it for the
  // next cycle.
  if (!scripts_.empty()) {
    cycle = std::move(scripts_.front());
    scripts_.pop_front();
  }
  // Finding nothing is reported twice: by didNotFindUpdate, then as the noUpdate error that ends
  // the cycle.
  if (!cycle.update) {
    if (delegate) delegate->didNotFindUpdate();
    finish(controller, kind, FrameworkError::framework(UpdateFramework::ErrorCode::noUpdate));
    return;
  }
  const FoundItem item = *cycle.update;
  if (delegate) {
    if (std::optional<FrameworkError> refusal = delegate->shouldProceedWithUpdate(item, kind)) {
      finish(controller, kind, std::move(refusal));
      return;
    }
    delegate->didFindValidUpdate(item);
  }
  // Such cycles ignore the script's choice, hold and installError, and end without an error.
  if (kind != UpdateCheckKind::userInitiated) {
    // Found without the user: downloaded quietly when allowed, installed when the host quits.
    if (controller->updater_.downloads_) pendingOnQuit_ = item;
    finish(controller, kind, std::nullopt);
    return;
  }
  if (cycle.choice != UserUpdateChoice::install) {
    if (delegate) delegate->userDidMakeChoice(cycle.choice, item);
    finish(controller, kind, std::nullopt);
    return;
  }
  // The updater stays in its cycle, so begin drops further checks meanwhile. The script's
  // installError goes unused; finishHeldCycle's argument decides the outcome.
  if (cycle.hold) {
    heldKind_ = kind;
    return;
  }
  if (!cycle.installError) ++installations_;
  finish(controller, kind, std::move(cycle.installError));
}

void SimulatedUpdateFramework::finish(const std::shared_ptr<SimulatedUpdaterController>& controller,
                                      UpdateCheckKind kind, std::optional<FrameworkError> error) {
  if (!cycles_.empty()) cycles_.back().error = error;
  // Cleared before the delegate is told, so it can start the next check from didFinishUpdateCycle.
  controller->updater_.inCycle_ = false;
  if (auto delegate = controller->delegate()) delegate->didFinishUpdateCycle(kind, error);
}

SimulatedUpdaterController::SimulatedUpdaterController(std::weak_ptr<SimulatedUpdateFramework> framework,
                                                       std::weak_ptr<UpdaterDelegate> delegate)
    : framework_(std::move(framework)), delegate_(std::move(delegate)) {}

void SimulatedUpdaterController::startUpdater() {
  ++starts_;
  updater_.started_ = true;
}

void SimulatedUpdaterController::checkForUpdates() {
  ++userChecks_;
  begin(UpdateCheckKind::userInitiated);
}

void SimulatedUpdaterController::begin(UpdateCheckKind kind) {
  auto framework = framework_.lock();
  if (!framework || updater_.inCycle_) return;  // one cycle at a time
  if (!updater_.started_) {
    // A check before startUpdater leaves a record, but the delegate hears nothing.
    framework->cycles_.push_back(SimulatedUpdateFramework::Record{kind, std::nullopt, FrameworkError::framework(UpdateFramework::ErrorCode::notStarted)});
    return;
  }
  // Set before queueing, so a second check made before run starts is dropped.
  updater_.inCycle_ = true;
  framework->queue_->async([weakFramework = framework_, weakSelf = weak_from_this(), kind] {
    auto framework = weakFramework.lock();
    auto self = weakSelf.lock();
    if (framework && self) framework->run(self, kind);
  });
}

void SimulatedUpdater::checkForUpdatesInBackground() {
  if (auto owner = owner_.lock()) {
    ++owner->backgroundChecks_;
    owner->begin(UpdateCheckKind::background);
  }
}

}  // namespace quayfresh
