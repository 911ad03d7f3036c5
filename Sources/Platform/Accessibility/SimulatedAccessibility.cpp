/*
 * Answers accessibility calls from a simulated desktop held in a shared DesktopModel, whose mutex
 * guards the state read and changed here. Attribute calls, actions and the adding of notifications
 * go through begin, which finds the element's node and app, spends the latency on the model's
 * clock and hands back the held lock in a Call. The caller then works on the node under that lock.
 * Changes that observers may hear about are gathered in a local list and posted after the lock is
 * released. An observer and the model share an ObserverState that the model refers to weakly.
 */
#include "Platform/Accessibility/SimulatedAccessibility.hpp"

#include <algorithm>
#include <limits>
#include <mutex>

#include "Platform/Accessibility/Names.hpp"
#include "Platform/Simulation/SimElement.hpp"

namespace platform::ax {

namespace nm = platform::ax::name;
using simulation::App;
using simulation::DesktopModel;
using simulation::Node;
using simulation::NodeId;
using simulation::NodeKind;
using simulation::SimElement;

namespace {

// One call in progress: the element resolved, its latency passed, the model locked.
struct Call {
  std::unique_lock<std::mutex> lock;
  SimElement* ref = nullptr;
  Node* node = nullptr;  // nullptr for the system-wide element
  App* app = nullptr;
};

// On success the lock is held in call and stays held until the caller unlocks it or its Call goes
// out of scope. The caller must handle a null node, which is how the system-wide element arrives,
// without latency or forced errors.
Code begin(DesktopModel& model, const Element& element, std::string_view errorKey, Call& call) {
  call.ref = element.objectAs<SimElement>();
  // An element of another kind, or one made for a different or vanished model, is refused before
  // any lock is taken.
  if (!call.ref || call.ref->model.lock().get() != &model) return code::illegalArgument;
  call.lock = std::unique_lock(model.mutex);
  if (call.ref->systemWide) return code::success;
  const NodeId id = call.ref->node;
  // application() hands out node 0 for an unknown pid, so the failure shows up here, on the first
  // call that uses the element, and costs no latency.
  if (id == 0) return code::cannotComplete;  // no such process
  // Destroyed nodes and terminated apps can stay in the maps with a flag set, so finding an entry
  // is not enough; the flags decide too.
  auto resolve = [&]() -> Code {
    auto found = model.nodes.find(id);
    if (found == model.nodes.end() || found->second.destroyed) return code::invalidElement;
    call.node = &found->second;
    auto app = model.apps.find(call.node->pid);
    if (app == model.apps.end() || app->second.terminated) return code::cannotComplete;
    call.app = &app->second;
    return code::success;
  };
  // This first lookup is needed to read the latency; an element already gone fails at once,
  // without waiting.
  if (Code c = resolve(); c != code::success) return c;
  // Infinity exceeds any finite timeout, so a hung app always runs into the wait below. Otherwise
  // a latency set on the node replaces the app's, even when it is shorter.
  const double latency =
      call.app->hung ? std::numeric_limits<double>::infinity() : call.node->latency.value_or(call.app->latency);
  // An element timeout of 0 means the shared default. With a latency of 8 and a default of 6, the
  // call sleeps 6 and fails; with an own timeout of 10 it sleeps 8 and answers.
  const float own = call.ref->timeout.load();
  const double timeout = own > 0 ? own : model.systemWideTimeout;
  // Time passes without the model locked, so other threads can work on the desktop meanwhile.
  call.lock.unlock();
  // A latency equal to the timeout still gets its answer.
  if (latency > timeout) {
    model.clock()->sleepFor(timeout);
    return code::cannotComplete;
  }
  model.clock()->sleepFor(latency);
  call.lock.lock();
  // While the lock was released the window may have been destroyed or the app terminated, and the
  // pointers from the first lookup may be stale. Everything is looked up again before the caller
  // uses it.
  if (Code c = resolve(); c != code::success) return c;
  // Checked after the sleep, so a forced error takes as long as a real answer would.
  if (auto forced = call.node->errors.find(errorKey); forced != call.node->errors.end()) return forced->second;
  return code::success;
}

// Builds the key under which a node stores a forced error: kind "copy" and name "X" give "copy:X".
// The string is a temporary at the call sites and lives until begin returns, which is long enough
// because begin does not keep the view.
std::string key(std::string_view kind, std::string_view name) {
  std::string out(kind);
  out += ':';
  out += name;
  return out;
}

}  // namespace

// An unknown pid still yields an element, with node 0 but the pid kept, so processId can answer
// for it while begin reports cannotComplete.
Element SimulatedAccessibility::application(Pid pid) {
  std::lock_guard lock(model_->mutex);
  auto app = model_->apps.find(pid);
  return SimElement::make(model_, app == model_->apps.end() ? 0 : app->second.node, pid);
}

// Node 0 also stands for a missing process, so the final flag is what tells the two apart.
Element SimulatedAccessibility::systemWide() { return SimElement::make(model_, 0, 0, true); }

Code SimulatedAccessibility::setMessagingTimeout(const Element& element, float seconds) {
  auto* ref = element.objectAs<SimElement>();
  // Written as a negation so that NaN, which fails every comparison, is refused along with
  // negative values.
  if (!ref || ref->model.lock() != model_ || !(seconds >= 0)) return code::illegalArgument;
  std::lock_guard lock(model_->mutex);
  // This call bypasses begin, so it costs no latency and also works on destroyed nodes. Its forced
  // error has the plain key "timeout", without a kind and colon.
  if (ref->node != 0) {
    auto found = model_->nodes.find(ref->node);
    if (found != model_->nodes.end()) {
      if (auto forced = found->second.errors.find("timeout"); forced != found->second.errors.end()) return forced->second;
    }
  }
  if (ref->systemWide) {
    // The system-wide timeout is every element's default.
    model_->systemWideTimeout = seconds > 0 ? seconds : 6.0;
  }
  // Storing 0 makes begin fall back to the shared default for this element; on the system-wide
  // element, 0 has just restored that default to 6.0.
  ref->timeout.store(seconds);
  return code::success;
}

// Lookup runs from general to specific: unreadable attributes, those common to all nodes, those of
// the node's kind, then children and stored attributes. The value is emptied first, so a failed
// call leaves no old result behind.
Code SimulatedAccessibility::copyAttribute(const Element& element, std::string_view attribute, Value& out) {
  out = Value();
  Call call;
  if (Code c = begin(*model_, element, key("copy", attribute), call); c != code::success) return c;
  auto& m = *model_;
  // Both helpers read the node map and must run while the call's lock is held. The id has to
  // exist, since at() throws for an unknown one.
  auto elementOf = [&](NodeId id) { return SimElement::make(model_, id, m.nodes.at(id).pid); };
  auto list = [&](const std::vector<NodeId>& ids) {
    ElementList elements;
    for (NodeId id : ids) {
      // Ids of destroyed nodes may remain in the lists, so they are dropped here and callers get
      // no dead elements.
      if (!m.nodes.at(id).destroyed) elements.push_back(elementOf(id));
    }
    return elements;
  };
  if (!call.node) {
    if (attribute == nm::role) {
      out = std::string(nm::systemWideRole);
    } else if (attribute == nm::focusedApplication && m.frontmostPid && m.apps.count(*m.frontmostPid)) {
      out = elementOf(m.apps.at(*m.frontmostPid).node);
    } else {
      return code::noValue;
    }
    return code::success;
  }
  Node& node = *call.node;
  App& app = *call.app;
  // Comes before every other lookup, so even the role can be made unreadable.
  if (node.unreadable.count(attribute)) return code::attributeUnsupported;

  if (attribute == nm::role) {
    out = node.role;
    return code::success;
  }
  if (attribute == nm::subrole) {
    if (node.subrole.empty()) return code::noValue;
    out = node.subrole;
    return code::success;
  }
  if (attribute == nm::parent) {
    if (node.parent == 0) return code::noValue;
    out = elementOf(node.parent);
    return code::success;
  }
  // Applications and windows are answered completely inside their cases, so stored attributes are
  // not consulted for them. The other kinds leave the switch when nothing matched and continue
  // with the lookups below it.
  switch (node.kind) {
    case NodeKind::application:
      if (attribute == nm::title) {
        out = app.name;
      } else if (attribute == nm::windows) {
        out = list(app.windows);
      } else if (attribute == nm::children) {
        // An id of 0 means the app has no such part. Windows {3, 4} with menu bar 2 and no Dock
        // list give the children 3, 4, 2.
        std::vector<NodeId> ids = app.windows;
        if (app.menuBar) ids.push_back(app.menuBar);
        if (app.dockList) ids.push_back(app.dockList);
        out = list(ids);
      } else if (attribute == nm::menuBar) {
        if (!app.menuBar) return code::noValue;
        out = elementOf(app.menuBar);
      } else if (attribute == nm::frontmost) {
        // With no frontmost process the optional is empty and compares unequal to the pid, which
        // gives false.
        out = m.frontmostPid == app.pid;
      } else if (attribute == nm::hidden) {
        out = app.hidden;
      } else if (attribute == nm::focusedWindow || attribute == nm::mainWindow) {
        if (app.mainWindow == 0) return code::noValue;
        out = elementOf(app.mainWindow);
      } else {
        return code::attributeUnsupported;
      }
      return code::success;
    case NodeKind::window:
      if (attribute == nm::title) {
        out = node.title;
      } else if (attribute == nm::minimized) {
        out = node.minimized;
      } else if (attribute == nm::main || attribute == nm::focused) {
        // The model keeps one main window per app, so main and focused have the same answer.
        out = app.mainWindow == node.id;
      } else if (attribute == nm::position) {
        out = node.frame.origin;
      } else if (attribute == nm::size) {
        out = node.frame.size;
      } else if (attribute == nm::closeButton) {
        if (node.closeButton == 0) return code::noValue;
        out = elementOf(node.closeButton);
      } else if (attribute == nm::children) {
        out = list(node.closeButton ? std::vector<NodeId>{node.closeButton} : std::vector<NodeId>{});
      } else {
        return code::attributeUnsupported;
      }
      return code::success;
    case NodeKind::menuItem:
    case NodeKind::menuBarItem:
      if (attribute == nm::title) {
        out = node.title;
        return code::success;
      }
      if (attribute == nm::enabled) {
        out = node.enabled;
        return code::success;
      }
      break;
    case NodeKind::dockItem:
      if (attribute == nm::title) {
        out = node.title;
        return code::success;
      }
      break;
    default:
      break;
  }
  // A node without children answers with an empty list and success, not with noValue.
  if (attribute == nm::children) {
    out = list(node.children);
    return code::success;
  }
  if (auto stored = node.attributes.find(attribute); stored != node.attributes.end()) {
    out = stored->second;
    return code::success;
  }
  // Menu items without a key equivalent have no value for it, as on the platform.
  if (node.kind == NodeKind::menuItem || node.kind == NodeKind::dockItem) return code::noValue;
  return code::attributeUnsupported;
}

// Settability depends on the kind of node, and unknown attributes answer success with false, as
// does the system-wide element.
Code SimulatedAccessibility::isAttributeSettable(const Element& element, std::string_view attribute, bool& out) {
  out = false;
  Call call;
  if (Code c = begin(*model_, element, key("settable", attribute), call); c != code::success) return c;
  if (!call.node) return code::success;
  switch (call.node->kind) {
    case NodeKind::application:
      out = attribute == nm::frontmost || attribute == nm::hidden;
      break;
    case NodeKind::window:
      out = attribute == nm::position || attribute == nm::size || attribute == nm::minimized || attribute == nm::main ||
            attribute == nm::focused;
      break;
    default:
      break;
  }
  // A node scripted to refuse the set is reported as not settable, so this answer agrees with what
  // setAttribute will return.
  if (call.node->errors.count(key("set", attribute))) out = false;
  return code::success;
}

// A value of the wrong type returns illegalArgument before anything has changed; the Call's
// destructor then releases the lock.
Code SimulatedAccessibility::setAttribute(const Element& element, std::string_view attribute, const Value& value) {
  Call call;
  if (Code c = begin(*model_, element, key("set", attribute), call); c != code::success) return c;
  if (!call.node) return code::attributeUnsupported;
  auto& m = *model_;
  Node& node = *call.node;
  App& app = *call.app;
  std::vector<DesktopModel::Delivery> out;
  Code result = code::success;
  if (node.kind == NodeKind::application) {
    if (attribute == nm::frontmost) {
      auto flag = value.as<bool>();
      if (!flag) return code::illegalArgument;
      // Setting false succeeds without effect, and an app already in front is not recorded a
      // second time.
      if (*flag && m.frontmostPid != app.pid) {
        m.frontmostPid = app.pid;
        app.hidden = false;
        m.record(app.pid, "frontmost", app.name);
      }
    } else if (attribute == nm::hidden) {
      auto flag = value.as<bool>();
      if (!flag) return code::illegalArgument;
      app.hidden = *flag;
    } else {
      result = code::attributeUnsupported;
    }
  } else if (node.kind == NodeKind::window) {
    if (attribute == nm::position) {
      auto point = value.as<vidoduro::Point>();
      if (!point) return code::illegalArgument;
      node.frame.origin = *point;
      // Sent even when the window is already at that position, unlike the flags below, which
      // notify only on a change.
      m.notify(node.id, nm::windowMoved, out);
    } else if (attribute == nm::size) {
      auto size = value.as<vidoduro::Size>();
      if (!size) return code::illegalArgument;
      vidoduro::Size kept = *size;
      // The app keeps its window within the sizes it supports.
      if (node.minSize) {
        // With a minimum of 200x150 and a maximum of 800x600, a request for 100x900 becomes
        // 200x600. The call still succeeds, so a caller learns the real size by reading it back.
        kept.width = std::max(kept.width, node.minSize->width);
        kept.height = std::max(kept.height, node.minSize->height);
      }
      if (node.maxSize) {
        kept.width = std::min(kept.width, node.maxSize->width);
        kept.height = std::min(kept.height, node.maxSize->height);
      }
      node.frame.size = kept;
      m.notify(node.id, nm::windowResized, out);
    } else if (attribute == nm::minimized) {
      auto flag = value.as<bool>();
      if (!flag) return code::illegalArgument;
      if (node.minimized != *flag) {
        node.minimized = *flag;
        m.notify(node.id, *flag ? nm::windowMiniaturized : nm::windowDeminiaturized, out);
      }
    } else if (attribute == nm::main || attribute == nm::focused) {
      auto flag = value.as<bool>();
      if (!flag) return code::illegalArgument;
      // Setting false is accepted but leaves the main window as it is. The notification goes to
      // the app's node, not to the window.
      if (*flag && app.mainWindow != node.id) {
        app.mainWindow = node.id;
        m.notify(app.node, nm::focusedWindowChanged, out);
      }
    } else {
      result = code::attributeUnsupported;
    }
  } else {
    result = code::attributeUnsupported;
  }
  // The mutex is not recursive, so code reached from post that locks the model would deadlock if
  // it were still held here.
  call.lock.unlock();
  m.post(out);
  return result;
}

Code SimulatedAccessibility::performAction(const Element& element, std::string_view action) {
  Call call;
  if (Code c = begin(*model_, element, key("perform", action), call); c != code::success) return c;
  if (!call.node) return code::actionUnsupported;
  auto& m = *model_;
  Node& node = *call.node;
  App& app = *call.app;
  std::vector<DesktopModel::Delivery> out;
  // Copied before the action changes the model, because the record is written afterwards.
  const std::string title = node.title;
  Code result = code::success;
  if (node.kind == NodeKind::window && action == nm::raise) {
    m.raiseLocked(node.id);
  } else if (node.kind == NodeKind::closeButton && action == nm::press) {
    // The button's parent is the window to close; the deliveries this causes are posted at the end
    // with the others.
    m.destroyWindowLocked(node.parent, out);
  } else if ((node.kind == NodeKind::menuItem || node.kind == NodeKind::menuBarItem) && action == nm::press) {
    // A disabled item fails and is therefore not recorded. An enabled one with no window, or with
    // a destroyed one, still succeeds and changes nothing but the record.
    if (!node.enabled) {
      result = code::cannotComplete;
    } else if (node.raisesWindow != 0 && !m.nodes.at(node.raisesWindow).destroyed) {
      Node& window = m.nodes.at(node.raisesWindow);
      // The window is restored before it is raised and made main, so the deminiaturized
      // notification is gathered ahead of the focus change.
      if (window.minimized) {
        window.minimized = false;
        m.notify(window.id, nm::windowDeminiaturized, out);
      }
      m.raiseLocked(window.id);
      if (app.mainWindow != window.id) {
        app.mainWindow = window.id;
        m.notify(app.node, nm::focusedWindowChanged, out);
      }
      m.frontmostPid = app.pid;
      app.hidden = false;
    }
  } else if (node.kind == NodeKind::dockItem && (action == nm::showExpose || action == nm::press)) {
    // The Dock shows the windows or opens the item; only the request is modelled.
  } else {
    result = code::actionUnsupported;
  }
  if (result == code::success) m.record(app.pid, std::string(action), title);
  call.lock.unlock();
  m.post(out);
  return result;
}

// Answers from the element alone, without latency or a look at the model's nodes, so it also works
// for a hung or terminated app.
Code SimulatedAccessibility::processId(const Element& element, Pid& out) {
  auto* ref = element.objectAs<SimElement>();
  if (!ref || ref->model.lock() != model_) return code::illegalArgument;
  if (ref->systemWide) return code::illegalArgument;
  out = ref->pid;
  return code::success;
}

// Asking with a prompt while untrusted raises the count but does not grant trust.
bool SimulatedAccessibility::isProcessTrusted(bool prompt) {
  std::lock_guard lock(model_->mutex);
  if (!model_->trusted && prompt) ++model_->promptCount;
  return model_->trusted;
}

namespace {

// The handle a caller owns for its registrations. They live in the shared state, guarded by the
// model's mutex like the desktop itself.
class SimObserver final : public Observer {
 public:
  SimObserver(std::shared_ptr<DesktopModel> model, std::shared_ptr<DesktopModel::ObserverState> state)
      : model_(std::move(model)), state_(std::move(state)) {}
  ~SimObserver() override {
    // Anyone still holding the state after this finds it marked invalid.
    std::lock_guard lock(model_->mutex);
    state_->valid = false;
  }

  Code addNotification(const Element& element, std::string_view notification, std::shared_ptr<void> context) override {
    Call call;
    if (Code c = begin(*model_, element, key("observe", notification), call); c != code::success) return c;
    if (!call.node || call.node->pid != state_->pid) return code::illegalArgument;
    // Checked after begin, because the observer may have been invalidated while begin slept
    // without the lock.
    if (!state_->valid) return code::invalidObserver;
    for (const auto& registration : state_->registrations) {
      // Duplicates are judged by node id and name, so a second element object for the same node
      // counts as the same; the first context stays in place.
      if (registration.node == call.node->id && registration.name == notification) return code::notificationAlreadyRegistered;
    }
    state_->registrations.push_back({call.node->id, std::string(notification), std::move(context)});
    return code::success;
  }

  // Skips begin, so removal costs no latency and still works once the element has been destroyed.
  Code removeNotification(const Element& element, std::string_view notification) override {
    auto* ref = element.objectAs<SimElement>();
    if (!ref) return code::illegalArgument;
    std::lock_guard lock(model_->mutex);
    auto& list = state_->registrations;
    auto found = std::find_if(list.begin(), list.end(), [&](const auto& r) { return r.node == ref->node && r.name == notification; });
    if (found == list.end()) return code::notificationNotRegistered;
    list.erase(found);
    return code::success;
  }

  void schedule(std::shared_ptr<vidoduro::dispatch::Scheduler> runLoop) override {
    std::lock_guard lock(model_->mutex);
    // A run loop set after invalidation is ignored, so invalidate's release of it is final.
    if (state_->valid) state_->runLoop = std::move(runLoop);
  }

  void invalidate() override {
    std::lock_guard lock(model_->mutex);
    state_->valid = false;
    state_->runLoop.reset();
  }

 private:
  std::shared_ptr<DesktopModel> model_;
  std::shared_ptr<DesktopModel::ObserverState> state_;
};

}  // namespace

// The result is cleared first, so a failed call leaves the caller without an observer.
Code SimulatedAccessibility::createObserver(Pid pid, ObserverCallback callback, std::shared_ptr<Observer>& out) {
  out.reset();
  if (!callback) return code::illegalArgument;
  std::lock_guard lock(model_->mutex);
  auto app = model_->apps.find(pid);
  if (app == model_->apps.end() || app->second.terminated) return code::illegalArgument;
  auto state = std::make_shared<DesktopModel::ObserverState>();
  state->pid = pid;
  state->callback = std::move(callback);
  // Forget observers that are gone so the list stays short.
  auto& list = model_->observers;
  list.erase(std::remove_if(list.begin(), list.end(), [](const auto& weak) { return weak.expired(); }), list.end());
  // The model's list takes a weak reference before the strong one moves into the observer. Once
  // the observer is gone the entry expires, and a later createObserver removes it.
  list.push_back(state);
  out = std::make_shared<SimObserver>(model_, std::move(state));
  return code::success;
}

}  // namespace platform::ax
