#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Bundle/Bundle.hpp"

namespace quaymate {

// Called once with the updater's outcome text, on whatever thread the updater answers.
using UpdateCompletion = std::function<void(std::string text)>;
// Starts an update check that ends by calling the completion. Answers false when it could not
// be started, in which case the completion is never called.
using InstallUpdates = std::function<bool(UpdateCompletion completion)>;

// The messages the helper sends to the updater's principal object, by selector; it sends no
// others.
namespace HelperUpdaterAPI {
// No arguments; answers the interface version as an integer.
inline constexpr std::string_view abiVersion = "abiVersion";
// Takes a block that receives one text, the update's outcome.
inline constexpr std::string_view installUpdatesWithCompletion = "installUpdatesWithCompletion:";
}  // namespace HelperUpdaterAPI

// Loading the updater plugin from the helper's own bundle, in setup mode only.
namespace HelperUpdates {

// The interface version the helper speaks.
inline constexpr std::int64_t abiVersion = 1;

// "<bundle>/Contents/Frameworks/Quayfresh.framework".
std::filesystem::path frameworkUrl(const platform::Bundle& helperBundle);

// The install-updates action of the plugin at `frameworkUrl`, which must lie inside
// `helperBundle` (links resolved). Nothing when it is elsewhere or missing, its code does not
// load, it has no principal class of the base object protocol, the class makes no object, or
// the object does not answer "abiVersion" with 1 or lacks "installUpdatesWithCompletion:".
// The action holds the object and its code for as long as it lives.
std::optional<InstallUpdates> load(const std::filesystem::path& frameworkUrl,
                                   const std::filesystem::path& helperBundle);

}  // namespace HelperUpdates
}  // namespace quaymate
