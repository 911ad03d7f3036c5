#pragma once

#include <string_view>

namespace vidoduro {

// Two constants the app may consult about its sandbox probe. Nothing in the core library reads
// them.
namespace SandboxProbe {
inline constexpr bool offersUnverified = false;
inline constexpr std::string_view marker = "";
}  // namespace SandboxProbe

}  // namespace vidoduro
