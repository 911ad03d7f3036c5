/*
 * Runs the helper's setup window over fakes and checks what it shows, what it does and that it
 * terminates once. A test sets the agent's raw status and queues button answers before the run,
 * then compares the shared journal, the alerts and the termination count. The flow first restores
 * the Dock, registers the agent unless it is already enabled, and shows the setup alert. The
 * chosen button then finishes, opens the login items, starts an update or leads through a
 * confirmation to the removal. Removal stops at the first step that fails and reports it in a
 * third alert.
 */
#include <gtest/gtest.h>

#include "Platform/Bundle/BundleTestFolder.hpp"
#include "Quaymate/Setup/HelperSetupWindow.hpp"
#include "Quaymate/Setup/SetupFakes.hpp"

namespace {
namespace fs = std::filesystem;
using quaymate::HelperText;
using setuptest::Journal;

// Keeps the button order, which matters because scripted answers are indexes into the same list.
std::vector<std::string> titles(const platform::Alert& alert) {
  std::vector<std::string> result;
  for (const platform::Alert::Button& button : alert.buttons) result.push_back(button.title);
  return result;
}

// The setup flow over fakes, with a Library folder holding the helper's own data.
struct SetupFixture {
  Journal journal;
  setuptest::FakeAgentService service{journal};
  setuptest::FakeSystem system{journal};
  quaymate::SetupEnvironment environment = system.environment();
  platform::ScriptedAlertPresenter alerts;
  bundletest::TempFolder folder;
  fs::path bundle = folder / "Quaymate.app";
  fs::path library = folder / "Library";
  int terminations = 0;
  std::function<void()> terminate = [this] { ++terminations; };
  // The completion handed to the stand-in update action, when it was called.
  std::optional<quaymate::UpdateCompletion> pendingUpdate;

  SetupFixture() {
    for (const std::string& item :
         quaymate::HelperSetupWindow::ownDataItems("com.Orvell.Pelmora.Helper")) {
      // Each item becomes a folder with one file in it, even those whose names look like files, so
      // removing them has to work recursively.
      bundletest::writeFile(library / item / "data", "x");
    }
    fs::create_directories(bundle);
  }
  quaymate::SetupServices services() { return {service, environment, alerts, bundle, library}; }
  std::optional<quaymate::InstallUpdates> updates() {
    return quaymate::InstallUpdates([this](quaymate::UpdateCompletion completion) {
      journal.push_back("installUpdates");
      pendingUpdate = std::move(completion);
      return true;
    });
  }
  // Without updates the flow gets no action at all, and the alert then has no update button. That
  // shifts the indexes: "Done" is 0 without updates and 1 with them.
  void run(bool withUpdates = false, const HelperText& text = HelperText::english()) {
    quaymate::HelperSetupWindow::run(services(), text, withUpdates ? updates() : std::nullopt,
                                     terminate);
  }
  // True as soon as one item exists. A false result therefore proves that all are gone, while a
  // true one does not prove that all are still there.
  bool ownDataLeft() const {
    for (const std::string& item :
         quaymate::HelperSetupWindow::ownDataItems("com.Orvell.Pelmora.Helper")) {
      if (fs::exists(library / item)) return true;
    }
    return false;
  }
};

TEST(SetupAlert, EnabledWithoutUpdaterOffersDoneAndRemove) {
  SetupFixture f;
  // Index 0 is "Done" here, as no updater is passed.
  f.alerts.answer(0);
  f.run();
  ASSERT_EQ(f.alerts.shown().size(), 1u);
  const platform::Alert& alert = f.alerts.shown()[0];
  EXPECT_EQ(alert.messageText, "Pelmora Helper");
  EXPECT_EQ(alert.informativeText,
            HelperText::english().purpose + "\n\nReady. You can close this window.");
  EXPECT_EQ(titles(alert), (std::vector<std::string>{"Done", "Remove Helper\u2026"}));
  EXPECT_EQ(f.journal, (Journal{"guardOff", "restore"}));  // enabled: no registration
  EXPECT_EQ(f.terminations, 1);
}

TEST(SetupAlert, ButtonsFollowTheStateInBothLanguages) {
  // Raw status 2 asks for approval and adds the login items button at the end, 1 is ready, and 3
  // shows the failure text. An updater puts its button in front.
  struct Case {
    int raw;
    bool updates;
    const HelperText* text;
    std::vector<std::string> buttons;
    std::string status;
  };
  const Case cases[] = {
      {2,
       true,
       &HelperText::english(),
       {"Check for Updates\u2026", "Done", "Remove Helper\u2026", "Open Login Items"},
       HelperText::english().statusApproval},
      {2,
       false,
       &HelperText::german(),
       {"Fertig", "Helper entfernen \u2026", "Anmeldeobjekte \u00f6ffnen"},
       "macOS braucht noch deine Zustimmung: Erlaube \u201ePelmora Helper\u201c in den "
       "Anmeldeobjekten."},
      {1,
       true,
       &HelperText::german(),
       {"Nach Updates suchen \u2026", "Fertig", "Helper entfernen \u2026"},
       "Bereit. Du kannst dieses Fenster schlie\u00dfen."},
      {3,
       false,
       &HelperText::english(),
       {"Done", "Remove Helper\u2026"},
       HelperText::english().statusFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    SetupFixture f;
    f.service.raw = c.raw;
    f.service.stateAfterRegister = c.raw;  // registration does not change it
    // No button is chosen, so the run ends after the alert and only its content is under test.
    f.alerts.answer(std::nullopt);
    f.run(c.updates, *c.text);
    ASSERT_EQ(f.alerts.shown().size(), 1u);
    EXPECT_EQ(titles(f.alerts.shown()[0]), c.buttons);
    EXPECT_TRUE(f.alerts.shown()[0].informativeText.ends_with("\n\n" + c.status));
    EXPECT_EQ(f.terminations, 1);
  }
}

TEST(SetupAlert, UnknownStatusRegistersAndShowsFailureWhenItStays) {
  SetupFixture f;
  // 7 matches none of the statuses used above. The flow tries to register, reads the status again,
  // and shows the failure text because it is still 7.
  f.service.raw = 7;
  f.service.stateAfterRegister = 7;
  f.alerts.answer(0);
  f.run();
  EXPECT_EQ(f.journal, (Journal{"guardOff", "restore", "register"}));
  EXPECT_TRUE(f.alerts.shown()[0].informativeText.ends_with(HelperText::english().statusFailed));

  SetupFixture failing;
  failing.service.raw = 0;
  // A registration that fails must not break off the run: the alert still appears, with the
  // failure text, and the process still terminates.
  failing.service.registerFails = true;
  failing.alerts.answer(0);
  failing.run();
  EXPECT_TRUE(
      failing.alerts.shown()[0].informativeText.ends_with(HelperText::english().statusFailed));
  EXPECT_EQ(failing.terminations, 1);

  SetupFixture registering;
  // The same starting status as before, but registration succeeds and the fake moves to its
  // default state, so the alert says ready.
  registering.service.raw = 0;
  registering.alerts.answer(0);
  registering.run();
  EXPECT_TRUE(
      registering.alerts.shown()[0].informativeText.ends_with(HelperText::english().statusReady));
}

TEST(SetupAlert, AnswersOutsideTheButtonsDoNothing) {
  // With an updater and an enabled agent the alert has three buttons, 0 to 2, so 5 lies past the
  // end. An empty answer stands for no button at all.
  for (std::optional<std::size_t> answer :
       {std::optional<std::size_t>(), std::optional<std::size_t>(5)}) {
    SetupFixture f;
    f.alerts.answer(answer);
    f.run(true);
    EXPECT_EQ(f.alerts.shown().size(), 1u);
    EXPECT_EQ(f.journal, (Journal{"guardOff", "restore"}));
    EXPECT_EQ(f.terminations, 1);
  }
}

TEST(SetupAlert, LoginItemsButtonOpensTheSettings) {
  SetupFixture f;
  f.service.raw = 2;
  f.service.stateAfterRegister = 2;
  // Without an updater the buttons are "Done", "Remove Helper…" and "Open Login Items", so the
  // last one is index 2.
  f.alerts.answer(2);
  f.run();
  EXPECT_EQ(f.journal.back(), "openLoginItems");
  EXPECT_EQ(f.terminations, 1);
}

TEST(SetupAlert, UpdateButtonKeepsRunningUntilTheCompletion) {
  SetupFixture f;
  f.alerts.answer(0);
  f.run(true);
  EXPECT_EQ(f.journal.back(), "installUpdates");
  // Terminating when run returns would cut the update off, so the count must still be 0 here. The
  // completion is called after run has returned and must not rely on its local variables.
  EXPECT_EQ(f.terminations, 0);
  ASSERT_TRUE(f.pendingUpdate.has_value());
  (*f.pendingUpdate)("{\"outcome\":\"upToDate\"}");
  EXPECT_EQ(f.terminations, 1);
}

TEST(SetupAlert, AnUpdateAnsweredAtOnceEndsSetupModeOnce) {
  // A busy updater calls the completion before its install call returns.
  SetupFixture f;
  f.alerts.answer(0);
  quaymate::HelperSetupWindow::run(
      f.services(), HelperText::english(),
      quaymate::InstallUpdates([](const quaymate::UpdateCompletion& completion) {
        completion("{\"outcome\":\"invalid\",\"reason\":\"busy\"}");
        return true;
      }),
      f.terminate);
  // The completion has already ended setup mode when the action returns true. Ending again on
  // return would give 2.
  EXPECT_EQ(f.terminations, 1);
}

// The action returns false and never calls the completion, so the flow has to terminate by itself
// or the process would wait forever.
TEST(SetupAlert, AnUpdateThatCannotStartEndsAtOnce) {
  SetupFixture f;
  f.alerts.answer(0);
  quaymate::HelperSetupWindow::run(
      f.services(), HelperText::english(),
      quaymate::InstallUpdates([](const quaymate::UpdateCompletion&) { return false; }),
      f.terminate);
  EXPECT_EQ(f.terminations, 1);
}

TEST(SetupRemoval, ConfirmedRemovalRunsInOrder) {
  SetupFixture f;
  f.service.raw = 2;
  f.service.stateAfterRegister = 2;
  f.system.dockHidden = true;  // hidden by a running agent; restored once it stops
  f.alerts.answer(1);          // "Remove Helper…"
  f.alerts.answer(1);          // "Remove"
  f.run();
  // The first three steps belong to the start, where status 2 leads to a registration. The agent
  // is then unregistered before the second restore, so it can't hide the Dock again. The Dock is
  // read before the defaults go, and the bundle goes last.
  const Journal expected{
      "guardOff",          "restore", "register", "unregister",
      "guardOff",          "restore", "readDock", "removeDefaults com.Orvell.Pelmora.Helper",
      "trash Quaymate.app"};
  EXPECT_EQ(f.journal, expected);
  EXPECT_FALSE(f.ownDataLeft());
  EXPECT_EQ(f.system.trashed, std::vector<fs::path>{f.bundle});
  EXPECT_EQ(f.terminations, 1);
  ASSERT_EQ(f.alerts.shown().size(), 2u);
  const platform::Alert& confirm = f.alerts.shown()[1];
  EXPECT_EQ(confirm.style, platform::Alert::Style::warning);
  EXPECT_EQ(confirm.messageText, "Remove Pelmora Helper?");
  EXPECT_EQ(confirm.informativeText, HelperText::english().confirmText);
  // "Cancel" is index 0 and "Remove" index 1, which is why the second answer above confirms. The
  // flag is set on the removing button alone.
  EXPECT_EQ(confirm.buttons,
            (std::vector<platform::Alert::Button>{{"Cancel", false}, {"Remove", true}}));
}

TEST(SetupRemoval, ConfirmationAndFailureSpeakBothLanguages) {
  // The texts are written out here instead of being taken from HelperText, so an accidental change
  // to the wording makes the test fail.
  struct Case {
    const HelperText* text;
    std::string title, info, cancel, remove, failed;
  };
  const Case cases[] = {
      {&HelperText::english(), "Remove Pelmora Helper?",
       "Pelmora keeps working, but without the functions that need the helper. The macOS Dock "
       "is shown again.",
       "Cancel", "Remove",
       "The helper couldn\u2019t be removed completely. Move \u201cPelmora Helper\u201d to the "
       "Trash in the Finder."},
      {&HelperText::german(), "Pelmora Helper entfernen?",
       "Pelmora l\u00e4uft weiter, aber ohne die Funktionen, die den Helper brauchen. Das "
       "macOS-Dock wird wieder eingeblendet.",
       "Abbrechen", "Entfernen",
       "Der Helper lie\u00df sich nicht vollst\u00e4ndig entfernen. Lege \u201ePelmora "
       "Helper\u201c im Finder in den Papierkorb."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    SetupFixture f;
    // A failing move to the Trash lets the removal run to its last step, which brings up the
    // failure alert as the third one.
    f.system.trashFails = true;
    f.alerts.answer(1);
    f.alerts.answer(1);
    f.run(false, *c.text);
    ASSERT_EQ(f.alerts.shown().size(), 3u);
    const platform::Alert& confirm = f.alerts.shown()[1];
    EXPECT_EQ(confirm.messageText, c.title);
    EXPECT_EQ(confirm.informativeText, c.info);
    EXPECT_EQ(confirm.buttons,
              (std::vector<platform::Alert::Button>{{c.cancel, false}, {c.remove, true}}));
    EXPECT_EQ(f.alerts.shown()[2].messageText, c.failed);
  }
}

TEST(SetupRemoval, CancelRemovesNothing) {
  // Index 0 is "Cancel", and an empty answer closes the question without a choice. Both must count
  // as a refusal.
  for (std::optional<std::size_t> answer :
       {std::optional<std::size_t>(0), std::optional<std::size_t>()}) {
    SetupFixture f;
    f.alerts.answer(1);
    f.alerts.answer(answer);
    f.run();
    // The agent stays registered too: there is no "unregister" after the two steps of the start.
    EXPECT_EQ(f.journal, (Journal{"guardOff", "restore"}));
    EXPECT_TRUE(f.ownDataLeft());
    EXPECT_TRUE(f.system.trashed.empty());
    EXPECT_EQ(f.terminations, 1);
  }
}

TEST(SetupRemoval, FailuresReportAndKeepWhatTheyMust) {
  struct Case {
    const char* name;
    bool unregisterFails, dockStuck, trashFails;
    // Expected to be false for the failing Trash alone, because the data is forgotten before the
    // bundle is moved. The two earlier failures stop the removal before that.
    bool dataLeft;
    Journal steps;  // after the start's own restore
  };
  const Case cases[] = {
      // The Dock is shown again even though the helper stays.
      {"unregister fails", true, false, false, true, {"unregister", "guardOff", "restore"}},
      // The defaults hold the user's own Dock values while the Dock is hidden: they stay.
      {"dock still hidden",
       false,
       true,
       false,
       true,
       {"unregister", "guardOff", "restore", "readDock"}},
      {"trash fails",
       false,
       false,
       true,
       false,
       {"unregister", "guardOff", "restore", "readDock", "removeDefaults com.Orvell.Pelmora.Helper",
        "trash Quaymate.app"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetupFixture f;
    f.service.unregisterFails = c.unregisterFails;
    f.system.dockHidden = true;
    f.system.dockStuck = c.dockStuck;
    f.system.trashFails = c.trashFails;
    f.alerts.answer(1);
    f.alerts.answer(1);
    f.run(false, HelperText::german());
    ASSERT_EQ(f.alerts.shown().size(), 3u);
    EXPECT_EQ(f.alerts.shown()[2].messageText, HelperText::german().removeFailed);
    EXPECT_EQ(titles(f.alerts.shown()[2]), std::vector<std::string>{"OK"});
    EXPECT_EQ(f.ownDataLeft(), c.dataLeft);
    // The defaults and the files go together: a domain has been removed exactly when no own data
    // is left.
    EXPECT_EQ(f.system.removedDomains.empty(), c.dataLeft);
    // Empty in the failing Trash case as well, since the journal records the attempt and this list
    // the successful moves.
    EXPECT_TRUE(f.system.trashed.empty());
    EXPECT_EQ(f.terminations, 1);
    // The agent is enabled by default, so the start adds no "register" before the steps of the
    // case.
    Journal expected{"guardOff", "restore"};
    expected.insert(expected.end(), c.steps.begin(), c.steps.end());
    EXPECT_EQ(f.journal, expected);
  }
}

TEST(SetupRemoval, WithoutADockReadingNothingIsForgotten) {
  SetupFixture f;
  // With no way to tell whether the Dock is still hidden, the flow must treat it as if it were,
  // and keep the defaults and the bundle.
  f.environment.systemDockHiddenByHelper = nullptr;
  f.alerts.answer(1);
  f.alerts.answer(1);
  f.run();
  EXPECT_TRUE(f.ownDataLeft());
  EXPECT_TRUE(f.system.trashed.empty());
  EXPECT_EQ(f.alerts.shown().back().messageText, HelperText::english().removeFailed);
}

// The comparison covers the order as well as the names. HTTPStorages appears twice, once for the
// folder and once for the cookie file beside it.
TEST(SetupRemoval, OwnDataItemsLieUnderTheLibraryFolder) {
  const std::array<std::string, 4> expected{
      "Caches/com.Orvell.Pelmora.Helper", "HTTPStorages/com.Orvell.Pelmora.Helper",
      "HTTPStorages/com.Orvell.Pelmora.Helper.binarycookies",
      "Saved Application State/com.Orvell.Pelmora.Helper.savedState"};
  EXPECT_EQ(quaymate::HelperSetupWindow::ownDataItems("com.Orvell.Pelmora.Helper"), expected);
}

TEST(SetupRemoval, ForgettingIgnoresMissingItemsAndFollowsNoLinks) {
  bundletest::TempFolder folder;
  bundletest::writeFile(folder / "keep" / "precious", "x");
  const fs::path library = folder / "Library";
  fs::create_directories(library / "Caches");
  // The cache item is a link to a folder outside the library. Deleting through it would destroy
  // "precious", so the link itself has to go and its target must stay.
  fs::create_directory_symlink(folder / "keep", library / "Caches" / "com.Orvell.Pelmora.Helper");
  bundletest::writeFile(library / "HTTPStorages" / "com.Orvell.Pelmora.Helper.binarycookies", "c");
  std::vector<std::string> domains;
  quaymate::HelperSetupWindow::forgetOwnData(
      "com.Orvell.Pelmora.Helper",
      [&](std::string_view domain) {
        domains.emplace_back(domain);
        // The exception must not leave forgetOwnData or stop it: the files below still have to be
        // deleted after the defaults could not be removed.
        throw std::runtime_error("cannot remove");
      },
      library);
  EXPECT_EQ(domains, std::vector<std::string>{"com.Orvell.Pelmora.Helper"});
  // Looks at the link itself. A plain exists follows links and would also report false for a link
  // left behind whose target is gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(library / "Caches" / "com.Orvell.Pelmora.Helper")));
  EXPECT_FALSE(fs::exists(library / "HTTPStorages" / "com.Orvell.Pelmora.Helper.binarycookies"));
  EXPECT_TRUE(fs::exists(folder / "keep" / "precious"));
  // The item is removed but not its parent, which other programs share.
  EXPECT_TRUE(fs::exists(library / "Caches"));
}

}  // namespace
