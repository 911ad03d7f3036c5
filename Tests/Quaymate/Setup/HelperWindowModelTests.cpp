/*
 * Pins the logic behind the helper's window without opening one. A raw platform status becomes a
 * HelperAgentState, the state and the offer of updates become a status line and an ordered list of
 * actions, and each action takes its button title from the texts. Every step is checked through a
 * table of inputs and expected results.
 */
#include <gtest/gtest.h>

#include "Quaymate/Setup/HelperWindowModel.hpp"

namespace {
using quaymate::HelperAgentState;
using quaymate::HelperText;
using quaymate::HelperWindowModel;
using Action = HelperWindowModel::Action;

TEST(HelperAgentStates, MapsPlatformStatusValues) {
  // The values 0 to 3 have a state each. Any other number, here 7 and -1, must fall back to
  // notRegistered instead of failing.
  const std::pair<int, HelperAgentState> cases[] = {
      {0, HelperAgentState::notRegistered},    {1, HelperAgentState::enabled},
      {2, HelperAgentState::requiresApproval}, {3, HelperAgentState::notFound},
      {7, HelperAgentState::notRegistered},    {-1, HelperAgentState::notRegistered},
  };
  for (const auto& [raw, state] : cases) {
    SCOPED_TRACE(raw);
    EXPECT_EQ(quaymate::helperAgentState(raw), state);
  }
}

TEST(HelperWindowModels, StatusAndButtonsFollowTheState) {
  struct Case {
    HelperAgentState state;
    bool updates;
    std::string status;
    // The order counts, since vectors compare element by element.
    std::vector<Action> actions;
  };
  const HelperText& en = HelperText::english();
  // Done and remove are in every row. An offer of updates puts checkForUpdates in front, and
  // requiresApproval puts loginItems at the end, so both together give four buttons. notRegistered
  // and notFound share the failure status.
  const Case cases[] = {
      {HelperAgentState::enabled,
       false,
       "Ready. You can close this window.",
       {Action::done, Action::remove}},
      {HelperAgentState::enabled,
       true,
       en.statusReady,
       {Action::checkForUpdates, Action::done, Action::remove}},
      {HelperAgentState::requiresApproval,
       true,
       en.statusApproval,
       {Action::checkForUpdates, Action::done, Action::remove, Action::loginItems}},
      {HelperAgentState::requiresApproval,
       false,
       en.statusApproval,
       {Action::done, Action::remove, Action::loginItems}},
      {HelperAgentState::notRegistered, false, en.statusFailed, {Action::done, Action::remove}},
      {HelperAgentState::notFound,
       true,
       en.statusFailed,
       {Action::checkForUpdates, Action::done, Action::remove}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(vidoduro::caseName(c.state)) + (c.updates ? " with updates" : ""));
    // The expected model is built directly from a status and a list of actions, so one comparison
    // covers both.
    EXPECT_EQ(HelperWindowModel(c.state, en, c.updates), HelperWindowModel(c.status, c.actions));
  }
}

TEST(HelperWindowModels, ButtonTitlesAreTheTextsOfTheSameName) {
  // The titles are written out instead of being read from HelperText, so that two swapped titles
  // would show.
  const std::pair<Action, std::string> english[] = {
      {Action::done, "Done"},
      {Action::remove, "Remove Helper\u2026"},
      {Action::checkForUpdates, "Check for Updates\u2026"},
      {Action::loginItems, "Open Login Items"}};
  const std::pair<Action, std::string> german[] = {
      {Action::done, "Fertig"},
      {Action::remove, "Helper entfernen \u2026"},
      {Action::checkForUpdates, "Nach Updates suchen \u2026"},
      {Action::loginItems, "Anmeldeobjekte \u00f6ffnen"}};
  for (const auto& [action, title] : english)
    EXPECT_EQ(HelperWindowModel::title(action, HelperText::english()), title);
  for (const auto& [action, title] : german)
    EXPECT_EQ(HelperWindowModel::title(action, HelperText::german()), title);
}

}  // namespace
