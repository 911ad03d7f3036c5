#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "VidoDuro/Support/Bytes.hpp"

namespace quayfresh {

// The signed text format: a first line holding the strict Base64 of a 64-byte Ed25519
// signature, one line feed, then the signed body (every remaining byte).
namespace SignedText {

struct Parts {
  vidoduro::Bytes signature;  // exactly 64 bytes
  vidoduro::Bytes body;       // possibly empty
  bool operator==(const Parts&) const = default;
};

// Nothing when there is no line feed, or when the first line is not the strict Base64 of
// exactly 64 bytes (a carriage return or a space on that line fails).
std::optional<Parts> split(std::span<const std::uint8_t> file);

// Whether `signature` is a valid Ed25519 signature of exactly `body` under the 32-byte raw
// `publicKey`. A key of any other length answers false.
bool isValid(std::span<const std::uint8_t> signature, std::span<const std::uint8_t> body,
             std::span<const std::uint8_t> publicKey);

}  // namespace SignedText
}  // namespace quayfresh
