#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The bytes of a regular file of at most `maxBytes`; nothing when it is missing, not a regular
// file, larger, or cannot be read whole. Bundle resources are small: anything larger is refused
// before it is read.
std::optional<std::string> readBoundedFile(const std::filesystem::path& file, std::uintmax_t maxBytes);

}  // namespace platform
