#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace ipctest {

// A private temporary folder for sockets, removed with everything in it.
struct TempFolder {
  std::string path;
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quaymate-ipc-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code error;
    std::filesystem::remove_all(path, error);
  }
  std::string socket(const std::string& name = "helper.sock") const { return path + "/" + name; }
};

}  // namespace ipctest
