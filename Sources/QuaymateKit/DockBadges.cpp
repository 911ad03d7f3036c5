/*
 * Walks the Dock's accessibility tree from the application to its first child and on to that
 * list's items, and collects the labels of application items by path. An item that lacks a needed
 * attribute is skipped, while a failure above the items ends the whole read.
 */
#include "QuaymateKit/DockBadges.hpp"

#include "Platform/Accessibility/Names.hpp"
#include "QuaymateKit/AXAttribute.hpp"
#include "QuaymateKit/FilePaths.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace quaymatekit {

namespace ax = platform::ax;
namespace nm = platform::ax::name;

std::shared_ptr<platform::RunningApplication> dockProcess(const platform::Services& sys) {
  const auto docks = sys.workspace->applications(dockBundleIdentifier);
  return docks.empty() ? nullptr : docks.front();
}

std::optional<std::map<std::string, std::string>> DockBadges::read(const platform::Services& sys) {
  const auto dock = dockProcess(sys);
  if (!dock) return std::nullopt;
  auto& api = *sys.accessibility;
  const ax::Element app = api.application(dock->pid());
  const auto top = axAttribute<ax::ElementList>(api, app, nm::children);
  if (!top || top->empty()) return std::nullopt;
  const auto items = axAttribute<ax::ElementList>(api, top->front(), nm::children);
  if (!items) return std::nullopt;
  // Paths that are canonically equivalent are one key, as the platform's texts compare: a later
  // item's label replaces the earlier one and the first spelling of the path stays.
  vidoduro::unicode::CanonicalMap<std::string> badges;
  for (const auto& item : *items) {
    // An unreadable subrole is an empty optional, which equals no name, so such an item is skipped
    // as well.
    if (axAttribute<std::string>(api, item, nm::subrole) != nm::applicationDockItem) continue;
    const auto label = axAttribute<std::string>(api, item, nm::statusLabel);
    if (!label || label->empty()) continue;
    const auto url = axAttribute<ax::Url>(api, item, nm::url);
    const auto path = url ? url->filePath() : std::nullopt;
    if (!path) continue;
    // Both spellings are stored, so a bundle reached through a link is found by the link's path
    // and by its target. Without links both lines usually write the same key.
    badges[paths::standardized(*path)] = *label;
    badges[paths::resolvingSymlinks(*path)] = *label;
  }
  // The plain map compares bytes, so from here on a lookup needs the stored spelling of a path.
  return std::map<std::string, std::string>(badges.begin(), badges.end());
}

}  // namespace quaymatekit
