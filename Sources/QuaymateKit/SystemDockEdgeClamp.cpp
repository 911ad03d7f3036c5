/*
 * Runs a pointer event tap on its own thread and rewrites the location of events that fall in a
 * guard zone. `update` stores the zones and starts or stops the tap; the callback reads them back
 * from the shared context. The context's attached port decides races between the two threads:
 * `start` attaches it before the thread exists, `begin` accepts only that port, and `stop`
 * detaches it before joining.
 */
#include "QuaymateKit/SystemDockEdgeClamp.hpp"

#include "Platform/EventTap/NamedThread.hpp"
#include "VidoDuro/SystemDock/SystemDockPin.hpp"

namespace quaymatekit {

using Context = SystemDockEdgeClamp::Context;

Context::Context(SetTap setTap) : setTap_(std::move(setTap)) {}

std::vector<vidoduro::PinGuardZone> Context::currentZones() const {
  std::lock_guard lock(lock_);
  return zones_;
}

bool Context::isRunning() const {
  std::lock_guard lock(lock_);
  return runLoop_ != nullptr;
}

void Context::set(std::vector<vidoduro::PinGuardZone> zones) {
  std::lock_guard lock(lock_);
  zones_ = std::move(zones);
}

void Context::attach(std::shared_ptr<platform::EventTapPort> port) {
  std::lock_guard lock(lock_);
  port_ = std::move(port);
}

bool Context::begin(const std::shared_ptr<platform::EventTapPort>& port,
                    std::shared_ptr<vidoduro::dispatch::RunLoop> runLoop) {
  std::lock_guard lock(lock_);
  // A stop that came before this point has already cleared the port, so the run loop is not kept
  // and the tap stays off.
  if (!port_ || port_ != port) return false;
  runLoop_ = std::move(runLoop);
  if (setTap_) setTap_(port_, true);
  return true;
}

void Context::enable() {
  std::lock_guard lock(lock_);
  // After `detach` there is no port, so a late disabled notice cannot turn a removed tap on again.
  if (port_ && setTap_) setTap_(port_, true);
}

Context::Detached Context::detach() {
  std::lock_guard lock(lock_);
  if (port_ && setTap_) setTap_(port_, false);
  Detached former{std::move(port_), std::move(runLoop_)};
  port_.reset();
  runLoop_.reset();
  return former;
}

SystemDockEdgeClamp::SystemDockEdgeClamp(std::shared_ptr<Context> context, std::shared_ptr<platform::EventTaps> taps)
    : context_(std::move(context)), taps_(std::move(taps)) {}

SystemDockEdgeClamp::~SystemDockEdgeClamp() {
  stop();
  // Destroying a joinable std::thread would end the program.
  if (thread_.joinable()) thread_.join();
}

std::uint64_t SystemDockEdgeClamp::eventMask() {
  using namespace platform::eventtype;
  return platform::eventMask({mouseMoved, leftMouseDragged, rightMouseDragged, otherMouseDragged});
}

void SystemDockEdgeClamp::update(std::vector<vidoduro::PinGuardZone> zones, bool trusted) {
  const bool any = !zones.empty();
  // Stored before the tap starts, so its first event already sees these zones.
  context_->set(std::move(zones));
  if (trusted && any) {
    start();
  } else {
    stop();
  }
}

void SystemDockEdgeClamp::start() {
  if (source_) return;
  // The tap gets a bare pointer; the clamp's own reference keeps the context alive, and `stop`
  // joins the thread before that reference goes.
  auto port = taps_->createTap(eventMask(), &SystemDockEdgeClamp::callback, context_.get());
  if (!port) return;  // no permission: stay inactive, the next update tries again
  auto source = taps_->createSource(port);
  if (!source) {
    port->invalidate();
    return;
  }
  // Must precede the thread start, since `begin` compares its port with the attached one.
  context_->attach(port);
  source_ = source;
  // The last thread has ended (stop joins it) or never existed.
  if (thread_.joinable()) thread_.join();
  std::weak_ptr<Context> weakContext = context_;
  thread_ = platform::startNamedThread(threadName, platform::QualityOfService::userInteractive,
                                       [weakContext, port, source] {
                                         auto runLoop = std::make_shared<vidoduro::dispatch::RunLoop>();
                                         source->addTo(runLoop);
                                         auto context = weakContext.lock();
                                         if (!context) return;
                                         const bool began = context->begin(port, runLoop);
                                         // Dropped before the loop runs, so the running thread
                                         // does not keep the context alive.
                                         context.reset();
                                         if (began) runLoop->run();
                                       });
}

void SystemDockEdgeClamp::stop() {
  if (!source_) return;
  source_->invalidate();
  // Taking both under one lock settles the race with `begin`: either the run loop is already there
  // and is stopped below, or `begin` finds no port and the thread ends without running.
  auto former = context_->detach();
  if (former.port) former.port->invalidate();
  if (former.runLoop) former.runLoop->stop();
  source_.reset();
  // The thread's run returns now (or it finds no port and never runs): wait for it, so no tap
  // thread outlives the clamp's stop.
  if (thread_.joinable()) thread_.join();
}

std::optional<vidoduro::Point> SystemDockEdgeClamp::lift(vidoduro::Point point,
                                                          const std::vector<vidoduro::PinGuardZone>& zones) {
  const auto deflection = vidoduro::SystemDockPin::deflection(point, zones);
  if (auto* lifted = std::get_if<vidoduro::SystemDockPin::Deflection::Lift>(&deflection.kind)) return lifted->to;
  return std::nullopt;
}

bool SystemDockEdgeClamp::callback(std::uint32_t type, platform::TapEvent& event, void* context) {
  if (!context) return true;
  auto& shared = *static_cast<Context*>(context);
  if (type == platform::eventtype::tapDisabledByTimeout || type == platform::eventtype::tapDisabledByUserInput) {
    shared.enable();
    return true;
  }
  std::vector<vidoduro::PinGuardZone> zones;
  {
    // The zones are copied so that the lock is free again while the deflection is worked out.
    std::lock_guard lock(shared.lock_);
    zones = shared.zones_;
  }
  if (auto to = lift(event.location, zones)) event.location = *to;
  return true;
}

}  // namespace quaymatekit
