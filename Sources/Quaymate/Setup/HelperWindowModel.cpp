/*
 * Turns the state of the login item into what the setup alert shows: one status text and an
 * ordered list of buttons, whose titles are looked up separately by action.
 */
#include "Quaymate/Setup/HelperWindowModel.hpp"

namespace quaymate {

HelperAgentState helperAgentState(int rawValue) {
  switch (rawValue) {
    case 1:
      return HelperAgentState::enabled;
    case 2:
      return HelperAgentState::requiresApproval;
    case 3:
      return HelperAgentState::notFound;
    default:
      // Zero and every number outside 1 to 3 land here, so an unknown value is never taken for
      // enabled.
      return HelperAgentState::notRegistered;
  }
}

HelperWindowModel::HelperWindowModel(HelperAgentState state, const HelperText& text,
                                     bool offersUpdates) {
  switch (state) {
    case HelperAgentState::enabled:
      status = text.statusReady;
      break;
    case HelperAgentState::requiresApproval:
      status = text.statusApproval;
      break;
    case HelperAgentState::notRegistered:
    case HelperAgentState::notFound:
      status = text.statusFailed;
      break;
  }
  // The first entry is the default button, so offering updates moves the default from done to
  // checkForUpdates. With approval pending as well, the order is checkForUpdates, done, remove,
  // loginItems.
  if (offersUpdates) actions.push_back(Action::checkForUpdates);
  actions.push_back(Action::done);
  actions.push_back(Action::remove);
  if (state == HelperAgentState::requiresApproval) actions.push_back(Action::loginItems);
}

const std::string& HelperWindowModel::title(Action action, const HelperText& text) {
  switch (action) {
    case Action::done:
      return text.done;
    case Action::remove:
      return text.remove;
    case Action::checkForUpdates:
      return text.checkForUpdates;
    case Action::loginItems:
      return text.loginItems;
  }
  return text.done;
}

}  // namespace quaymate
