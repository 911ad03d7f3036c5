#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "Quaymate/Setup/HelperAgentService.hpp"
#include "Quaymate/Setup/HelperText.hpp"
#include "VidoDuro/Support/CaseNames.hpp"

namespace quaymate {

// What the setup alert shows for one state of the login item.
struct HelperWindowModel {
  enum class Action { done, remove, checkForUpdates, loginItems };

  std::string status;
  std::vector<Action> actions;  // in button order; the first is the default button
  bool operator==(const HelperWindowModel&) const = default;

  HelperWindowModel(HelperAgentState state, const HelperText& text, bool offersUpdates);
  HelperWindowModel(std::string status, std::vector<Action> actions)
      : status(std::move(status)), actions(std::move(actions)) {}

  // The button title of an action: the text field of the same name.
  static const std::string& title(Action action, const HelperText& text);
};

}  // namespace quaymate

template <>
struct vidoduro::CaseNames<quaymate::HelperWindowModel::Action> {
  static constexpr std::string_view typeName = "HelperWindowModel.Action";
  static constexpr std::array<std::string_view, 4> names{"done", "remove", "checkForUpdates",
                                                         "loginItems"};
};
