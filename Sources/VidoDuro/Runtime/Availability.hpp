#pragma once

#include <string>
#include <variant>

#include "VidoDuro/Runtime/Permission.hpp"
#include "VidoDuro/Runtime/Unavailability.hpp"

namespace vidoduro {

// Whether a capability can be used: at once, once a permission is granted, or not at all.
// It has no JSON form; `code()` is its text form for logs and diagnostics.
struct Availability {
  struct Available {
    bool operator==(const Available&) const = default;
  };
  struct NeedsPermission {
    Permission permission;
    bool operator==(const NeedsPermission&) const = default;
  };
  struct Unavailable {
    Unavailability reason;
    bool operator==(const Unavailable&) const = default;
  };

  std::variant<Available, NeedsPermission, Unavailable> value;

  static Availability available() { return {Available{}}; }
  static Availability needsPermission(Permission permission) { return {NeedsPermission{permission}}; }
  static Availability unavailable(Unavailability reason) { return {Unavailable{reason}}; }

  bool isAvailable() const { return std::holds_alternative<Available>(value); }
  // "available", "needs:<permission>" or "unavailable:<reason>".
  std::string code() const;

  bool operator==(const Availability&) const = default;
};

}  // namespace vidoduro
