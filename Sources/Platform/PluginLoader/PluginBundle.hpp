#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Bundle/Bundle.hpp"

namespace platform {

class PrincipalClass;

// The code of a plugin bundle, loaded at run time. Loaded code is never unloaded: objects and
// blocks it handed out may be in use anywhere, and unloading is no saving worth that risk.
class PluginBundle : public std::enable_shared_from_this<PluginBundle> {
 public:
  // Loads the executable of the bundle at `bundleUrl`, only when the bundle and its executable
  // both lie inside `container` once every link is resolved (the loading program's own bundle:
  // code from anywhere else is never run). Nothing when the bundle is elsewhere or missing, has
  // no executable, or its code does not load; `failure` then says why.
  static std::shared_ptr<PluginBundle> load(const std::filesystem::path& bundleUrl,
                                            const std::filesystem::path& container,
                                            std::string* failure = nullptr);

  PluginBundle(const PluginBundle&) = delete;
  PluginBundle& operator=(const PluginBundle&) = delete;

  // The bundle with its links resolved.
  const Bundle& bundle() const { return bundle_; }
  // An exported symbol, or null.
  void* symbol(const std::string& name) const;
  // The class named by the information dictionary's "NSPrincipalClass", when the code has it.
  std::optional<PrincipalClass> principalClass() const;

 private:
  PluginBundle(Bundle bundle, void* handle) : bundle_(std::move(bundle)), handle_(handle) {}

  Bundle bundle_;
  void* handle_;
};

}  // namespace platform
