#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/ProcessId.hpp"
#include "VidoDuro/Support/CaseNames.hpp"

namespace platform {

// How an application takes part in the desktop: an ordinary app with a Dock tile and menu bar,
// an accessory without them, or a background process that never has windows of its own.
enum class ActivationPolicy { regular, accessory, prohibited };

// One running (or once running) application. Its answers are live: they follow the process's
// state, and a terminated process stays terminated. Safe to use from any thread.
class RunningApplication {
 public:
  virtual ~RunningApplication() = default;
  virtual Pid pid() const = 0;
  virtual ActivationPolicy activationPolicy() const = 0;
  virtual bool isHidden() const = 0;
  virtual bool isTerminated() const = 0;
  virtual bool isActive() const = 0;
  virtual std::optional<std::string> bundleIdentifier() const = 0;
  virtual std::optional<std::string> bundlePath() const = 0;
  virtual std::optional<std::string> localizedName() const = 0;
  // Each answers whether the request was accepted; a terminated application refuses all.
  virtual bool activate() = 0;  // with no options: brings the app forward, not all its windows
  virtual bool hide() = 0;
  virtual bool unhide() = 0;
  virtual bool terminate() = 0;       // asks the app to quit; it may refuse
  virtual bool forceTerminate() = 0;  // ends it
};

// The running applications of the user's session.
class Workspace {
 public:
  virtual ~Workspace() = default;
  // The application of a process; nothing when no application has that process id.
  virtual std::shared_ptr<RunningApplication> application(Pid pid) = 0;
  // Running applications with the bundle identifier, in launch order.
  virtual std::vector<std::shared_ptr<RunningApplication>> applications(std::string_view bundleIdentifier) = 0;
  virtual std::vector<std::shared_ptr<RunningApplication>> runningApplications() = 0;
  // The application that receives key events; nothing when none does.
  virtual std::shared_ptr<RunningApplication> frontmostApplication() = 0;
};

}  // namespace platform

template <>
struct vidoduro::CaseNames<platform::ActivationPolicy> {
  static constexpr std::string_view typeName = "ActivationPolicy";
  static constexpr std::array<std::string_view, 3> names{"regular", "accessory", "prohibited"};
};
