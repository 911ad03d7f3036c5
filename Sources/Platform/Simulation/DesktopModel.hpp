#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Apps/Workspace.hpp"
#include "Platform/ProcessId.hpp"
#include "Platform/WindowServer/WindowServer.hpp"
#include "VidoDuro/Support/Dispatch/Clock.hpp"
#include "VidoDuro/Support/Dispatch/Scheduler.hpp"
#include "VidoDuro/Support/Geometry.hpp"

namespace platform::simulation {

using NodeId = std::uint64_t;

enum class NodeKind { application, window, closeButton, menuBar, menuBarItem, menu, menuItem, dockList, dockItem };

// One user-interface object of a simulated process.
struct Node {
  NodeId id = 0;
  Pid pid = 0;
  NodeKind kind = NodeKind::window;
  std::string role, subrole, title;
  NodeId parent = 0;
  std::vector<NodeId> children;
  // Further attributes answered as stored (key equivalents, status labels, URLs...).
  std::map<std::string, ax::Value, std::less<>> attributes;
  // Seconds this element takes to answer one call; nothing means the app's latency.
  std::optional<double> latency;
  // Attributes whose reads fail with attributeUnsupported.
  std::set<std::string, std::less<>> unreadable;
  // Forced answers: "copy:NAME", "set:NAME", "perform:NAME" and "timeout" (setting the messaging
  // timeout) give the code instead of doing the call.
  std::map<std::string, ax::Code, std::less<>> errors;
  bool destroyed = false;

  // Windows.
  vidoduro::Rect frame;
  bool minimized = false;
  std::optional<vidoduro::Size> minSize, maxSize;  // the app keeps the size within these
  std::uint32_t windowNumber = 0;
  std::int64_t layer = 0;
  std::optional<double> alpha = 1.0;
  std::optional<std::string> serverName;  // the name the window server shows
  bool listedByServer = true;
  bool onActiveSpace = true;
  NodeId closeButton = 0;

  // Menu items; a Window-menu entry may bring one window forward when pressed.
  bool enabled = true;
  NodeId raisesWindow = 0;
};

struct App {
  Pid pid = 0;
  std::string name;
  std::optional<std::string> bundleIdentifier, bundlePath;
  ActivationPolicy policy = ActivationPolicy::regular;
  bool hidden = false, terminated = false, refusesTerminate = false;
  double latency = 0.001;  // seconds per call
  bool hung = false;       // never answers
  NodeId node = 0, menuBar = 0, dockList = 0;
  std::vector<NodeId> windows;  // in the app's order, front first
  NodeId mainWindow = 0;
};

// Something done to the desktop through the platform interfaces, for tests to check.
struct ActionRecord {
  Pid pid = 0;
  std::string action;  // an Accessibility action name, or "activate", "unhide", "terminate"...
  std::string title;   // the element's title
  bool operator==(const ActionRecord&) const = default;
};

struct WindowSpec {
  std::string title;
  vidoduro::Rect frame;
  std::string subrole = "AXStandardWindow";
  bool minimized = false;
  std::optional<std::uint32_t> number;
};

// The state of a simulated desktop: processes with their user-interface trees, windows in stacking
// order, displays, and the observers registered on them. The simulated services (Accessibility,
// the window server, the workspace) are views of one model; tests script changes through the
// functions below, which notify observers as the platform would. Thread-safe.
class DesktopModel : public std::enable_shared_from_this<DesktopModel> {
 public:
  explicit DesktopModel(std::shared_ptr<vidoduro::dispatch::Clock> clock);

  // A desktop from its JSON description; throws vidoduro::DecodingError naming the bad value.
  static std::shared_ptr<DesktopModel> fromJson(std::string_view text, std::shared_ptr<vidoduro::dispatch::Clock> clock);
  // Throws vidoduro::Error when the file cannot be read, DecodingError when it is not a desktop.
  static std::shared_ptr<DesktopModel> fromFile(const std::string& path, std::shared_ptr<vidoduro::dispatch::Clock> clock);

  const std::shared_ptr<vidoduro::dispatch::Clock>& clock() const { return clock_; }

  // ---- scripting
  NodeId addWindow(Pid pid, const WindowSpec& shape);
  void destroyWindow(NodeId window);
  void setWindowTitle(NodeId window, std::string title);
  void moveWindow(NodeId window, vidoduro::Point origin);
  void setAppHung(Pid pid, bool hung);
  void setAppLatency(Pid pid, double seconds);
  void setNodeLatency(NodeId node, std::optional<double> seconds);
  void setNodeError(NodeId node, std::string key, std::optional<ax::Code> code);
  void setTrusted(bool trusted);

  // ---- inspection
  std::optional<NodeId> window(Pid pid, std::string_view title) const;
  std::optional<NodeId> menuItem(Pid pid, std::string_view title) const;  // first in menu-bar order
  std::optional<NodeId> dockItem(std::string_view title) const;
  std::optional<Node> node(NodeId id) const;
  std::optional<App> app(Pid pid) const;
  std::optional<Pid> frontmost() const;
  std::vector<ActionRecord> actions() const;
  int trustPrompts() const;
  std::size_t liveObserverCount() const;

  // ---- for the simulated services
  struct ObserverState {
    Pid pid = 0;
    ax::ObserverCallback callback;
    struct Registration {
      NodeId node;
      std::string name;
      std::shared_ptr<void> context;
    };
    std::vector<Registration> registrations;
    std::shared_ptr<vidoduro::dispatch::Scheduler> runLoop;
    bool valid = true;
  };
  struct Delivery {
    std::weak_ptr<ObserverState> observer;
    std::shared_ptr<vidoduro::dispatch::Scheduler> runLoop;
    NodeId node;
    Pid pid;
    std::string name;
    std::shared_ptr<void> context;
  };

  mutable std::mutex mutex;
  std::map<Pid, App> apps;  // by pid
  std::vector<Pid> launchOrder;
  std::map<NodeId, Node> nodes;
  std::vector<NodeId> stacking;  // windows front to back, all apps
  std::vector<WindowListEntry> extraWindows;  // window-server-only entries
  std::vector<DisplayInfo> displays;
  std::optional<std::uint32_t> mainDisplayId;
  std::optional<Pid> frontmostPid;
  bool trusted = true;
  int promptCount = 0;
  double systemWideTimeout = 6.0;
  std::vector<ActionRecord> actionLog;
  std::vector<std::weak_ptr<ObserverState>> observers;

  // Under `mutex`: makes a node and links it below its parent.
  NodeId makeNode(Node node);
  NodeId makeWindow(App& app, const WindowSpec& shape);
  // Under `mutex`: queues the notification for every observer registered on the node or (except
  // for destruction and title changes) on one of its ancestors. Post the queued work with post() after releasing the mutex.
  void notify(NodeId node, std::string_view name, std::vector<Delivery>& out) const;
  void post(std::vector<Delivery>& deliveries);
  // Under `mutex`.
  void destroyWindowLocked(NodeId window, std::vector<Delivery>& out);
  void raiseLocked(NodeId window);
  void record(Pid pid, std::string action, std::string title);

 private:
  std::shared_ptr<vidoduro::dispatch::Clock> clock_;
  NodeId nextNode_ = 1;
  std::uint32_t nextWindowNumber_ = 100;
};

}  // namespace platform::simulation
