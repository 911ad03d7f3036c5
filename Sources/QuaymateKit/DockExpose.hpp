#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Accessibility/Names.hpp"
#include "Platform/Services.hpp"
#include "QuaymateKit/FilePaths.hpp"
#include "QuaymateKit/WindowReadBudget.hpp"

namespace quaymatekit {

namespace DockExpose {

inline constexpr double timeLimit = 0.5;
inline constexpr double perCall = 0.25;
inline constexpr std::size_t maxDockItems = 100;

// Asks the Dock to show all windows of the application at `bundlePath`, within half a second.
bool showAllWindows(const platform::Services& sys, std::string_view bundlePath);

// The search and the action over any element type: `read(element, attribute, timeout)` answers
// an optional BasicValue<E>, `perform(element, action, timeout)` a Boolean. `target` is the
// bundle path with links resolved.
template <class E, class Read, class Perform>
bool showExpose(const std::string& target, const E& dock, const WindowReadBudget& budget, Read&& read, Perform&& perform) {
  namespace nm = platform::ax::name;
  auto get = [&](const E& element, std::string_view attribute) -> std::optional<platform::ax::BasicValue<E>> {
    const auto timeout = budget.timeout();
    if (!timeout) return std::nullopt;
    return read(element, attribute, *timeout);
  };
  const auto top = get(dock, nm::children);
  const auto topList = top ? top->template as<std::vector<E>>() : std::nullopt;
  if (!topList || topList->empty()) return false;
  const auto items = get(topList->front(), nm::children);
  auto list = items ? items->template as<std::vector<E>>() : std::nullopt;
  if (!list) return false;
  if (list->size() > maxDockItems) list->resize(maxDockItems);
  const E* found = nullptr;
  for (const E& item : *list) {
    if (!(budget.deadline - budget.now() > 0)) return false;
    const auto subrole = get(item, nm::subrole);
    const auto subroleText = subrole ? subrole->template as<std::string>() : std::nullopt;
    if (!subroleText || *subroleText != nm::applicationDockItem) continue;
    const auto url = get(item, nm::url);
    const auto urlValue = url ? url->template as<platform::ax::Url>() : std::nullopt;
    const auto path = urlValue ? urlValue->filePath() : std::nullopt;
    if (!path) continue;
    if (paths::resolvingSymlinks(*path) == target) {
      found = &item;
      break;
    }
  }
  if (!found) return false;
  const auto timeout = budget.timeout();
  if (!timeout) return false;
  return perform(*found, nm::showExpose, *timeout);
}

}  // namespace DockExpose

}  // namespace quaymatekit
