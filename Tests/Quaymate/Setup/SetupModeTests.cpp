/*
 * Runs setup mode from its first alert to its exit code, and checks how the preferred languages
 * are read from the locale variables. BundleFixture builds a helper bundle in a temporary folder
 * and holds the fakes. A test queues the button answers, calls runSetupMode, and then looks at the
 * alerts shown and at what was trashed or registered. The update test needs a second thread,
 * because the run does not return before the plugin has answered. The last test replaces the fake
 * login item and Trash with the real classes, still inside the temporary folder.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <thread>

#include "Platform/Bundle/BundleTestFolder.hpp"
#include "Quaymate/Setup/HelperText.hpp"
#include "Quaymate/Setup/SetupFakes.hpp"
#include "Quaymate/Setup/SetupMode.hpp"

namespace {
namespace fs = std::filesystem;
using setuptest::Journal;

TEST(PreferredLanguages, ComeFromTheLocaleVariables) {
  struct Case {
    std::map<std::string, std::string> variables;
    std::vector<std::string> expected;
  };
  // The LANGUAGE list comes first, followed by one locale variable: LC_ALL or LC_MESSAGES goes
  // before LANG, and an empty variable counts as unset. The character set and modifier are cut off
  // and the underscore becomes a hyphen, so "en_DE.UTF-8@euro" gives "en-DE". "C" and "POSIX" name
  // no language. LC_MESSAGES set to "C" still hides LANG, which is why the fourth row expects
  // nothing.
  const Case cases[] = {
      {{{"LANG", "de_AT.UTF-8"}}, {"de-AT"}},
      {{{"LANGUAGE", "de_AT:de:en"}, {"LANG", "en_US.UTF-8"}}, {"de-AT", "de", "en", "en-US"}},
      {{{"LC_ALL", "en_DE.UTF-8@euro"}, {"LANG", "de_DE.UTF-8"}}, {"en-DE"}},
      {{{"LC_MESSAGES", "C"}, {"LANG", "de_DE"}}, {}},
      {{{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", "POSIX"}}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.empty() ? "none" : c.expected.front());
    // Behaves like getenv: null for a variable that is not set, otherwise a pointer that stays
    // valid as long as the case does.
    auto lookup = [&c](const char* name) -> const char* {
      auto found = c.variables.find(name);
      return found == c.variables.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(quaymate::preferredLanguages(lookup), c.expected);
  }
}

// A helper bundle as installed: information dictionary, German texts and, when asked, the
// stand-in updater.
struct BundleFixture {
  bundletest::TempFolder folder;
  fs::path app = folder / "Quaymate.app";
  // Must be declared before service and system, which both keep a reference to it.
  Journal journal;
  setuptest::FakeAgentService service{journal};
  setuptest::FakeSystem system{journal};
  platform::ScriptedAlertPresenter alerts;

  // Removal depends on this identifier: with a different one the bundle must not be moved to the
  // Trash.
  explicit BundleFixture(std::string_view identifier = "com.Orvell.Pelmora.Helper") {
    bundletest::writeFile(
        app / "Contents" / "Info.plist",
        bundletest::plist(bundletest::stringEntry("CFBundleIdentifier", identifier)));
    fs::create_directories(app / "Contents" / "Resources");
    // The path is joined from adjacent string literals, so VD_RESOURCES_DIR has to be a literal
    // itself.
    fs::copy(VD_RESOURCES_DIR "/de.lproj", app / "Contents" / "Resources" / "de.lproj",
             fs::copy_options::recursive);
    fs::copy(VD_RESOURCES_DIR "/en.lproj", app / "Contents" / "Resources" / "en.lproj",
             fs::copy_options::recursive);
  }
  quaymate::SetupOptions options() const {
    quaymate::SetupOptions options;
    options.languages = {"de-AT", "en"};
    options.bundle = platform::Bundle(app);
    // Keeps the removal of the helper's data inside the temporary folder, away from the user's own
    // Library.
    options.library = folder / "Library";
    return options;
  }
};

TEST(SetupMode, ShowsTheBundlesTextsAndEnds) {
  BundleFixture f;
  // Answers are button indexes and have to be queued before the run. Without an updater, 0 is
  // "Fertig"; with one, the update check moves to the front and takes that index.
  f.alerts.answer(0);
  // The functions in the environment capture f.system by pointer, so the fixture must outlive
  // every run that uses them.
  const quaymate::SetupEnvironment environment = f.system.environment();
  EXPECT_EQ(quaymate::runSetupMode(environment, f.service, f.alerts, f.options()), 0);
  ASSERT_EQ(f.alerts.shown().size(), 1u);
  EXPECT_EQ(f.alerts.shown()[0].buttons.front().title, "Fertig");  // no updater in this bundle
  EXPECT_EQ(f.alerts.shown()[0].buttons.size(), 2u);
}

// The texts come from the bundle's language folders: each case is chosen so that the built-in
// fallback (German only when the first language is German) would show the other language.
TEST(SetupMode, ButtonsAndStatusComeFromTheBundlesStringsFiles) {
  struct Case {
    const char* name;
    std::vector<std::string> languages;
    bool germanFolder;
    int state;
    bool updater;
    std::vector<std::string> buttons;
    std::string status;
  };
  // The state numbers are raw platform values: 1 is ready, 2 needs approval and adds the login
  // items button, while 0 and 3 both show the failure text.
  const Case cases[] = {
      {"German folder for a later preference",
       {"fr", "de"},
       true,
       2,
       true,
       {"Nach Updates suchen \u2026", "Fertig", "Helper entfernen \u2026",
        "Anmeldeobjekte \u00f6ffnen"},
       "macOS braucht noch deine Zustimmung: Erlaube \u201ePelmora Helper\u201c in den "
       "Anmeldeobjekten."},
      {"German (Austria)",
       {"de-AT", "en"},
       true,
       3,
       false,
       {"Fertig", "Helper entfernen \u2026"},
       "Der Helper lie\u00df sich nicht einrichten. Lege ihn in den Ordner \u201eProgramme\u201c "
       "und \u00f6ffne ihn erneut."},
      {"English (Germany) before German",
       {"en-DE", "de"},
       true,
       1,
       true,
       {"Check for Updates\u2026", "Done", "Remove Helper\u2026"},
       "Ready. You can close this window."},
      {"English folder alone for German",
       {"de-AT"},
       false,
       2,
       false,
       {"Done", "Remove Helper\u2026", "Open Login Items"},
       "macOS still needs your approval: allow \u201cPelmora Helper\u201d in Login Items."},
      {"English failure",
       {"en"},
       true,
       0,
       false,
       {"Done", "Remove Helper\u2026"},
       "The helper couldn\u2019t be set up. Move it to the Applications folder and open it "
       "again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BundleFixture f;
    // With only en.lproj left, "de-AT" has to end up with English texts, whereas the built-in
    // fallback would have chosen German.
    if (!c.germanFolder) fs::remove_all(f.app / "Contents" / "Resources" / "de.lproj");
    if (c.updater)
      bundletest::makeFramework(f.app / "Contents" / "Frameworks", VD_TEST_UPDATER_GOOD);
    f.service.raw = c.state;
    // Registering sets the fake to this value, which is 1 by default. Without this line, a
    // registration during the run would turn a case such as state 0 into "ready".
    f.service.stateAfterRegister = c.state;
    quaymate::SetupOptions options = f.options();
    options.languages = c.languages;
    // No button is chosen at all, and the run must still end with 0.
    f.alerts.answer(std::nullopt);
    const quaymate::SetupEnvironment environment = f.system.environment();
    EXPECT_EQ(quaymate::runSetupMode(environment, f.service, f.alerts, options), 0);
    ASSERT_EQ(f.alerts.shown().size(), 1u);
    const platform::Alert& alert = f.alerts.shown()[0];
    std::vector<std::string> titles;
    for (const platform::Alert::Button& button : alert.buttons) titles.push_back(button.title);
    EXPECT_EQ(titles, c.buttons);
    EXPECT_EQ(alert.messageText, "Pelmora Helper");
    // The status is the last paragraph, after a blank line, so only the end of the text is
    // compared.
    EXPECT_TRUE(alert.informativeText.ends_with("\n\n" + c.status)) << alert.informativeText;
  }
}

TEST(SetupMode, RemovalMovesTheHelperBundleToTheTrash) {
  BundleFixture f;
  // The first 1 picks "Helper entfernen …" in the window, the second picks "Entfernen" in the
  // confirmation.
  f.alerts.answer(1);
  f.alerts.answer(1);
  const quaymate::SetupEnvironment environment = f.system.environment();
  EXPECT_EQ(quaymate::runSetupMode(environment, f.service, f.alerts, f.options()), 0);
  EXPECT_EQ(f.system.trashed, std::vector<fs::path>{f.app});
  // The window and the confirmation. A third alert would be the failure message, as in the next
  // test.
  EXPECT_EQ(f.alerts.shown().size(), 2u);
}

TEST(SetupMode, NeverTrashesAFolderThatIsNotTheHelperBundle) {
  // The answers are the same as in the removal above, so the identifier alone makes the
  // difference.
  BundleFixture f("com.example.Other");
  f.alerts.answer(1);
  f.alerts.answer(1);
  const quaymate::SetupEnvironment environment = f.system.environment();
  EXPECT_EQ(quaymate::runSetupMode(environment, f.service, f.alerts, f.options()), 0);
  EXPECT_TRUE(f.system.trashed.empty());
  // The refusal is reported in a third alert, while the exit code stays 0.
  ASSERT_EQ(f.alerts.shown().size(), 3u);
  EXPECT_EQ(f.alerts.shown()[2].messageText, quaymate::HelperText::german().removeFailed);
}

TEST(SetupMode, UpdateCheckKeepsSetupModeRunningUntilTheUpdaterAnswers) {
  BundleFixture f;
  bundletest::makeFramework(f.app / "Contents" / "Frameworks", VD_TEST_UPDATER_GOOD);
  f.alerts.answer(0);  // "Nach Updates suchen …"
  const quaymate::SetupEnvironment environment = f.system.environment();
  // The run blocks until the updater answers, so it gets its own thread while this one plays the
  // updater. The alerts are read only after get() has returned.
  std::future<int> ended = std::async(std::launch::async, [&] {
    return quaymate::runSetupMode(environment, f.service, f.alerts, f.options());
  });
  const fs::path library = f.app / "Contents" / "Frameworks" / "Quayfresh.framework" / "Quayfresh";
  int (*pending)() = nullptr;
  int (*finish)(const char*) = nullptr;
  // Wait for the request to reach the plugin; no timing is asserted.
  for (int attempt = 0; attempt < 2000; ++attempt) {
    // The handle is null until setup mode has loaded the plugin, and after that pending() is 0
    // until the request arrives. With 2000 attempts and 5 ms between them, the wait lasts about
    // ten seconds before it gives up.
    if (void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
      pending = reinterpret_cast<int (*)()>(::dlsym(handle, "test_updater_pending"));
      finish = reinterpret_cast<int (*)(const char*)>(::dlsym(handle, "test_updater_finish"));
      if (pending != nullptr && pending() == 1) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The loop also ends when its attempts run out. A null pointer then means that the plugin was
  // not seen loaded, and a 0 on the next line that no request reached it.
  ASSERT_NE(pending, nullptr);
  ASSERT_EQ(pending(), 1);
  // A wait of zero only asks for the state: timeout means that the run has not returned while the
  // request is open.
  EXPECT_EQ(ended.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  // The answer carries no outcome, yet it must be enough to end the run with 0.
  ASSERT_EQ(finish("{}"), 1);
  EXPECT_EQ(ended.get(), 0);
  EXPECT_EQ(f.alerts.shown()[0].buttons.size(), 3u);
}

}  // namespace

#include "Platform/LaunchAgent/SystemdUserAgents.hpp"
#include "Quaymate/Setup/HelperSetupWindow.hpp"
#include "Quaymate/Setup/UserTrash.hpp"

namespace {

// Setup mode over the real login items and Trash, all in temporary folders: registered on the
// first run, removed on the second.
TEST(SetupMode, RegistersThenRemovesTheHelperForReal) {
  BundleFixture f;
  fs::create_directories(f.app / "Contents" / "Library" / "LaunchAgents");
  fs::copy_file(
      VD_RESOURCES_DIR "/LaunchAgents/com.Orvell.Pelmora.Helper.plist",
      f.app / "Contents" / "Library" / "LaunchAgents" / "com.Orvell.Pelmora.Helper.plist");
  // Creates every data item beforehand, so that the check at the end can't pass just because there
  // was nothing to delete.
  for (const std::string& item :
       quaymate::HelperSetupWindow::ownDataItems("com.Orvell.Pelmora.Helper")) {
    bundletest::writeFile(f.folder / "Library" / item, "x");
  }
  std::vector<std::vector<std::string>> systemctl;
  platform::SystemdUserAgents agents({f.app, f.folder / "config",
                                      [&systemctl](const std::vector<std::string>& arguments) {
                                        // Commands are recorded here instead of being run, so the
                                        // test does not touch the user's systemd.
                                        systemctl.push_back(arguments);
                                        return true;
                                      },
                                      nullptr});
  quaymate::LaunchAgentService service(agents);
  quaymate::SetupEnvironment environment = f.system.environment();
  const fs::path trash = f.folder / "Trash";
  // Only the Trash function is replaced. The rest of the environment stays fake, which is why
  // removedDomains can still be checked below.
  environment.moveToTrash = [&trash](const fs::path& item) {
    quaymate::UserTrash::move(item, trash, 0);
  };

  f.alerts.answer(0);  // "Fertig"
  EXPECT_EQ(quaymate::runSetupMode(environment, service, f.alerts, f.options()), 0);
  // The registration outlasts the run, and the second run starts from it.
  EXPECT_EQ(service.state(), quaymate::HelperAgentState::enabled);
  EXPECT_TRUE(
      f.alerts.shown()[0].informativeText.ends_with(quaymate::HelperText::german().statusReady));

  f.alerts.answer(1);  // "Helper entfernen …"
  f.alerts.answer(1);  // "Entfernen"
  EXPECT_EQ(quaymate::runSetupMode(environment, service, f.alerts, f.options()), 0);
  // The presenter counts across both runs: one alert from the first, then the window and the
  // confirmation from the second.
  EXPECT_EQ(f.alerts.shown().size(), 3u);  // no failure alert
  EXPECT_FALSE(
      fs::exists(f.folder / "config" / "systemd" / "user" / "com.Orvell.Pelmora.Helper.service"));
  // The list also spans both runs, so index 2 is the third command overall. An additional command
  // before the stop would shift it.
  EXPECT_EQ(systemctl[2], (std::vector<std::string>{"stop", "com.Orvell.Pelmora.Helper.service"}));
  EXPECT_FALSE(fs::exists(f.app));
  // The Trash has the freedesktop.org layout: the item itself under files, and a record with its
  // name plus ".trashinfo" under info. Looking for Info.plist shows that the contents of the
  // bundle moved along.
  EXPECT_TRUE(fs::exists(trash / "files" / "Quaymate.app" / "Contents" / "Info.plist"));
  EXPECT_TRUE(fs::exists(trash / "info" / "Quaymate.app.trashinfo"));
  EXPECT_EQ(f.system.removedDomains, std::vector<std::string>{"com.Orvell.Pelmora.Helper"});
  for (const std::string& item :
       quaymate::HelperSetupWindow::ownDataItems("com.Orvell.Pelmora.Helper")) {
    EXPECT_FALSE(fs::exists(f.folder / "Library" / item)) << item;
  }
}

}  // namespace
