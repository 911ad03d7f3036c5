#pragma once

#include <cstdint>

namespace vidoduro {

// A half-open range of tile indices, lowerBound included, upperBound excluded.
struct RowRange {
  std::int64_t lowerBound = 0;
  std::int64_t upperBound = 0;

  bool operator==(const RowRange&) const = default;
  std::int64_t count() const { return upperBound - lowerBound; }
  bool isEmpty() const { return upperBound <= lowerBound; }
};

}  // namespace vidoduro
