#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Alert/Alert.hpp"
#include "Platform/Bundle/Bundle.hpp"
#include "Quaymate/Setup/HelperAgentService.hpp"
#include "Quaymate/Setup/SetupEnvironment.hpp"

namespace quaymate {

// Where setup mode finds the helper and the user's things.
struct SetupOptions {
  // The user's preferred languages, most preferred first ("de-AT", "en").
  std::vector<std::string> languages;
  // The helper's own bundle: its texts, its updater plugin, and what removal moves to the Trash.
  platform::Bundle bundle{std::filesystem::path()};
  // The user's Library folder, under which the helper's own data lies.
  std::filesystem::path library;

  // The running helper's bundle, the languages of the environment and "$HOME/Library".
  static SetupOptions standard();
};

// The user's preferred languages from the locale variables: $LANGUAGE (a colon-separated
// list) first, then the first of $LC_ALL, $LC_MESSAGES and $LANG; "de_AT.UTF-8" becomes
// "de-AT", "C" and "POSIX" are left out. `variable` reads one variable (null when unset).
std::vector<std::string> preferredLanguages(
    const std::function<const char*(const char*)>& variable);

// Whether `bundle` is the helper's own application bundle, the only thing removal may move
// to the Trash.
bool isHelperBundle(const platform::Bundle& bundle);

// Setup mode, when the helper was started without "--agent": restores the macOS Dock,
// registers the login item, shows the setup alert and carries out the chosen action. Returns
// the exit status once setup mode ends; after "Check for Updates…" that is when the updater
// answers, which may be on another thread, so the calling thread only waits meanwhile.
int runSetupMode(const SetupEnvironment& environment, HelperAgentService& service,
                 platform::AlertPresenter& alerts, const SetupOptions& options);

}  // namespace quaymate
