#pragma once

#include "VidoDuro/Content/ArrangementScope.hpp"
#include "VidoDuro/Content/DockLayout.hpp"
#include "VidoDuro/Support/Uuid.hpp"

namespace vidoduro {

// One tab's list with its place in the document, as the walk over every tab layout yields it.
// No JSON form and no equality: it is a row to read, not a value to keep.
struct TabLayoutRecord {
  ArrangementScope arrangement;
  Uuid setID;
  Uuid tabID;
  DockLayout layout;
};

}  // namespace vidoduro
