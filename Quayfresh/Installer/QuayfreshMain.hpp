#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Quayfresh/Host/MainQueue.hpp"
#include "Quayfresh/Installer/InstallerReplies.hpp"
#include "Quayfresh/Manifest/UpdateTypes.hpp"
#include "Quayfresh/Notifications/DistributedNotificationCenter.hpp"
#include "Quayfresh/Transport/URLParts.hpp"
#include "Quayfresh/Transport/UpdateTransport.hpp"
#include "Quayfresh/UpdateFramework/UpdateFramework.hpp"
#include "VidoDuro/Support/JsonValue.hpp"

namespace quayfresh {

// The updater's principal class: drives the software-update framework for the bundle that
// hosts it and runs its own check of the signed manifest. Bound to the main thread: the host
// calls it there, the framework calls its delegate there, and every asynchronous reply is
// posted to the main queue. No failure leaves it as an error; every one becomes a JSON text.
class QuayfreshMain final : public UpdaterDelegate,
                            public std::enable_shared_from_this<QuayfreshMain> {
 public:
  using InfoFunction = std::function<std::optional<vidoduro::json::Value>()>;
  using TransportFunction =
      std::function<std::shared_ptr<UpdateTransport>(const std::string& host)>;
  using TextBlock = std::function<void(std::string_view)>;

  // What the class takes from its host.
  struct Environment {
    InfoFunction info;            // the host bundle's information dictionary, read at each call
    TransportFunction transport;  // a new transport pinned to a host, per check
    std::function<Version3()> systemVersion;
    UpdaterControllerFactory makeController;  // a new standard controller, updater not started
    std::shared_ptr<MainQueue> mainQueue;
    std::shared_ptr<DistributedNotificationCenter> notificationCenter;
    std::function<std::optional<std::string>()> bundleIdentifier;  // the main bundle's identifier
    // The Ed25519 public key, Base64 of its raw 32 bytes, that every manifest is verified with
    // and that the software-update framework's key setting must equal. A text that is not such a
    // key trusts nothing: every check answers a signature failure and the installer is refused.
    std::string publicKey = std::string(builtInPublicKey());
  };

  // The environment of a real host: the main bundle's dictionary and identifier, the HTTPS
  // transport, the running system's version, the in-process notification center and the
  // software-update framework, all answering on `mainQueue`.
  static Environment standardEnvironment(std::shared_ptr<MainQueue> mainQueue);

  static std::shared_ptr<QuayfreshMain> make(Environment environment);

  // The maker's Ed25519 public key, fixed when the plugin is built (the build option
  // QUAYFRESH_PUBLIC_KEY); the key of the standard environment.
  static std::string_view builtInPublicKey();
  static constexpr std::string_view productName = "Pelmora";
  static constexpr std::int64_t currentABIVersion = 1;
  static constexpr double updateCheckIntervalSeconds = 86400;
  static constexpr std::string_view checkNowSuffix = ".checkForUpdatesNow";

  // Whether the class answers the runtime method of that selector name.
  static bool respondsTo(std::string_view selector);

  void installUpdates();
  void installUpdates(TextBlock completion);
  void configureAutomaticUpdates(bool on);
  void configureAutomaticChecks(bool on);
  void observePendingUpdate(TextBlock observer);
  std::int64_t abiVersion() const { return currentABIVersion; }
  std::string describe() const;
  // Answers once, later, on the main queue, with the reply text of the manifest check.
  void check(std::string_view request, TextBlock completion);

  // The reply text of a manifest check.
  static std::string reply(const UpdateOutcome& outcome, const std::optional<std::string>& host,
                           std::string_view language);
  // Compact, sorted keys, "/" written "\/", invalid UTF-8 repaired; "{}" when writing fails.
  static std::string json(const vidoduro::json::Value& dictionary);

  // UpdaterDelegate
  std::optional<FrameworkError> mayPerformUpdateCheck(UpdateCheckKind kind) override;
  std::optional<FrameworkError> shouldProceedWithUpdate(const FoundItem& item,
                                                        UpdateCheckKind kind) override;
  void didFinishUpdateCycle(UpdateCheckKind kind,
                            const std::optional<FrameworkError>& error) override;
  void didFindValidUpdate(const FoundItem& item) override;
  void didNotFindUpdate() override;
  void userDidMakeChoice(UserUpdateChoice choice, const FoundItem& item) override;
  std::optional<std::string> feedURLString() override;
  bool willInstallUpdateOnQuit(const FoundItem& item, std::function<void()> installNow) override;

  // State, for inspection.
  bool installsAutomatically() const { return installsAutomatically_; }
  bool checksAutomatically() const { return checksAutomatically_; }
  const std::shared_ptr<UpdaterController>& installer() const { return installer_; }
  bool observesCheckNow() const { return checkNowObserver_.has_value(); }

  // The accepted feed of the framework's settings, or nothing.
  std::optional<URLParts> effectiveFeed() const;
  // Whether the framework's feed is accepted and its public key is the environment's: every
  // check of the framework is refused otherwise.
  bool installerTrusted() const;

 private:
  explicit QuayfreshMain(Environment environment);
  UpdaterController& controller();
  void observeCheckNow();
  static std::string reportPending(const FoundItem& item);
  std::optional<FrameworkError> allowedCheck(UpdateCheckKind kind) const;
  std::optional<std::string> setting(std::string_view key) const;
  // Whether the framework's public-key setting is the environment's usable key.
  bool frameworkKeyMatches() const;

  Environment environment_;
  std::optional<vidoduro::Bytes>
      publicKey_;  // the environment's key decoded; nothing when unusable
  std::shared_ptr<UpdaterController> installer_;
  bool installsAutomatically_ = false;
  bool checksAutomatically_ = false;
  std::optional<DistributedNotificationCenter::Token> checkNowObserver_;
  TextBlock pendingObserver_;
  std::shared_ptr<InstallerReplies> installerReplies_ = std::make_shared<InstallerReplies>();
};

}  // namespace quayfresh
