#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace quaymate {

// What setup mode needs of the rest of the helper and of the system, as plain functions so
// that the program wires in its bridge, its defaults domains and its Trash, and tests fakes.
struct SetupEnvironment {
  // Switches the pointer guard off. May be empty.
  std::function<void()> switchPointerGuardOff;
  // Shows the macOS Dock again if this helper hid it, from the values saved in the helper's
  // defaults. Waits for the bridge's queues.
  std::function<void()> restoreSystemDockIfHiddenByHelper;
  // Whether the macOS Dock is (still) hidden by this helper. While it is, the helper's
  // defaults hold the only copy of the user's own Dock values.
  std::function<bool()> systemDockHiddenByHelper;
  // Removes the persistent defaults domain of that name. May throw; a failure is not fatal.
  std::function<void(std::string_view domain)> removeDefaultsDomain;
  // Moves an item to the user's Trash. Throws when it cannot.
  std::function<void(const std::filesystem::path& item)> moveToTrash;

  // Pointer guard off, then the macOS Dock restored if this helper hid it.
  void restoreSystemDock() const {
    if (switchPointerGuardOff) switchPointerGuardOff();
    if (restoreSystemDockIfHiddenByHelper) restoreSystemDockIfHiddenByHelper();
  }
};

}  // namespace quaymate
