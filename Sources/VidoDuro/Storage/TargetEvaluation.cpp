#include "VidoDuro/Storage/TargetEvaluation.hpp"

#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"

namespace vidoduro::SettingsReader {

SettingsRead evaluateTarget(const Bytes& bytes, const SettingsLocation& location, std::string_view,
                            const std::optional<SettingsTargetBinding>& targetBinding) {
  // Classification needs the document decoder; until it is in place every file stays as it is.
  SettingsRead read{location,
                    SettingsRead::Outcome::recoveryRequired(
                        "The settings file " + FileURL::path(location.effectiveURL) +
                        " has no Pelmora tabs header. It stays as it is and is not migrated.")};
  read.effectiveBytes = bytes;
  read.targetBinding = targetBinding;
  return read;
}

SettingsRead readPresentTarget(const SettingsLocation& location, std::string_view defaultTabName) {
  try {
    auto read = SettingsStore::readWithBinding(location.effectiveURL);
    return evaluateTarget(read.bytes, location, defaultTabName, read.binding);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    return SettingsRead{location, SettingsRead::Outcome::recoveryRequired(
                                      "The settings file " + FileURL::path(location.effectiveURL) +
                                      " cannot be read (" + error.what() + ").")};
  }
}

}  // namespace vidoduro::SettingsReader
