/*
 * Decides whether an action kind can run: ejecting volumes depends on the sandbox, the editing
 * commands on the environment's keyboard capability, and the rest on nothing.
 */
#include "VidoDuro/Content/DockActionKind.hpp"

#include "VidoDuro/Runtime/RuntimeEnvironment.hpp"

namespace vidoduro {

Availability availability(DockActionKind kind, const RuntimeEnvironment& in) {
  if (kind == DockActionKind::ejectVolumes) {
    return in.isSandboxed() ? Availability::unavailable(Unavailability::notVerifiedInSandbox)
                            : Availability::available();
  }
  if (requiresKeyboardCommands(kind)) return in.usable(Capability::keyboardCommands);
  return Availability::available();
}

}  // namespace vidoduro
