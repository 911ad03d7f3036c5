#pragma once

#include <string_view>

#include "VidoDuro/Support/JsonDecoder.hpp"
#include "VidoDuro/Support/JsonValue.hpp"

// What every preference store agrees on: which texts name a domain and which values it holds.
namespace platform {

// A read JSON value as a value to store (objects keep their order).
vidoduro::json::Value jsonValue(const vidoduro::json::Decoder& in);

// Whether a text can name a domain (and so a file of its own).
bool isValidDomainName(std::string_view name);

// Whether a value can be stored: every number in it, at any depth, is finite.
bool isStorableValue(const vidoduro::json::Value& value);

}  // namespace platform
