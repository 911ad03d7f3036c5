#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "VidoDuro/Content/URL.hpp"
#include "VidoDuro/Support/CaseNames.hpp"
#include "VidoDuro/Support/Error.hpp"

namespace vidoduro {

// The error of the reading side of settings storage. what() is the sentence shown for it:
//   unsupportedSchema(n): "The settings use tabs schema <n> of a later version of Pelmora; they
//                          are left as they are."
//   recoveryRequired(t):  t itself
//   capacityExceeded(b):  "The settings would be <b> bytes; at most 4194304 can be written."
//   unclassifiedFile(u):  "<u's path> cannot name a settings file."
// Only the payload of the case is meaningful; equality compares the case and that payload.
struct SettingsReadError : Error {
  enum class Case { unsupportedSchema, recoveryRequired, capacityExceeded, unclassifiedFile };

  Case kind;
  std::int64_t schemaVersion = 0;  // unsupportedSchema
  std::string reason;              // recoveryRequired
  std::int64_t bytes = 0;          // capacityExceeded
  URL url;                         // unclassifiedFile

  static SettingsReadError unsupportedSchema(std::int64_t version);
  static SettingsReadError recoveryRequired(std::string reason);
  static SettingsReadError capacityExceeded(std::int64_t bytes);
  static SettingsReadError unclassifiedFile(URL url);

  bool operator==(const SettingsReadError& other) const;

 private:
  SettingsReadError(Case kind, std::string message);
};

template <>
struct CaseNames<SettingsReadError::Case> {
  static constexpr std::string_view typeName = "SettingsReadError";
  static constexpr std::array<std::string_view, 4> names{"unsupportedSchema", "recoveryRequired",
                                                         "capacityExceeded", "unclassifiedFile"};
};

}  // namespace vidoduro
