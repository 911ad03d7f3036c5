#pragma once

#include <exception>
#include <string>
#include <utility>

namespace vidoduro {

// The base of every error the core library throws. what() is the error's English text.
struct Error : std::exception {
  explicit Error(std::string message) : message(std::move(message)) {}
  const char* what() const noexcept override { return message.c_str(); }

  std::string message;
};

}  // namespace vidoduro
