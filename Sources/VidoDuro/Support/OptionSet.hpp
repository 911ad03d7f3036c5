#pragma once

#include <initializer_list>
#include <type_traits>

namespace vidoduro {

// A set of flags held as the bits of an unsigned raw value, with the usual set operations. A flag
// set derives from it and names its members as constants:
//
//   struct Modifiers : OptionSet<Modifiers, unsigned> {
//     using OptionSet::OptionSet;
//     static const Modifiers option, command;
//   };
//   inline constexpr Modifiers Modifiers::option{1u};
//
// Bits without a member are kept as they are; every operation works on the whole raw value.
template <class Derived, class Raw>
struct OptionSet {
  static_assert(std::is_unsigned_v<Raw>, "the raw value of an option set is an unsigned integer");
  using RawValue = Raw;

  Raw rawValue = 0;

  constexpr OptionSet() = default;
  constexpr explicit OptionSet(Raw raw) : rawValue(raw) {}
  // The union of the listed members; the empty list gives the empty set.
  constexpr OptionSet(std::initializer_list<Derived> members) {
    for (const Derived& member : members) rawValue |= member.rawValue;
  }

  constexpr bool operator==(const OptionSet&) const = default;

  constexpr bool isEmpty() const { return rawValue == 0; }
  // Every bit of `other` is in this set (the empty set is in every set).
  constexpr bool contains(Derived other) const {
    return (rawValue & other.rawValue) == other.rawValue;
  }
  constexpr bool isSubset(Derived of) const { return (rawValue & of.rawValue) == rawValue; }
  constexpr bool isSuperset(Derived of) const { return contains(of); }
  // No bit in common.
  constexpr bool isDisjoint(Derived with) const { return (rawValue & with.rawValue) == 0; }

  constexpr Derived unionWith(Derived other) const {
    return Derived(static_cast<Raw>(rawValue | other.rawValue));
  }
  constexpr Derived intersection(Derived other) const {
    return Derived(static_cast<Raw>(rawValue & other.rawValue));
  }
  constexpr Derived symmetricDifference(Derived other) const {
    return Derived(static_cast<Raw>(rawValue ^ other.rawValue));
  }
  constexpr Derived subtracting(Derived other) const {
    return Derived(static_cast<Raw>(rawValue & ~other.rawValue));
  }

  constexpr void insert(Derived member) { rawValue = static_cast<Raw>(rawValue | member.rawValue); }
  constexpr void remove(Derived member) {
    rawValue = static_cast<Raw>(rawValue & ~member.rawValue);
  }

  friend constexpr Derived operator|(Derived a, Derived b) { return a.unionWith(b); }
  friend constexpr Derived operator&(Derived a, Derived b) { return a.intersection(b); }
  friend constexpr Derived operator^(Derived a, Derived b) { return a.symmetricDifference(b); }
};

}  // namespace vidoduro
