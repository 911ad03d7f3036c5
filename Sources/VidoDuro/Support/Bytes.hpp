#pragma once

#include <cstdint>
#include <vector>

namespace vidoduro {

// Binary data; written in JSON as standard padded Base64.
using Bytes = std::vector<std::uint8_t>;

}  // namespace vidoduro
