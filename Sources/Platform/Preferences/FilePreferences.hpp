#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Preferences/PreferenceDomain.hpp"

namespace platform {

// The domains as JSON files, one per domain, "<root>/<domain>.json", pretty and sorted. The
// default root is $XDG_CONFIG_HOME/Pelmora, or ~/.config/Pelmora when that is not set (an
// absolute path only).
//
// Every process of the user (the agent, setup mode, the app) may write a domain at once:
// `synchronize` holds an exclusive flock on "<domain>.json.lock" beside the file while it reads
// the file, merges its own changes in and replaces the file, so that no writer's keys are lost.
// Within one process there is one domain object per file, shared by every caller.
//
// Writes are durable and atomic: a temporary file beside the domain's file, flushed to disk,
// renamed over it, and the folder flushed; folders the store creates are flushed into their
// parents. Temporaries a killed writer left behind are removed by a later write once they are a
// minute old. A file that cannot be read as a JSON object reads as an empty domain, and is
// replaced only by a successful write, which keeps its bytes in "<domain>.json.damaged".
//
// Symbolic links are not followed: a root folder or a domain file that is a link cannot be read,
// and nothing is written through it or over it.
class FilePreferences final : public Preferences {
 public:
  explicit FilePreferences(std::string root);
  // The default root; nothing when neither $XDG_CONFIG_HOME nor $HOME is an absolute path.
  static std::optional<std::string> defaultRoot();

  std::shared_ptr<PreferenceDomain> domain(std::string_view name) override;
  const std::string& root() const { return root_; }

  // Temporaries younger than this may belong to a writer still at work.
  static constexpr double staleTemporarySeconds = 60;

 private:
  std::string root_;
};

}  // namespace platform
