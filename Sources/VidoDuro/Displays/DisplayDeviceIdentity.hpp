#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {

// The hardware identity behind a display key: what lets a display be recognised again when its
// key changes. Numeric identifiers of 0 mean unknown.
struct DisplayDeviceIdentity {
  std::uint32_t vendor = 0;
  std::uint32_t model = 0;
  std::uint32_t serial = 0;
  std::string name;
  std::int64_t pixelWidth = 0;
  std::int64_t pixelHeight = 0;

  DisplayDeviceIdentity() = default;
  // Stores the numbers as given and the name cleaned and clipped to 200 UTF-8 bytes.
  DisplayDeviceIdentity(std::uint32_t vendor, std::uint32_t model, std::uint32_t serial,
                        std::string_view name, std::int64_t pixelWidth, std::int64_t pixelHeight);

  bool operator==(const DisplayDeviceIdentity&) const = default;

  // Whether `other` is the same device. Vendor and model must agree. Two known serial numbers
  // decide alone; otherwise this identity's name must be non-empty and its pixel size positive,
  // and both must equal the other's (names compared as canonically equivalent texts).
  bool matches(const DisplayDeviceIdentity& other) const;

  // An object keyed by the field names, every key required. The name is kept as stored.
  static DisplayDeviceIdentity decode(const json::Decoder& in);
  json::Value encode() const;
};

}  // namespace vidoduro
