/*
 * Presents the apps of a shared DesktopModel as workspace and application handles. A handle stores
 * only the model and a process id, so each query looks up the current state under the model's
 * mutex. Requests go through one path that refuses terminated apps, applies the change, records
 * it, and posts the resulting deliveries once the lock is released.
 */
#include "Platform/Apps/SimulatedWorkspace.hpp"

namespace platform {

using simulation::App;
using simulation::DesktopModel;

namespace {

// Shares ownership of the model, so a handle may outlive the workspace that made it. Lookups use
// at(), which throws for an unknown id, so an app's entry must stay in the model even after it
// terminates.
class SimApplication final : public RunningApplication {
 public:
  SimApplication(std::shared_ptr<DesktopModel> model, Pid pid) : model_(std::move(model)), pid_(pid) {}

  template <class F>
  auto read(F f) const {
    std::lock_guard lock(model_->mutex);
    return f(model_->apps.at(pid_));
  }
  // `f` runs under the lock and must not lock the mutex again; it returns whether it accepted. A
  // refusal is not recorded.
  template <class F>
  bool change(const char* action, F f) {
    std::vector<DesktopModel::Delivery> out;
    bool accepted = false;
    {
      std::lock_guard lock(model_->mutex);
      App& app = model_->apps.at(pid_);
      if (app.terminated) return false;
      accepted = f(app, out);
      if (accepted) model_->record(pid_, action, app.name);
    }
    // Outside the inner scope on purpose: posting happens without this function's lock held.
    model_->post(out);
    return accepted;
  }

  Pid pid() const override { return pid_; }
  ActivationPolicy activationPolicy() const override {
    return read([](const App& a) { return a.policy; });
  }
  bool isHidden() const override {
    return read([](const App& a) { return a.hidden; });
  }
  bool isTerminated() const override {
    return read([](const App& a) { return a.terminated; });
  }
  // Both facts are read under one lock, so they describe the same moment.
  bool isActive() const override {
    std::lock_guard lock(model_->mutex);
    return model_->frontmostPid == pid_ && !model_->apps.at(pid_).terminated;
  }
  std::optional<std::string> bundleIdentifier() const override {
    return read([](const App& a) { return a.bundleIdentifier; });
  }
  std::optional<std::string> bundlePath() const override {
    return read([](const App& a) { return a.bundlePath; });
  }
  std::optional<std::string> localizedName() const override {
    return read([](const App& a) { return std::optional<std::string>(a.name); });
  }

  bool activate() override {
    return change("activate", [&](App& a, auto&) {
      model_->frontmostPid = a.pid;
      return true;
    });
  }
  bool hide() override {
    return change("hide", [&](App& a, auto&) {
      a.hidden = true;
      // Hiding the frontmost app leaves none in front; no other app is picked.
      if (model_->frontmostPid == a.pid) model_->frontmostPid.reset();
      return true;
    });
  }
  bool unhide() override {
    return change("unhide", [&](App& a, auto&) {
      a.hidden = false;
      return true;
    });
  }
  bool terminate() override {
    return change("terminate", [&](App& a, auto& out) {
      // Returns before end(), so a refusing app keeps its windows and nothing is recorded.
      // forceTerminate skips this test.
      if (a.refusesTerminate) return false;
      end(a, out);
      return true;
    });
  }
  bool forceTerminate() override {
    return change("forceTerminate", [&](App& a, auto& out) {
      end(a, out);
      return true;
    });
  }

 private:
  // Runs inside change(), with the lock already held.
  void end(App& app, std::vector<DesktopModel::Delivery>& out) {
    // A copy, so the loop stays valid if destroying a window alters app.windows.
    const auto windows = app.windows;
    for (auto window : windows) model_->destroyWindowLocked(window, out);
    app.terminated = true;
    if (model_->frontmostPid == app.pid) model_->frontmostPid.reset();
  }

  std::shared_ptr<DesktopModel> model_;
  Pid pid_;
};

}  // namespace

// A terminated app still gets a handle here, unlike in the two list methods below.
std::shared_ptr<RunningApplication> SimulatedWorkspace::application(Pid pid) {
  std::lock_guard lock(model_->mutex);
  if (!model_->apps.count(pid)) return nullptr;
  return std::make_shared<SimApplication>(model_, pid);
}

std::vector<std::shared_ptr<RunningApplication>> SimulatedWorkspace::applications(std::string_view bundleIdentifier) {
  std::lock_guard lock(model_->mutex);
  std::vector<std::shared_ptr<RunningApplication>> found;
  for (Pid pid : model_->launchOrder) {
    const App& app = model_->apps.at(pid);
    if (!app.terminated && app.bundleIdentifier == bundleIdentifier) found.push_back(std::make_shared<SimApplication>(model_, pid));
  }
  return found;
}

std::vector<std::shared_ptr<RunningApplication>> SimulatedWorkspace::runningApplications() {
  std::lock_guard lock(model_->mutex);
  std::vector<std::shared_ptr<RunningApplication>> found;
  for (Pid pid : model_->launchOrder) {
    if (!model_->apps.at(pid).terminated) found.push_back(std::make_shared<SimApplication>(model_, pid));
  }
  return found;
}

std::shared_ptr<RunningApplication> SimulatedWorkspace::frontmostApplication() {
  std::lock_guard lock(model_->mutex);
  if (!model_->frontmostPid) return nullptr;
  return std::make_shared<SimApplication>(model_, *model_->frontmostPid);
}

}  // namespace platform
