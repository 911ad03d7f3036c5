#pragma once

#include <string>
#include <vector>

#include "VidoDuro/Content/StackEntry.hpp"
#include "VidoDuro/Content/StackSortKey.hpp"

namespace vidoduro {

// The order a folder stack shows its entries in, as the Finder sorts names: case-insensitive, runs
// of digits by their numeric value ("File 2" before "File 10"), by the collation of a locale.
namespace StackSorter {

// The entries in display order; a stable sort.
// - name: names in Finder order following the direction, ties by path following the direction;
// - kind: kind texts in Finder order following the direction, ties by name ascending, then path
//   ascending, whatever the direction;
// - dates: entries with a date of the key first in both directions (dateAdded falls back to
//   dateCreated), earlier first ascending and later first descending; ties and undated entries by
//   name ascending, then path ascending. A date that is not a number counts as no date.
// Paths compare as canonically equivalent Unicode, scalar by scalar. `locale` is an ICU locale
// identifier ("de_DE"); empty means the process's default locale.
std::vector<StackEntry> sorted(std::vector<StackEntry> entries, StackSortKey by, bool ascending,
                               const std::string& locale = {});

}  // namespace StackSorter

}  // namespace vidoduro
