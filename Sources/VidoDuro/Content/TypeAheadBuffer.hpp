#pragma once

#include <limits>
#include <string>
#include <string_view>

namespace vidoduro {

// The text typed to jump to a tile by its title. It starts over after a pause of more than
// `timeout` seconds. Characters are counted as a reader perceives them (grapheme clusters).
class TypeAheadBuffer {
 public:
  static constexpr double timeout = 1.0;        // seconds
  static constexpr std::size_t maxLength = 64;  // characters

  TypeAheadBuffer() = default;

  const std::string& text() const noexcept { return text_; }

  // Adds typed text at `now` (seconds) and answers the buffer's text. After more than `timeout`
  // since the last input the buffer is emptied first. A one-character buffer fed the same single
  // character again (compared lower-cased, canonically equivalent forms alike) stays as it is, so
  // repeating a letter keeps cycling through the tiles that begin with it. Input that would make
  // the buffer longer than `maxLength` characters is dropped, yet still counts as input time.
  const std::string& feed(std::string_view input, double now);

  // Whether type-ahead is in progress: the buffer holds text and the last input was at most
  // `timeout` seconds before `now`.
  bool isTyping(double now) const noexcept;

  void reset() noexcept;

  bool operator==(const TypeAheadBuffer&) const = default;

 private:
  std::string text_;
  double lastInput_ = -std::numeric_limits<double>::infinity();
};

}  // namespace vidoduro
