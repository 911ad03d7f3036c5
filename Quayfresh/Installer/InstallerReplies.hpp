#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Quayfresh/UpdateFramework/UpdateFramework.hpp"

namespace quayfresh {

// Holds the completion of the one install request that waits for the end of an update cycle.
// Touched only on the main thread.
class InstallerReplies {
 public:
  std::function<void(std::string_view)> completion;

  // Errors looked at along the underlying-error chain: the error itself and seven nested ones.
  static constexpr int maxChainLength = 8;

  static constexpr std::string_view completed = R"({"outcome":"completed"})";
  static constexpr std::string_view noUpdate = R"({"outcome":"completed","reason":"noUpdate"})";
  static constexpr std::string_view cancelled = R"({"outcome":"cancelled"})";
  static constexpr std::string_view permission = R"({"outcome":"invalid","reason":"permission"})";
  static constexpr std::string_view installer = R"({"outcome":"invalid","reason":"installer"})";
  static constexpr std::string_view offlineDNS = R"({"outcome":"offline","reason":"dns"})";
  static constexpr std::string_view offlineTimeout = R"({"outcome":"offline","reason":"timeout"})";
  static constexpr std::string_view offlineUnreachable = R"({"outcome":"offline","reason":"unreachable"})";
  static constexpr std::string_view busy = R"({"outcome":"invalid","reason":"busy"})";

  // The text that ends an install request, for the update cycle's error (or none).
  static std::string_view reply(const std::optional<FrameworkError>& error);
};

}  // namespace quayfresh
