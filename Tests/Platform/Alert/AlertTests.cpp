/*
 * Runs the terminal and scripted alert presenters without a person at the keyboard. The terminal
 * tests feed typed lines through a string stream, then check the index that runModal returns or
 * the text it wrote. An answer is a zero-based button index, while the user reads and types
 * numbers that start at one; an empty optional means that no button was chosen.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "Platform/Alert/Alert.hpp"

namespace {

platform::Alert confirmAlert() {
  platform::Alert alert;
  alert.style = platform::Alert::Style::warning;
  alert.messageText = "Remove Pelmora Helper?";
  alert.informativeText = "The macOS Dock is shown again.";
  // The flag marks a destructive button. Order matters: Cancel is index 0 and the default, Remove
  // is index 1, and the expected answers below count on that.
  alert.buttons = {{"Cancel", false}, {"Remove", true}};
  return alert;
}

TEST(TerminalAlert, ShowsNumberedButtonsWithTheDestructiveOneMarked) {
  std::istringstream in("2\n");
  std::ostringstream out;
  platform::TerminalAlertPresenter presenter(in, out);
  EXPECT_EQ(presenter.runModal(confirmAlert()), std::optional<std::size_t>(1));
  const std::string shown = out.str();
  EXPECT_NE(shown.find("Remove Pelmora Helper?"), std::string::npos);
  EXPECT_NE(shown.find("The macOS Dock is shown again."), std::string::npos);
  EXPECT_NE(shown.find("  1) Cancel  [default]\n"), std::string::npos);
  EXPECT_NE(shown.find("  2) Remove  [destructive]\n"), std::string::npos);
}

TEST(TerminalAlert, ReadsAnswers) {
  // With two buttons the accepted numbers are 1 and 2, so in the fourth case 3, 0 and x are passed
  // over and the 2 on the fourth line gives index 1.
  const std::pair<const char*, std::optional<std::size_t>> cases[] = {
      {"1\n", 0},
      {" 2 \n", 1},
      {"\n", 0},              // Return picks the default button
      {"3\n0\nx\n2\n", 1},    // out of range and words ask again
      {"", std::nullopt},     // the input ended
      {"9\n", std::nullopt},  // asked again, then the input ended
  };
  for (const auto& [input, expected] : cases) {
    SCOPED_TRACE(input);
    std::istringstream in(input);
    std::ostringstream out;
    platform::TerminalAlertPresenter presenter(in, out);
    EXPECT_EQ(presenter.runModal(confirmAlert()), expected);
  }
}

TEST(TerminalAlert, ShowsControlCharactersHarmlessly) {
  platform::Alert alert;
  alert.messageText = "Title\x1b[2J";
  alert.buttons = {{"OK\r", false}};
  std::istringstream in("1\n");
  std::ostringstream out;
  platform::TerminalAlertPresenter presenter(in, out);
  presenter.runModal(alert);
  // A raw escape byte followed by [2J would make a terminal clear its screen. The byte is replaced
  // by a question mark and the rest stays readable.
  EXPECT_EQ(out.str().find('\x1b'), std::string::npos);
  EXPECT_NE(out.str().find("Title?[2J"), std::string::npos);
}

TEST(ScriptedAlert, AnswersInOrderAndKeepsWhatItShowed) {
  platform::ScriptedAlertPresenter presenter({1, std::nullopt});
  EXPECT_EQ(presenter.runModal(confirmAlert()), std::optional<std::size_t>(1));
  EXPECT_EQ(presenter.runModal(confirmAlert()), std::nullopt);
  // The script held two answers, so this third call finds none left and reports no choice. The
  // alert is still recorded, which makes the count below three.
  EXPECT_EQ(presenter.runModal(confirmAlert()), std::nullopt);
  ASSERT_EQ(presenter.shown().size(), 3u);
  EXPECT_EQ(presenter.shown()[0], confirmAlert());
}

}  // namespace
