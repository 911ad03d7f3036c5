#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quayfresh {

// The outside software-update framework, as the updater uses it: a controller that owns an
// updater, found update items, errors with domains and integer codes, and the callbacks the
// updater's delegate answers. The framework reads its feed URL and its Ed25519 public key from
// the host bundle's information dictionary under the keys below.
namespace UpdateFramework {

inline constexpr std::string_view feedURLKey = "UpdaterFeedURL";
inline constexpr std::string_view publicKeyKey = "UpdaterPublicKey";

inline constexpr std::string_view errorDomain = "UpdaterErrorDomain";
inline constexpr std::string_view cocoaErrorDomain = "CocoaErrorDomain";
inline constexpr std::int64_t userCancelledCocoaCode = 3072;
inline constexpr std::string_view underlyingErrorKey = "UnderlyingError";

// Codes of the framework's own error domain.
enum class ErrorCode : std::int64_t {
  noFeed = 2,                    // no usable feed URL
  noUpdate = 1001,               // the feed holds nothing newer
  appcastFailed = 2001,          // the feed could not be loaded or read
  authorizationDenied = 4001,    // the user did not authorise the installation
  installationCancelled = 4007,  // the user cancelled the installation
  notPermitted = 4008,           // the installation is not permitted here
  writeNotPermitted = 4012,      // the bundle's location may not be written
  notStarted = 5000,             // the updater was never started
};

}  // namespace UpdateFramework

struct FrameworkError;
// A value of an error's user information: a text, a number or another error.
using UserInfoValue = std::variant<std::string, std::int64_t, std::shared_ptr<const FrameworkError>>;

struct FrameworkError {
  std::string domain;
  std::int64_t code = 0;
  std::map<std::string, UserInfoValue> userInfo;

  static FrameworkError framework(UpdateFramework::ErrorCode code) {
    return {std::string(UpdateFramework::errorDomain), static_cast<std::int64_t>(code), {}};
  }
  static FrameworkError userCancelled() {
    return {std::string(UpdateFramework::cocoaErrorDomain), UpdateFramework::userCancelledCocoaCode, {}};
  }
  // This error with `underlying` stored under the underlying-error key.
  FrameworkError wrapping(FrameworkError underlying) const;
  // The error under the underlying-error key, when that value is an error.
  const FrameworkError* underlying() const;
};

enum class UpdateCheckKind { userInitiated, background, informationOnly };
enum class UserUpdateChoice { skip, install, dismiss };

// One update the feed offers.
struct FoundItem {
  std::string displayVersionString;
  std::string versionString;
  bool operator==(const FoundItem&) const = default;
};

class Updater {
 public:
  virtual ~Updater() = default;
  virtual bool automaticallyChecksForUpdates() const = 0;
  virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
  virtual bool automaticallyDownloadsUpdates() const = 0;
  virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
  virtual bool sendsSystemProfile() const = 0;
  virtual void setSendsSystemProfile(bool on) = 0;
  virtual double updateCheckInterval() const = 0;
  virtual void setUpdateCheckInterval(double seconds) = 0;
  virtual std::string userAgentString() const = 0;
  virtual void setUserAgentString(std::string text) = 0;
  virtual bool canCheckForUpdates() const = 0;
  virtual void checkForUpdatesInBackground() = 0;
  virtual void resetUpdateCycle() = 0;
};

// The framework's standard controller, created with its updater not yet started.
class UpdaterController {
 public:
  virtual ~UpdaterController() = default;
  virtual Updater& updater() = 0;
  virtual void startUpdater() = 0;
  // A user-initiated check with the framework's own interface.
  virtual void checkForUpdates() = 0;
};

// The updater's delegate; the framework calls it on the main thread.
class UpdaterDelegate {
 public:
  virtual ~UpdaterDelegate() = default;
  // Nothing allows the check; an error refuses it and ends the cycle with that error.
  virtual std::optional<FrameworkError> mayPerformUpdateCheck(UpdateCheckKind kind) = 0;
  virtual std::optional<FrameworkError> shouldProceedWithUpdate(const FoundItem& item, UpdateCheckKind kind) = 0;
  virtual void didFinishUpdateCycle(UpdateCheckKind kind, const std::optional<FrameworkError>& error) = 0;
  virtual void didFindValidUpdate(const FoundItem& item) = 0;
  virtual void didNotFindUpdate() = 0;
  virtual void userDidMakeChoice(UserUpdateChoice choice, const FoundItem& item) = 0;
  // Nothing: the framework uses the feed URL of the host bundle's information dictionary.
  virtual std::optional<std::string> feedURLString() = 0;
  // True when the delegate took over (and may already have run `installNow`).
  virtual bool willInstallUpdateOnQuit(const FoundItem& item, std::function<void()> installNow) = 0;
};

// Makes a new standard controller whose updater reports to `delegate` (held weakly).
using UpdaterControllerFactory = std::function<std::shared_ptr<UpdaterController>(std::weak_ptr<UpdaterDelegate>)>;

}  // namespace quayfresh
