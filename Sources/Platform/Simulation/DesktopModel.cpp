/*
 * Keeps the state of the simulated desktop and turns changes to it into observer callbacks. A
 * scripted change that observers can see locks the mutex, edits the nodes, lets notify() collect
 * deliveries in a local list, and hands that list to post() after unlocking. The callbacks then
 * run on each observer's own run loop. makeNode, makeWindow, notify, record and the functions
 * ending in Locked expect the mutex to be held already, and it is not recursive, so they must not
 * call the ones that lock it. Lookups return ids or copies, which stay usable after the lock is
 * released.
 */
#include "Platform/Simulation/DesktopModel.hpp"

#include <algorithm>

#include "Platform/Accessibility/Names.hpp"
#include "Platform/Simulation/SimElement.hpp"

namespace platform::simulation {

namespace nm = platform::ax::name;

DesktopModel::DesktopModel(std::shared_ptr<vidoduro::dispatch::Clock> clock) : clock_(std::move(clock)) {}

// Any id the caller set is overwritten. Ids count up from 1, which leaves 0 free to mean "none".
// The parent must already be in the model, because at() throws for an unknown id.
NodeId DesktopModel::makeNode(Node node) {
  node.id = nextNode_++;
  const NodeId id = node.id;
  const NodeId parent = node.parent;
  nodes.emplace(id, std::move(node));
  if (parent != 0) nodes.at(parent).children.push_back(id);
  return id;
}

// Adds the window at the back of both the app's list and the stacking order, and notifies nobody.
// The loader relies on this to keep the described order; addWindow raises the window afterwards.
NodeId DesktopModel::makeWindow(App& app, const WindowSpec& shape) {
  Node window;
  window.pid = app.pid;
  window.kind = NodeKind::window;
  window.role = std::string(nm::windowRole);
  window.subrole = shape.subrole;
  window.title = shape.title;
  window.frame = shape.frame;
  window.minimized = shape.minimized;
  window.windowNumber = shape.number ? *shape.number : nextWindowNumber_++;
  // Keeps generated numbers above the given ones. With the counter at 100, a window given 120
  // moves it to 121, which the next unnumbered window gets; a window given 50 leaves it at 100.
  if (shape.number && *shape.number >= nextWindowNumber_) nextWindowNumber_ = *shape.number + 1;
  window.serverName = shape.title;
  window.parent = app.node;
  const NodeId id = makeNode(std::move(window));
  Node button;
  button.pid = app.pid;
  button.kind = NodeKind::closeButton;
  button.role = std::string(nm::buttonRole);
  button.subrole = std::string(nm::closeButtonSubrole);
  button.parent = id;
  // makeNode also lists the button among the window's children; this direct link lets
  // destroyWindowLocked mark it without a search.
  nodes.at(id).closeButton = makeNode(std::move(button));
  app.windows.push_back(id);
  stacking.push_back(id);
  return id;
}

// Changes nothing in the model; it appends one delivery per matching registration. An observer
// registered for the same name on both a window and its application therefore gets two deliveries
// when that window moves.
void DesktopModel::notify(NodeId node, std::string_view name, std::vector<Delivery>& out) const {
  // Destruction and title changes reach only registrations on the element itself; the other
  // notifications also reach registrations on its ancestors (the application element).
  const bool ownOnly = name == nm::elementDestroyed || name == nm::titleChanged;
  // For a window with id 5 below an application node with id 1 the chain is 5, 1; for a title
  // change it is just 5.
  std::vector<NodeId> chain;
  for (NodeId at = node; at != 0;) {
    chain.push_back(at);
    if (ownOnly) break;
    auto found = nodes.find(at);
    at = found == nodes.end() ? 0 : found->second.parent;
  }
  const auto self = nodes.find(node);
  const Pid pid = self == nodes.end() ? 0 : self->second.pid;
  for (const auto& weak : observers) {
    auto observer = weak.lock();
    // Observers that are gone, invalid or not attached to a run loop are skipped, and nothing is
    // kept for them to receive later.
    if (!observer || !observer->valid || !observer->runLoop) continue;
    for (const auto& registration : observer->registrations) {
      if (registration.name != name) continue;
      if (std::find(chain.begin(), chain.end(), registration.node) == chain.end()) continue;
      out.push_back(Delivery{observer, observer->runLoop, node, pid, std::string(name), registration.context});
    }
  }
}

// The model must be owned by a shared_ptr. Otherwise weak_from_this() is empty and every delivery
// ends without a callback.
void DesktopModel::post(std::vector<Delivery>& deliveries) {
  std::weak_ptr<DesktopModel> model = weak_from_this();
  for (auto& delivery : deliveries) {
    // Copied first, because delivery is moved into the closure while the loop is still needed,
    // both to post on and to compare with later.
    auto loop = delivery.runLoop;
    loop->post([model, delivery = std::move(delivery), loop] {
      // The closure holds the model and the observer weakly, so queued work does not keep either
      // alive and does nothing once one of them is gone.
      auto self = model.lock();
      auto observer = delivery.observer.lock();
      if (!self || !observer) return;
      ax::ObserverCallback callback;
      {
        std::lock_guard lock(self->mutex);
        // A source removed from its run loop delivers nothing more, even work already queued.
        if (!observer->valid || observer->runLoop != loop) return;
        // The callback is copied under the lock and called after it is released, so it can call
        // back into the model without a deadlock.
        callback = observer->callback;
      }
      if (callback) callback(SimElement::make(model, delivery.node, delivery.pid), delivery.name, delivery.context);
    });
  }
  deliveries.clear();
}

// Ids that are unknown, already destroyed or not windows are ignored, so destroying a window twice
// notifies once.
void DesktopModel::destroyWindowLocked(NodeId window, std::vector<Delivery>& out) {
  auto found = nodes.find(window);
  if (found == nodes.end() || found->second.destroyed || found->second.kind != NodeKind::window) return;
  notify(window, nm::elementDestroyed, out);
  // The node stays in the map with this flag instead of being erased, so deliveries still queued
  // and elements that hold its id can find it.
  found->second.destroyed = true;
  if (auto button = nodes.find(found->second.closeButton); button != nodes.end()) button->second.destroyed = true;
  stacking.erase(std::remove(stacking.begin(), stacking.end(), window), stacking.end());
  auto app = apps.find(found->second.pid);
  if (app != apps.end()) {
    auto& list = app->second.windows;
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
    if (app->second.mainWindow == window) {
      // The app's frontmost remaining window takes over, or 0 when none is left; the application
      // is notified in both cases. With windows 7 and 9 and main window 7, destroying 7 makes 9
      // the main one.
      app->second.mainWindow = list.empty() ? 0 : list.front();
      notify(app->second.node, nm::focusedWindowChanged, out);
    }
  }
}

// Moves the window to the front of both lists: raising 8 in a stacking order of 3, 5, 8 gives 8,
// 3, 5. The main window and the frontmost process do not change. A destroyed window must not be
// passed, since the insertion would put it back into the lists.
void DesktopModel::raiseLocked(NodeId window) {
  auto& node = nodes.at(window);
  stacking.erase(std::remove(stacking.begin(), stacking.end(), window), stacking.end());
  stacking.insert(stacking.begin(), window);
  auto app = apps.find(node.pid);
  if (app != apps.end()) {
    auto& list = app->second.windows;
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
    list.insert(list.begin(), window);
  }
}

void DesktopModel::record(Pid pid, std::string action, std::string title) {
  actionLog.push_back(ActionRecord{pid, std::move(action), std::move(title)});
}

// Returns 0 when the app is unknown or terminated. The creation notice reaches observers
// registered on the application node through the parent chain, as nobody can have registered on
// the new id yet.
NodeId DesktopModel::addWindow(Pid pid, const WindowSpec& shape) {
  std::vector<Delivery> out;
  NodeId id = 0;
  {
    std::lock_guard lock(mutex);
    auto app = apps.find(pid);
    if (app == apps.end() || app->second.terminated) return 0;
    id = makeWindow(app->second, shape);
    // A new window opens in front.
    raiseLocked(id);
    notify(id, nm::windowCreated, out);
  }
  post(out);
  return id;
}

void DesktopModel::destroyWindow(NodeId window) {
  std::vector<Delivery> out;
  {
    std::lock_guard lock(mutex);
    destroyWindowLocked(window, out);
  }
  post(out);
}

void DesktopModel::setWindowTitle(NodeId window, std::string title) {
  std::vector<Delivery> out;
  {
    std::lock_guard lock(mutex);
    auto found = nodes.find(window);
    if (found == nodes.end() || found->second.destroyed) return;
    found->second.title = title;
    // The window server's name follows the title, which also replaces a differing name set by the
    // description.
    found->second.serverName = std::move(title);
    notify(window, nm::titleChanged, out);
  }
  post(out);
}

void DesktopModel::moveWindow(NodeId window, vidoduro::Point origin) {
  std::vector<Delivery> out;
  {
    std::lock_guard lock(mutex);
    auto found = nodes.find(window);
    if (found == nodes.end() || found->second.destroyed) return;
    found->second.frame.origin = origin;
    notify(window, nm::windowMoved, out);
  }
  post(out);
}

void DesktopModel::setAppHung(Pid pid, bool hung) {
  std::lock_guard lock(mutex);
  if (auto app = apps.find(pid); app != apps.end()) app->second.hung = hung;
}

void DesktopModel::setAppLatency(Pid pid, double seconds) {
  std::lock_guard lock(mutex);
  if (auto app = apps.find(pid); app != apps.end()) app->second.latency = seconds;
}

// Passing no value returns the element to its app's latency.
void DesktopModel::setNodeLatency(NodeId node, std::optional<double> seconds) {
  std::lock_guard lock(mutex);
  if (auto found = nodes.find(node); found != nodes.end()) found->second.latency = seconds;
}

// Passing a code adds or replaces the forced answer for that key; passing none removes it, so the
// call is carried out again.
void DesktopModel::setNodeError(NodeId node, std::string key, std::optional<ax::Code> code) {
  std::lock_guard lock(mutex);
  auto found = nodes.find(node);
  if (found == nodes.end()) return;
  if (code) {
    found->second.errors[std::move(key)] = *code;
  } else {
    found->second.errors.erase(key);
  }
}

void DesktopModel::setTrusted(bool value) {
  std::lock_guard lock(mutex);
  trusted = value;
}

// The list runs front to back, so of several windows with the same title the frontmost is
// returned. Destroyed windows have already left the list.
std::optional<NodeId> DesktopModel::window(Pid pid, std::string_view title) const {
  std::lock_guard lock(mutex);
  auto app = apps.find(pid);
  if (app == apps.end()) return std::nullopt;
  for (NodeId id : app->second.windows) {
    if (nodes.at(id).title == title) return id;
  }
  return std::nullopt;
}

std::optional<NodeId> DesktopModel::menuItem(Pid pid, std::string_view title) const {
  std::lock_guard lock(mutex);
  auto app = apps.find(pid);
  if (app == apps.end() || app->second.menuBar == 0) return std::nullopt;
  // Depth first, in menu order.
  std::vector<NodeId> stack(nodes.at(app->second.menuBar).children.rbegin(), nodes.at(app->second.menuBar).children.rend());
  while (!stack.empty()) {
    const NodeId id = stack.back();
    stack.pop_back();
    const Node& node = nodes.at(id);
    if (node.kind == NodeKind::menuItem && node.title == title) return id;
    // Children go on the stack in reverse so that the first is popped first. For items A and B,
    // where A has a submenu with C, the visit order is A, C, B.
    stack.insert(stack.end(), node.children.rbegin(), node.children.rend());
  }
  return std::nullopt;
}

std::optional<NodeId> DesktopModel::dockItem(std::string_view title) const {
  std::lock_guard lock(mutex);
  // Searches the nodes of all apps in order of id, which is the order of creation, so the earliest
  // of several equal titles is found.
  for (const auto& [id, node] : nodes) {
    if (node.kind == NodeKind::dockItem && node.title == title) return id;
  }
  return std::nullopt;
}

// Returns a copy, also for a destroyed window, whose flag the caller has to check. Later changes
// to the model do not show in it.
std::optional<Node> DesktopModel::node(NodeId id) const {
  std::lock_guard lock(mutex);
  auto found = nodes.find(id);
  if (found == nodes.end()) return std::nullopt;
  return found->second;
}

std::optional<App> DesktopModel::app(Pid pid) const {
  std::lock_guard lock(mutex);
  auto found = apps.find(pid);
  if (found == apps.end()) return std::nullopt;
  return found->second;
}

std::optional<Pid> DesktopModel::frontmost() const {
  std::lock_guard lock(mutex);
  return frontmostPid;
}

std::vector<ActionRecord> DesktopModel::actions() const {
  std::lock_guard lock(mutex);
  return actionLog;
}

int DesktopModel::trustPrompts() const {
  std::lock_guard lock(mutex);
  return promptCount;
}

std::size_t DesktopModel::liveObserverCount() const {
  std::lock_guard lock(mutex);
  std::size_t count = 0;
  for (const auto& weak : observers) {
    auto observer = weak.lock();
    // The same conditions as in notify(), so this counts the observers that could receive a
    // delivery now.
    if (observer && observer->valid && observer->runLoop) ++count;
  }
  return count;
}

}  // namespace platform::simulation
