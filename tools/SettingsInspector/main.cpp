/*
 * Hands the command line and standard streams to the tool, whose result becomes the exit status.
 */
#include <iostream>

#include "SettingsInspector/SettingsTool.hpp"

int main(int argc, char** argv) {
  return vidoduro::tools::runSettingsTool(argc, argv, std::cout, std::cerr);
}
