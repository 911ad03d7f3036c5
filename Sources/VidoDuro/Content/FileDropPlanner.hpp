#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"
#include "VidoDuro/Support/OptionSet.hpp"

namespace vidoduro {

// What a file dropped onto a folder tile should do: an ordinary drop moves on the same volume and
// copies across volumes; option asks for a copy, command for a move, each only when the drag source
// allows it.
namespace FileDropPlanner {

enum class Action { move, copy, none };

// The operations the drag source offers, with the platform's drag-operation values (8 has no
// member).
struct Allowed : OptionSet<Allowed, std::uint32_t> {
  using OptionSet::OptionSet;
  static const Allowed copy, link, generic, move;
};
inline constexpr Allowed Allowed::copy{1u};
inline constexpr Allowed Allowed::link{2u};
inline constexpr Allowed Allowed::generic{4u};
inline constexpr Allowed Allowed::move{16u};

// The modifier keys held during the drop.
struct Modifiers : OptionSet<Modifiers, std::uint32_t> {
  using OptionSet::OptionSet;
  static const Modifiers option, command, control;
};
inline constexpr Modifiers Modifiers::option{1u};
inline constexpr Modifiers Modifiers::command{2u};
inline constexpr Modifiers Modifiers::control{4u};

// The first rule that applies decides:
//  1. an application, or a read-only destination: none;
//  2. an item of that name already in the destination: none;
//  3. the destination is the folder the item lies in, 4. the item itself, or 5. inside the item:
//  none
//     (both paths standardised first: "." and ".." folded, repeated and trailing slashes dropped,
//     and compared as canonically equivalent Unicode, so "/a/b/" and "/a/./b" are the item "/a/b");
//  6. option with command, or control: none;
//  7. option: copy when the source allows copy or generic;
//  8. command: none from a read-only source, else as 10;
//  9. no modifier: across volumes or from a read-only source a copy (when copy or generic is
//     allowed), else as 10;
// 10. move when the source allows generic or move; none otherwise.
// Pure text: nothing here touches the file system.
Action action(std::string_view source, std::string_view destination, bool alreadyThere,
              bool sameVolume, bool isApplication, Allowed allowed, Modifiers modifiers,
              bool sourceReadOnly, bool destinationReadOnly);

}  // namespace FileDropPlanner

template <>
struct CaseNames<FileDropPlanner::Action> {
  static constexpr std::string_view typeName = "FileDropPlanner.Action";
  static constexpr std::array<std::string_view, 3> names{"move", "copy", "none"};
};

}  // namespace vidoduro
