#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Accessibility/AXCode.hpp"
#include "Platform/Accessibility/AXValue.hpp"
#include "Platform/Accessibility/Element.hpp"
#include "Platform/ProcessId.hpp"
#include "VidoDuro/Support/Dispatch/Scheduler.hpp"

namespace platform::ax {

// Called for each notification an observer receives, on the scheduler the observer is scheduled
// on: the element the notification concerns, its name, and the context given when the
// notification was added (nullptr when none was given).
using ObserverCallback =
    std::function<void(const Element& element, const std::string& notification, const std::shared_ptr<void>& context)>;

// Receives notifications of one process. Nothing is delivered until it is scheduled on a run
// loop, and nothing after it has been invalidated. Contexts are kept until the observer is
// released. Call schedule and invalidate on the scheduler's own thread.
class Observer {
 public:
  virtual ~Observer() = default;
  // Registers `notification` on `element`. A second registration of the same pair answers
  // code::notificationAlreadyRegistered. Messages the process, so its messaging timeout applies.
  virtual Code addNotification(const Element& element, std::string_view notification, std::shared_ptr<void> context) = 0;
  virtual Code removeNotification(const Element& element, std::string_view notification) = 0;
  // Adds the observer's source to a run loop: notifications become work on that scheduler.
  virtual void schedule(std::shared_ptr<vidoduro::dispatch::Scheduler> runLoop) = 0;
  // Removes the source from its run loop; notifications already queued are dropped.
  virtual void invalidate() = 0;
};

// The Accessibility interface: reading, setting and acting on other processes' user-interface
// elements. Every call that messages a process waits at most the element's messaging timeout
// (or the system-wide one when the element has none) and answers code::cannotComplete when the
// process did not answer in time. Nothing here throws. Safe to call from any thread.
class Accessibility {
 public:
  virtual ~Accessibility() = default;

  // The application element of a process (made even when no such process runs; calls on it
  // then fail).
  virtual Element application(Pid pid) = 0;
  // The element that stands for the whole system; its messaging timeout is the default of
  // every element that has none of its own.
  virtual Element systemWide() = 0;

  // Sets the longest wait of calls through this element reference, in seconds; 0 restores the
  // default. A negative timeout answers code::illegalArgument.
  virtual Code setMessagingTimeout(const Element& element, float seconds) = 0;
  virtual Code copyAttribute(const Element& element, std::string_view attribute, Value& out) = 0;
  virtual Code isAttributeSettable(const Element& element, std::string_view attribute, bool& out) = 0;
  virtual Code setAttribute(const Element& element, std::string_view attribute, const Value& value) = 0;
  virtual Code performAction(const Element& element, std::string_view action) = 0;
  virtual Code processId(const Element& element, Pid& out) = 0;

  // Whether this process may use the interface; with `prompt`, an untrusted process also asks the
  // user to grant it (the answer is still the current state).
  virtual bool isProcessTrusted(bool prompt) = 0;

  // Makes an observer of the process's notifications.
  virtual Code createObserver(Pid pid, ObserverCallback callback, std::shared_ptr<Observer>& out) = 0;
};

}  // namespace platform::ax
