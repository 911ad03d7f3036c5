#pragma once

#include <cstddef>
#include <deque>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One modal alert: a message, an informative text and buttons in order; the first button is
// the default one.
struct Alert {
  enum class Style { informational, warning, critical };
  struct Button {
    std::string title;
    // Marks a button whose action destroys something (removal); shown as such.
    bool destructive = false;
    bool operator==(const Button&) const = default;
  };

  Style style = Style::informational;
  std::string messageText;
  std::string informativeText;
  std::vector<Button> buttons;
  bool operator==(const Alert&) const = default;
};

// Shows alerts modally. `runModal` returns the position of the chosen button (first = 0), or
// nothing when the alert ended without a button (closed, input ended).
class AlertPresenter {
 public:
  virtual ~AlertPresenter() = default;
  virtual std::optional<std::size_t> runModal(const Alert& alert) = 0;
};

// An alert on a terminal: the texts, then one numbered line per button ("  1) Done"), the
// destructive ones marked, and a prompt; the user types a button's number, or just Return for
// the default button. Other answers ask again; the end of the input is no button.
class TerminalAlertPresenter final : public AlertPresenter {
 public:
  // Both streams must outlive the presenter.
  TerminalAlertPresenter(std::istream& in, std::ostream& out) : in_(in), out_(out) {}
  std::optional<std::size_t> runModal(const Alert& alert) override;

 private:
  std::istream& in_;
  std::ostream& out_;
};

// Answers alerts from a script, in order, and keeps every alert it was shown. With the script
// used up it answers no button.
class ScriptedAlertPresenter final : public AlertPresenter {
 public:
  ScriptedAlertPresenter() = default;
  explicit ScriptedAlertPresenter(std::deque<std::optional<std::size_t>> answers)
      : answers_(std::move(answers)) {}
  void answer(std::optional<std::size_t> choice) { answers_.push_back(choice); }
  std::optional<std::size_t> runModal(const Alert& alert) override;
  const std::vector<Alert>& shown() const { return shown_; }

 private:
  std::deque<std::optional<std::size_t>> answers_;
  std::vector<Alert> shown_;
};

}  // namespace platform
