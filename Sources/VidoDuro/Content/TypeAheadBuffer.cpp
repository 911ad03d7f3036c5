/*
 * Collects typed text in a buffer that feed extends, keeps or restarts depending on the time since
 * the previous input.
 */
#include "VidoDuro/Content/TypeAheadBuffer.hpp"

#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro {

const std::string& TypeAheadBuffer::feed(std::string_view input, double now) {
  if (now - lastInput_ > timeout) text_.clear();
  lastInput_ = now;
  if (unicode::graphemeCount(text_) == 1 && unicode::graphemeCount(input) == 1 &&
      unicode::canonicallyEqual(unicode::lower(text_), unicode::lower(input))) {
    return text_;
  }
  // Growing a copy leaves the old text whole when the input does not fit; nothing is cut to size.
  std::string grown = text_;
  grown.append(input);
  if (unicode::graphemeCount(grown) <= maxLength) text_ = std::move(grown);
  return text_;
}

bool TypeAheadBuffer::isTyping(double now) const noexcept {
  return now - lastInput_ <= timeout && !text_.empty();
}

void TypeAheadBuffer::reset() noexcept {
  text_.clear();
  // The next gap is then infinite, beyond the timeout.
  lastInput_ = -std::numeric_limits<double>::infinity();
}

}  // namespace vidoduro
