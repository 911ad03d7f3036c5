/*
 * Loads the updater framework as a plugin at run time and wraps it in a function that starts an
 * installation. load() goes from bundle to object to version to method and gives up at the first
 * step that fails. The completion crosses the C interface as a heap copy behind a plain pointer.
 */
#include "Quaymate/Setup/HelperUpdates.hpp"

#include <memory>

#include "../../../Quayfresh/QuayfreshABI.h"
#include "Platform/PluginLoader/PluginBundle.hpp"
#include "Platform/PluginLoader/PrincipalClass.hpp"

namespace quaymate::HelperUpdates {

namespace {

using AbiVersionFunction = std::int64_t(void*);
using InstallFunction = void(void*, QuayfreshTextBlock);

// The block handed to the plugin owns a copy of the completion; the plugin calls `invoke` at
// most once and `release` exactly once.
void invokeCompletion(void* context, const char* text) {
  // Does not free the completion, which is left to releaseCompletion. Null text becomes an empty
  // string, since std::string cannot be built from a null pointer.
  auto* completion = static_cast<UpdateCompletion*>(context);
  if (*completion) (*completion)(std::string(text != nullptr ? text : ""));
}

void releaseCompletion(void* context) { delete static_cast<UpdateCompletion*>(context); }

}  // namespace

std::filesystem::path frameworkUrl(const platform::Bundle& helperBundle) {
  return helperBundle.url() / "Contents" / "Frameworks" / "Quayfresh.framework";
}

std::optional<InstallUpdates> load(const std::filesystem::path& frameworkUrl,
                                   const std::filesystem::path& helperBundle) {
  std::shared_ptr<platform::PluginBundle> code =
      platform::PluginBundle::load(frameworkUrl, helperBundle);
  if (!code) return std::nullopt;
  std::optional<platform::PrincipalClass> principal = code->principalClass();
  if (!principal) return std::nullopt;
  std::shared_ptr<platform::PluginObject> instance = principal->makeInstance();
  if (!instance) return std::nullopt;
  auto* version = instance->method<AbiVersionFunction>(HelperUpdaterAPI::abiVersion);
  // Checked before the install method is looked up, so a plugin with another version number is
  // never called through this signature.
  if (version == nullptr || version(instance->object()) != abiVersion) return std::nullopt;
  if (instance->method<InstallFunction>(HelperUpdaterAPI::installUpdatesWithCompletion) == nullptr)
    return std::nullopt;
  // Capturing `instance` keeps the plugin object alive as long as a copy of this function exists.
  return InstallUpdates([instance](UpdateCompletion completion) {
    auto* install =
        instance->method<InstallFunction>(HelperUpdaterAPI::installUpdatesWithCompletion);
    // Returning before the allocation leaves nothing to release; the completion is not called.
    if (install == nullptr) return false;
    QuayfreshTextBlock block{&invokeCompletion, new UpdateCompletion(std::move(completion)),
                             &releaseCompletion};
    install(instance->object(), block);
    return true;
  });
}

}  // namespace quaymate::HelperUpdates
