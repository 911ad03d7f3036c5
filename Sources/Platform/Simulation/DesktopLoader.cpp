// Reading a desktop description: displays, applications with their windows and menus, the
// window server's extra windows and the Dock's items.
#include <fstream>
#include <sstream>

#include "Platform/Accessibility/Names.hpp"
#include "Platform/Simulation/DesktopModel.hpp"
#include "VidoDuro/Support/Error.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace platform::simulation {

namespace nm = platform::ax::name;
using vidoduro::json::Decoder;

namespace {

// Every element description may carry these three keys, so the application, window, menu and Dock
// readers all call this. The latency is assigned even when the key is absent, which leaves it
// empty and so falls back to the app's latency. Error keys are stored as written, without a check
// of their form, so a misspelt key loads without complaint.
void readFaults(const Decoder& in, Node& node) {
  node.latency = in.optional<double>("latency");
  if (auto list = in.optional<std::vector<std::string>>("unreadable")) node.unreadable.insert(list->begin(), list->end());
  if (auto errors = in.nestedIfPresent("errors")) {
    errors->forEachMember([&](std::string_view key, const Decoder& value) {
      node.errors[std::string(key)] = value.integerValue<ax::Code>();
    });
  }
}

// Maps the short kind names to Dock subroles. A kind that is not listed is returned unchanged, so
// a description can also give a subrole directly: "trash" becomes "AXTrashDockItem", while
// "AXOtherDockItem" stays as it is.
std::string dockSubrole(std::string_view kind) {
  if (kind == "application") return std::string(nm::applicationDockItem);
  if (kind == "folder") return "AXFolderDockItem";
  if (kind == "file") return "AXFileDockItem";
  if (kind == "trash") return "AXTrashDockItem";
  if (kind == "separator") return "AXSeparatorDockItem";
  return std::string(kind);
}

// Fills one model while fromJson holds its mutex. application() runs once per app and adds to
// raises; resolveRaises() must run after the last of them, since it looks the apps and windows up
// in the model.
struct Loader {
  DesktopModel& model;
  // Window-menu entries name the window they raise by title; resolved once all windows exist.
  std::vector<std::pair<NodeId, std::string>> raises;

  // A new node of one app with its kind, role and parent; the caller fills in the rest.
  static Node node(Pid pid, NodeKind kind, std::string_view role, NodeId parent = {}) {
    // The id stays 0 here; makeNode assigns it and links the node below its parent.
    Node out;
    out.pid = pid;
    out.kind = kind;
    out.role = std::string(role);
    out.parent = parent;
    return out;
  }

  // Recurses with submenu(), so menus nest as deeply as the description does. Items are created in
  // the order of the list, and that becomes the order of the menu's children.
  void menuItems(const Decoder& list, NodeId menu, Pid pid, App& app) {
    list.forEachElement([&](const Decoder& element) {
      const Decoder item = element;
      Node node = Loader::node(pid, NodeKind::menuItem, nm::menuItemRole, menu);
      // A separator needs no title and counts as disabled; its title stays empty.
      if (item.optional<bool>("separator").value_or(false)) {
        node.enabled = false;
      } else {
        node.title = item.required<std::string>("title");
        node.enabled = item.optional<bool>("enabled").value_or(true);
        // Modifiers are read just for items with a key equivalent, and are stored as 0 when not
        // given, so the two attributes exist together or not at all.
        if (auto key = item.optional<std::string>("key")) {
          node.attributes[std::string(nm::menuItemCmdChar)] = *key;
          node.attributes[std::string(nm::menuItemCmdModifiers)] = item.optional<std::int64_t>("modifiers").value_or(0);
        }
        if (auto mark = item.optional<std::string>("mark")) node.attributes[std::string(nm::menuItemMarkChar)] = *mark;
      }
      readFaults(item, node);
      // The item has to be in the model before its submenu is read, because makeNode looks the
      // parent up by id and throws when it is missing.
      const NodeId id = model.makeNode(std::move(node));
      if (auto raised = item.optional<std::string>("raises")) raises.emplace_back(id, *raised);
      if (auto sub = item.nestedIfPresent("items")) submenu(*sub, id, pid, app);
    });
  }

  void submenu(const Decoder& items, NodeId owner, Pid pid, App& app) {
    const NodeId id = model.makeNode(node(pid, NodeKind::menu, nm::menuRole, owner));
    menuItems(items, id, pid, app);
  }

  void application(const Decoder& in) {
    App app;
    app.pid = in.required<Pid>("pid");
    // Checked before any node is made. The emplace at the end would otherwise keep the first app
    // and drop the second, leaving the second one's nodes in the model without an app.
    if (model.apps.count(app.pid)) in.dataCorrupted("two applications have the process id " + std::to_string(app.pid));
    app.name = in.optional<std::string>("name").value_or("");
    app.bundleIdentifier = in.optional<std::string>("bundleIdentifier");
    app.bundlePath = in.optional<std::string>("bundlePath");
    app.policy = in.optional<ActivationPolicy>("activationPolicy").value_or(ActivationPolicy::regular);
    app.hidden = in.optional<bool>("hidden").value_or(false);
    app.terminated = in.optional<bool>("terminated").value_or(false);
    app.refusesTerminate = in.optional<bool>("refusesTerminate").value_or(false);
    app.latency = in.optional<double>("latency").value_or(0.001);
    app.hung = in.optional<bool>("hung").value_or(false);

    Node appNode = node(app.pid, NodeKind::application, nm::applicationRole);
    appNode.title = app.name;
    readFaults(in, appNode);
    appNode.latency.reset();  // the app's own latency is app.latency
    // Windows, the menu bar and the Dock list take app.node as their parent, so it has to be set
    // before any of them is read.
    app.node = model.makeNode(std::move(appNode));

    // The first window listed is the frontmost, and windows of earlier apps lie in front of those
    // of later ones. If several windows say they are the main one, the last of them wins: with A,
    // B (main) and C (main), mainWindow goes from A to B to C.
    if (auto windows = in.nestedIfPresent("windows")) {
      windows->forEachElement([&](const Decoder& element) {
        const Decoder w = element;
        WindowSpec shape;
        shape.title = w.optional<std::string>("title").value_or("");
        shape.frame = w.optional<vidoduro::Rect>("frame").value_or(vidoduro::Rect{});
        shape.subrole = w.optional<std::string>("subrole").value_or(std::string(nm::standardWindow));
        shape.minimized = w.optional<bool>("minimized").value_or(false);
        shape.number = w.optional<std::uint32_t>("number");
        const NodeId id = model.makeWindow(app, shape);
        // The reference stays valid because std::map does not move its elements on insertion. The
        // settings below overwrite what makeWindow filled in.
        Node& node = model.nodes.at(id);
        if (auto role = w.optional<std::string>("role")) node.role = *role;
        node.layer = w.optional<std::int64_t>("layer").value_or(0);
        // An absent key keeps the value already in the node, 1.0 for alpha and the window's title
        // for serverName. A key that is present replaces it with whatever it decodes to, including
        // no value.
        if (w.contains("alpha")) node.alpha = w.optional<double>("alpha");
        if (w.contains("serverName")) node.serverName = w.optional<std::string>("serverName");
        node.listedByServer = w.optional<bool>("listed").value_or(true);
        node.onActiveSpace = w.optional<bool>("onActiveSpace").value_or(true);
        node.minSize = w.optional<vidoduro::Size>("minSize");
        node.maxSize = w.optional<vidoduro::Size>("maxSize");
        readFaults(w, node);
        // The first window is the main one unless another says it is.
        if (w.optional<bool>("main").value_or(false) || app.mainWindow == 0) app.mainWindow = id;
      });
    }

    // Without this key app.menuBar stays 0, which DesktopModel::menuItem takes to mean that the
    // app has no menus.
    if (auto menus = in.nestedIfPresent("menus")) {
      app.menuBar = model.makeNode(node(app.pid, NodeKind::menuBar, nm::menuBarRole, app.node));
      menus->forEachElement([&](const Decoder& element) {
        const Decoder m = element;
        Node item = node(app.pid, NodeKind::menuBarItem, nm::menuBarItemRole, app.menuBar);
        item.title = m.required<std::string>("title");
        readFaults(m, item);
        const NodeId id = model.makeNode(std::move(item));
        submenu(m.nested("items"), id, app.pid, app);
      });
    }

    if (auto items = in.nestedIfPresent("dockItems")) {
      app.dockList = model.makeNode(node(app.pid, NodeKind::dockList, nm::listRole, app.node));
      items->forEachElement([&](const Decoder& element) {
        const Decoder d = element;
        Node item = node(app.pid, NodeKind::dockItem, nm::dockItemRole, app.dockList);
        item.title = d.optional<std::string>("title").value_or("");
        item.subrole = dockSubrole(d.optional<std::string>("kind").value_or("application"));
        // Path and url fill the same attribute, so the url wins when an item gives both.
        if (auto path = d.optional<std::string>("path")) item.attributes[std::string(nm::url)] = ax::Url::file(*path);
        if (auto url = d.optional<std::string>("url")) item.attributes[std::string(nm::url)] = ax::Url{*url};
        if (auto badge = d.optional<std::string>("badge")) item.attributes[std::string(nm::statusLabel)] = *badge;
        readFaults(d, item);
        model.makeNode(std::move(item));
      });
    }

    model.launchOrder.push_back(app.pid);
    // The app enters the model as the last step. Until then makeWindow works on the local App by
    // reference, and model.apps does not know the process id.
    model.apps.emplace(app.pid, std::move(app));
  }

  // These entries get no Node and no place in the stacking order. Fields left out stay empty
  // instead of getting a default, except onScreen, so a description can contain incomplete
  // entries.
  void serverWindow(const Decoder& in) {
    WindowListEntry entry;
    entry.number = in.optional<std::uint32_t>("number");
    entry.ownerPid = in.optional<Pid>("ownerPid");
    entry.ownerName = in.optional<std::string>("ownerName");
    entry.layer = in.optional<std::int64_t>("layer");
    entry.alpha = in.optional<double>("alpha");
    entry.bounds = in.optional<vidoduro::Rect>("bounds");
    entry.name = in.optional<std::string>("name");
    entry.onScreen = in.optional<bool>("onScreen").value_or(true);
    model.extraWindows.push_back(std::move(entry));
  }

  // Looks for the title among the windows of the item's own app. The search does not stop at the
  // first match, so of two windows with the same title the later one in the list is taken. A
  // target of 0 can stand for "not found" because node ids start at 1.
  void resolveRaises(const Decoder& root) {
    for (const auto& [item, title] : raises) {
      const Pid pid = model.nodes.at(item).pid;
      const App& app = model.apps.at(pid);
      NodeId target = 0;
      for (NodeId w : app.windows) {
        if (model.nodes.at(w).title == title) target = w;
      }
      if (target == 0) root.dataCorrupted("a menu item raises the window \"" + title + "\", which its app does not have");
      model.nodes.at(item).raisesWindow = target;
    }
  }
};

}  // namespace

std::shared_ptr<DesktopModel> DesktopModel::fromJson(std::string_view text, std::shared_ptr<vidoduro::dispatch::Clock> clock) {
  auto model = std::make_shared<DesktopModel>(std::move(clock));
  const auto document = vidoduro::json::Document::parse(text);
  const Decoder root = document.root();
  // The loader uses functions that expect the mutex to be held. Calling one that locks it itself,
  // such as addWindow, would deadlock here because std::mutex is not recursive.
  std::lock_guard lock(model->mutex);
  Loader loader{*model, {}};
  if (auto displays = root.nestedIfPresent("displays")) {
    displays->forEachElement([&](const Decoder& element) {
      const Decoder d = element;
      DisplayInfo display;
      display.id = d.required<std::uint32_t>("id");
      display.bounds = d.required<vidoduro::Rect>("bounds");
      display.builtIn = d.optional<bool>("builtIn").value_or(false);
      model->displays.push_back(display);
    });
  }
  model->mainDisplayId = root.optional<std::uint32_t>("mainDisplay");
  // The first display listed becomes the main one when none is named. With no displays and no
  // name, the id stays empty.
  if (!model->mainDisplayId && !model->displays.empty()) model->mainDisplayId = model->displays.front().id;
  model->trusted = root.optional<bool>("trusted").value_or(true);
  model->systemWideTimeout = root.optional<double>("messagingTimeout").value_or(6.0);
  if (auto apps = root.nestedIfPresent("apps")) {
    apps->forEachElement([&](const Decoder& element) { loader.application(element); });
  }
  if (auto extra = root.nestedIfPresent("serverWindows")) {
    extra->forEachElement([&](const Decoder& element) { loader.serverWindow(element); });
  }
  loader.resolveRaises(root);
  model->frontmostPid = root.optional<Pid>("frontmost");
  // This has to follow the loading of the apps. Leaving the key out is valid and means that no app
  // is frontmost.
  if (model->frontmostPid && !model->apps.count(*model->frontmostPid)) {
    root.nested("frontmost").dataCorrupted("no application has the frontmost process id");
  }
  return model;
}

std::shared_ptr<DesktopModel> DesktopModel::fromFile(const std::string& path, std::shared_ptr<vidoduro::dispatch::Clock> clock) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw vidoduro::Error("The desktop description \"" + path + "\" could not be opened.");
  std::ostringstream text;
  // An empty file sets the fail state on the text stream and not on the file, so it passes the
  // check below and reaches the parser as empty text.
  text << file.rdbuf();
  if (file.bad()) throw vidoduro::Error("The desktop description \"" + path + "\" could not be read.");
  return fromJson(text.str(), std::move(clock));
}

}  // namespace platform::simulation
