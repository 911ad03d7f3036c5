#pragma once

#include <optional>
#include <string_view>

#include "VidoDuro/Storage/SettingsLocation.hpp"
#include "VidoDuro/Storage/SettingsRead.hpp"
#include "VidoDuro/Storage/SettingsTargetBinding.hpp"
#include "VidoDuro/Support/Bytes.hpp"

namespace vidoduro::SettingsReader {

// Classifies the bytes of an effective file as a current-generation settings file: the result
// carries the bytes as `effectiveBytes` and `targetBinding` as given. Never fails.
SettingsRead evaluateTarget(const Bytes& bytes, const SettingsLocation& location,
                            std::string_view defaultTabName,
                            const std::optional<SettingsTargetBinding>& targetBinding);

// Reads the location's effective file (which exists) with the guarded read and classifies it;
// a failed read is `recoveryRequired` with the sentence that names the cause. Never fails.
SettingsRead readPresentTarget(const SettingsLocation& location, std::string_view defaultTabName);

}  // namespace vidoduro::SettingsReader
