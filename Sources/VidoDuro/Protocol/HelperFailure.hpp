#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// Why a request was not carried out; a request never fails in another way. Exchanged by its
// raw text (the case name); letter case counts.
enum class HelperFailure {
  invalidRequest,     // too large, undecodable, or breaking a validation rule
  permissionMissing,  // a needed permission is not granted, or a player refused automation
  targetRefused,      // the target app, window or menu entry is not acceptable
  systemRefused,      // a system call failed or gave no answer, or the facility is missing
  unsupported,        // not offered, the old media command, or a client refused at the handshake
  noReply,            // never sent by the helper; the client's own word for a missing answer
};

template <>
struct CaseNames<HelperFailure> {
  static constexpr std::string_view typeName = "HelperFailure";
  static constexpr std::array<std::string_view, 6> names{"invalidRequest", "permissionMissing", "targetRefused",
                                                         "systemRefused",  "unsupported",       "noReply"};
};

}  // namespace vidoduro
