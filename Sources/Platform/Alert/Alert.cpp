/*
 * Runs a modal alert and returns the zero-based position of the chosen button, either by asking on
 * a text stream or by replaying queued answers. On the terminal, texts are filtered before
 * printing, and each typed line is parsed until one names a button or the input ends.
 */
#include "Platform/Alert/Alert.hpp"

#include <istream>
#include <ostream>

namespace platform {

namespace {

// Terminal control characters in a text would let it rewrite the screen; they are shown as
// "?" while line feeds and tabs stay.
std::string printable(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (char c : text) {
    // Plain char may be signed, which would make UTF-8 bytes above 0x7F negative and turn them
    // into "?"; as unsigned values they pass.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F) {
      shown.push_back('?');
    } else {
      shown.push_back(c);
    }
  }
  return shown;
}

// A blank line picks the first button; nothing means the line was no valid answer.
std::optional<std::size_t> parseChoice(const std::string& line, std::size_t buttonCount) {
  std::size_t begin = line.find_first_not_of(" \t\r");
  if (begin == std::string::npos)
    return buttonCount > 0 ? std::optional<std::size_t>(0) : std::nullopt;
  const std::size_t end = line.find_last_not_of(" \t\r");
  const std::string word = line.substr(begin, end - begin + 1);
  // Four digits keep the number at 9999 or less, so it cannot overflow. "0002" gives position 1,
  // while "12345" is refused.
  if (word.empty() || word.size() > 4) return std::nullopt;
  std::size_t number = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<std::size_t>(c - '0');
  }
  if (number < 1 || number > buttonCount) return std::nullopt;
  return number - 1;
}

}  // namespace

std::optional<std::size_t> TerminalAlertPresenter::runModal(const Alert& alert) {
  out_ << '\n';
  if (alert.style != Alert::Style::informational) out_ << "(!) ";
  out_ << printable(alert.messageText) << '\n';
  if (!alert.informativeText.empty()) out_ << '\n' << printable(alert.informativeText) << '\n';
  out_ << '\n';
  for (std::size_t index = 0; index < alert.buttons.size(); ++index) {
    const Alert::Button& button = alert.buttons[index];
    out_ << "  " << index + 1 << ") " << printable(button.title);
    if (index == 0) out_ << "  [default]";
    if (button.destructive) out_ << "  [destructive]";
    out_ << '\n';
  }
  // Without buttons no answer could be accepted, so it returns before prompting or reading.
  if (alert.buttons.empty()) return std::nullopt;
  std::string line;
  while (true) {
    out_ << "Choose 1-" << alert.buttons.size() << " (Return for 1): " << std::flush;
    if (!std::getline(in_, line)) {
      out_ << '\n';
      return std::nullopt;
    }
    if (std::optional<std::size_t> choice = parseChoice(line, alert.buttons.size())) return choice;
  }
}

std::optional<std::size_t> ScriptedAlertPresenter::runModal(const Alert& alert) {
  // Kept before the script is consulted, so alerts shown after it ran out are listed too.
  shown_.push_back(alert);
  if (answers_.empty()) return std::nullopt;
  std::optional<std::size_t> choice = answers_.front();
  answers_.pop_front();
  return choice;
}

}  // namespace platform
