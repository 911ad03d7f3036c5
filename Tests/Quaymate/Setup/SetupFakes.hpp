#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "Quaymate/Setup/HelperAgentService.hpp"
#include "Quaymate/Setup/SetupEnvironment.hpp"

namespace setuptest {

// One journal of everything the setup flow asked of its fakes, in order.
using Journal = std::vector<std::string>;

// A login item whose state the test sets; register and unregister move it as the platform
// would, or fail when told to.
class FakeAgentService final : public quaymate::HelperAgentService {
 public:
  explicit FakeAgentService(Journal& journal, int rawState = 1)
      : raw(rawState), journal_(journal) {}

  int raw;
  bool registerFails = false;
  bool unregisterFails = false;
  // What a successful registration leads to.
  int stateAfterRegister = 1;

  quaymate::HelperAgentState state() const override { return quaymate::helperAgentState(raw); }
  void registerAgent() override {
    journal_.push_back("register");
    if (registerFails) throw platform::LaunchAgentError("register failed");
    raw = stateAfterRegister;
  }
  void unregisterAgent() override {
    journal_.push_back("unregister");
    if (unregisterFails) throw platform::LaunchAgentError("unregister failed");
    raw = 0;
  }
  void openLoginItemsSettings() override { journal_.push_back("openLoginItems"); }

 private:
  Journal& journal_;
};

// The Dock, the defaults and the Trash. The Dock is hidden by the helper until restored, or
// for good when `dockStuck`.
struct FakeSystem {
  Journal& journal;
  bool dockHidden = false;
  bool dockStuck = false;
  bool trashFails = false;
  std::vector<std::filesystem::path> trashed;
  std::vector<std::string> removedDomains;

  quaymate::SetupEnvironment environment() {
    quaymate::SetupEnvironment env;
    env.switchPointerGuardOff = [this] { journal.push_back("guardOff"); };
    env.restoreSystemDockIfHiddenByHelper = [this] {
      journal.push_back("restore");
      if (!dockStuck) dockHidden = false;
    };
    env.systemDockHiddenByHelper = [this] {
      journal.push_back("readDock");
      return dockHidden;
    };
    env.removeDefaultsDomain = [this](std::string_view domain) {
      journal.push_back("removeDefaults " + std::string(domain));
      removedDomains.emplace_back(domain);
    };
    env.moveToTrash = [this](const std::filesystem::path& item) {
      journal.push_back("trash " + item.filename().string());
      if (trashFails) throw std::runtime_error("trash failed");
      trashed.push_back(item);
    };
    return env;
  }
};

}  // namespace setuptest
