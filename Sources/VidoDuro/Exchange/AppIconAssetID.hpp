#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace vidoduro {

// The identifier of a custom app icon kept in the settings document: the SHA-256 digest of its
// PNG bytes as 64 lower-case hexadecimal characters. A tile's `iconAssetID` names one.
namespace AppIconAssetID {

inline constexpr std::size_t length = 64;
// The most UTF-8 bytes a stored asset key or reference may have before it is refused outright.
inline constexpr std::size_t maxTextLength = 200;

// Exactly 64 bytes, each "0"-"9" or "a"-"f". Upper-case hexadecimal is not canonical.
bool isCanonical(std::string_view text) noexcept;

// The canonical identifier of the given PNG bytes.
std::string contentID(std::span<const std::uint8_t> bytes);

}  // namespace AppIconAssetID

}  // namespace vidoduro
