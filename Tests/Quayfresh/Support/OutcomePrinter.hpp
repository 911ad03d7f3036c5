/*
 * Prints an outcome as its case name plus details; GoogleTest finds PrintTo by argument-dependent
 * lookup, so it must stay in UpdateOutcome's namespace.
 */
#pragma once

#include <ostream>

#include "Quayfresh/Manifest/UpdateTypes.hpp"

namespace quayfresh {

// Readable outcomes in test failures.
inline void PrintTo(const UpdateOutcome& outcome, std::ostream* out) {
  *out << outcome.caseName();
  if (const UpdateFailure* failure = outcome.failure()) *out << "(" << vidoduro::caseName(*failure) << ")";
  if (const UpdateManifest* manifest = outcome.manifest()) *out << "(" << manifest->version << " build " << manifest->build << ")";
}

}  // namespace quayfresh
