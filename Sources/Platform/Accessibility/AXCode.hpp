#pragma once

#include <cstdint>

namespace platform::ax {

// The result of an Accessibility call: 0 for success, one of the negative codes below otherwise.
// The values are the platform's, so codes logged or compared by callers mean the same everywhere.
using Code = std::int32_t;

namespace code {
inline constexpr Code success = 0;
inline constexpr Code failure = -25200;
inline constexpr Code illegalArgument = -25201;
inline constexpr Code invalidElement = -25202;
inline constexpr Code invalidObserver = -25203;
// Messaging failed, also when the target did not answer within the messaging timeout.
inline constexpr Code cannotComplete = -25204;
inline constexpr Code attributeUnsupported = -25205;
inline constexpr Code actionUnsupported = -25206;
inline constexpr Code notificationUnsupported = -25207;
inline constexpr Code notImplemented = -25208;
inline constexpr Code notificationAlreadyRegistered = -25209;
inline constexpr Code notificationNotRegistered = -25210;
inline constexpr Code apiDisabled = -25211;
inline constexpr Code noValue = -25212;
}  // namespace code

}  // namespace platform::ax
