#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "VidoDuro/Support/Bytes.hpp"

namespace vidoduro::base64 {

// Standard Base64 (the "+/" alphabet) with "=" padding, no line breaks: the form binary data takes
// in every document and message of the library.
std::string encode(std::span<const std::uint8_t> bytes);

// The bytes a strict standard Base64 text holds, or nothing when the text is not exactly such a
// text: its length must be a multiple of 4, it may hold only alphabet characters, "=" may appear
// only as one or two final padding characters, no white space or line breaks are skipped, and the
// bits a padded final group leaves over must be zero (so every byte string has exactly one text).
// The empty text holds no bytes.
std::optional<Bytes> decode(std::string_view text);

}  // namespace vidoduro::base64
