#pragma once

#include <iosfwd>

// vidoduro-settings: looks at a settings file or an application folder and mends it.
//
//   inspect FILE [--json]           how the dock app would read FILE
//   migrate FILE [--write]          what activating a pending migration would write; --write does
//   it backups list DIR                the configuration backups of an application folder backups
//   verify DIR              every backup slot checked, with the reason an invalid one fails backups
//   restore N DIR [--write] what restoring generation N would write; --write does it
//
// Nothing is ever written without --write. Exit status: 0 when inspect reads `ready`, or the other
// commands succeed (verify: every present slot valid); 1 for any other outcome or a refusal; 2 for
// a usage error or a path that cannot be read, told on `err` with the path.
namespace vidoduro::tools {

// Runs the tool on `argv` (argv[0] is the program name); results go to `out`, errors and usage
// text to `err`. Never throws.
int runSettingsTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace vidoduro::tools
