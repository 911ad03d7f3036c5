/*
 * Gathers the languages, bundle and Library folder that setup mode works with, then runs the setup
 * window and blocks until its end is reported. runSetupMode loads the updater action, wraps the
 * Trash function so that it refuses to work outside the helper's own bundle, and passes both to
 * HelperSetupWindow::run with a terminate callback. That callback may run on another thread, so a
 * mutex, a flag and a condition variable carry the end back to the waiting caller.
 */
#include "Quaymate/Setup/SetupMode.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "Quaymate/Setup/HelperSetupWindow.hpp"
#include "Quaymate/Setup/HelperText.hpp"
#include "Quaymate/Setup/HelperUpdates.hpp"
#include "VidoDuro/Protocol/HelperProtocol.hpp"

namespace quaymate {
namespace fs = std::filesystem;

namespace {

// "de_AT.UTF-8@euro" -> "de-AT"; nothing for "C", "POSIX" and empty texts.
std::optional<std::string> languageTag(std::string_view locale) {
  // The cut comes before the comparison below, so "C.UTF-8" shrinks to "C" and is dropped too.
  const std::size_t end = locale.find_first_of(".@");
  if (end != std::string_view::npos) locale = locale.substr(0, end);
  if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
  std::string tag(locale);
  for (char& c : tag) {
    if (c == '_') c = '-';
  }
  return tag;
}

}  // namespace

std::vector<std::string> preferredLanguages(
    const std::function<const char*(const char*)>& variable) {
  std::vector<std::string> languages;
  auto add = [&languages](std::string_view locale) {
    std::optional<std::string> tag = languageTag(locale);
    // A repeated tag keeps its first, most preferred place.
    if (tag && std::find(languages.begin(), languages.end(), *tag) == languages.end())
      languages.push_back(*tag);
  };
  if (const char* list = variable("LANGUAGE"); list != nullptr) {
    std::string_view rest(list);
    // "de_AT::en" adds "de-AT", skips the empty middle entry and ends with "en". Without a colon
    // left, substr(0, npos) takes the whole rest.
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      add(rest.substr(0, colon));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // An empty variable counts as unset and the search goes on. The first non-empty one ends it,
    // even when it is "C" and adds no language.
    if (const char* locale = variable(name); locale != nullptr && locale[0] != '\0') {
      add(locale);
      break;
    }
  }
  return languages;
}

SetupOptions SetupOptions::standard() {
  SetupOptions options;
  options.languages = preferredLanguages([](const char* name) { return std::getenv(name); });
  options.bundle = platform::Bundle::main();
  // With HOME unset or relative, library stays an empty path.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    options.library = fs::path(home) / "Library";
  }
  return options;
}

bool isHelperBundle(const platform::Bundle& bundle) {
  return bundle.url().extension() == ".app" &&
         bundle.identifier() == vidoduro::HelperProtocol::helperBundleIdentifier;
}

int runSetupMode(const SetupEnvironment& environment, HelperAgentService& service,
                 platform::AlertPresenter& alerts, const SetupOptions& options) {
  const HelperText text = HelperText::preferred(options.languages, options.bundle);
  const std::optional<InstallUpdates> updates =
      HelperUpdates::load(HelperUpdates::frameworkUrl(options.bundle), options.bundle.url());

  // A program run from anywhere but its own application bundle has no bundle of its own to
  // remove: its folder may be a build tree or a shared folder of programs.
  SetupEnvironment system = environment;
  const bool ownBundle = isHelperBundle(options.bundle);
  // Only the copy of the environment is changed. The refusals throw because moveToTrash reports
  // failure by exception, so a caller cannot mistake them for a finished move.
  system.moveToTrash = [ownBundle, trash = environment.moveToTrash](const fs::path& item) {
    if (!ownBundle) throw std::runtime_error("the helper does not run from its own bundle");
    if (!trash) throw std::runtime_error("no Trash");
    trash(item);
  };

  // The updater may answer on a thread of its own, even after a late second answer; the
  // shared state outlives this call for it.
  struct Ending {
    std::mutex mutex;
    std::condition_variable ended;
    bool terminated = false;
  };
  auto ending = std::make_shared<Ending>();
  auto terminate = [ending] {
    std::lock_guard lock(ending->mutex);
    ending->terminated = true;
    ending->ended.notify_all();
  };
  const SetupServices services{service, system, alerts, options.bundle.url(), options.library};
  HelperSetupWindow::run(services, text, updates, terminate);
  std::unique_lock lock(ending->mutex);
  // The predicate lets this return at once when terminate already ran inside run, and sends
  // spurious wake-ups back to waiting.
  ending->ended.wait(lock, [&] { return ending->terminated; });
  return 0;
}

}  // namespace quaymate
