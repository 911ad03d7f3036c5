/*
 * Gives the bundle tests real files to work on: a temporary folder that cleans up after itself,
 * byte-exact reading and writing, and small builders for XML property lists. The builders nest,
 * with entries joined into a body, the body wrapped by plist, and the result written as an
 * Info.plist. makeFramework puts these together into a loadable framework folder.
 */
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace bundletest {

// A fresh folder under the system's temporary folder, removed with everything in it.
struct TempFolder {
  // Stays empty when the folder could not be made, which the destructor uses to tell that there is
  // nothing to remove.
  std::filesystem::path path;
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vd-bundle-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer.
    // The canonical form resolves symbolic links, so paths built from it compare equal to resolved
    // ones.
    if (::mkdtemp(pattern.data()) != nullptr) path = std::filesystem::canonical(pattern);
  }
  ~TempFolder() {
    std::error_code error;
    // The error code overload keeps a failed removal from throwing out of the destructor, which
    // would end the test process.
    if (!path.empty()) std::filesystem::remove_all(path, error);
  }
  // A copy would remove the same folder a second time, possibly while the other object still uses
  // it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::filesystem::path operator/(const std::filesystem::path& relative) const {
    return path / relative;
  }
};

// Creates missing parent folders first and replaces earlier content. The stream closes on return,
// so the bytes can be read back right after the call.
inline void writeFile(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string, just like a file without content.
inline std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An XML property list whose root dictionary holds `body` (already written as XML).
inline std::string plist(std::string_view body) {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n") +
         std::string(body) + "</dict>\n</plist>\n";
}

// Key and value are inserted as they are, so characters that XML reserves must already be escaped
// by the caller.
inline std::string stringEntry(std::string_view key, std::string_view value) {
  return "<key>" + std::string(key) + "</key><string>" + std::string(value) + "</string>\n";
}

// A framework bundle "<folder>/<name>.framework" whose executable is a copy of `library`,
// with NSPrincipalClass "QuayfreshMain".
inline std::filesystem::path makeFramework(const std::filesystem::path& folder,
                                           const std::filesystem::path& library,
                                           std::string_view name = "Quayfresh") {
  // The same name serves for the folder, the CFBundleExecutable entry and the copied file; the
  // three must agree for the executable to be found.
  const std::filesystem::path framework = folder / (std::string(name) + ".framework");
  std::filesystem::create_directories(framework / "Resources");
  writeFile(framework / "Resources" / "Info.plist",
            plist(stringEntry("CFBundleExecutable", name) +
                  stringEntry("NSPrincipalClass", "QuayfreshMain")));
  // Overwriting lets a test build the same framework again in one folder. A missing library makes
  // this throw.
  std::filesystem::copy_file(library, framework / name,
                             std::filesystem::copy_options::overwrite_existing);
  return framework;
}

}  // namespace bundletest
