/*
 * Puts two update paths behind one object. The install path creates the framework's controller on
 * first use, lets the delegate methods allow or refuse its checks, and answers the one stored
 * completion when the cycle finishes. The check path reads a JSON request, asks an UpdateService
 * about the configured host and posts a JSON reply to the main queue. Both depend on the same
 * public key and on the information dictionary, which is asked for again whenever a setting is
 * needed.
 */
#include "Quayfresh/Installer/QuayfreshMain.hpp"

#include <sys/utsname.h>
#include <unicode/unistr.h>

#include <array>
#include <charconv>

#include "Quayfresh/Host/MainBundle.hpp"
#include "Quayfresh/Installer/InstallerFeed.hpp"
#include "Quayfresh/Manifest/UpdateConfiguration.hpp"
#include "Quayfresh/Manifest/UpdateDecision.hpp"
#include "Quayfresh/Transport/URLSessionTransport.hpp"
#include "Quayfresh/Transport/UpdateService.hpp"
#include "Quayfresh/UpdateFramework/SimulatedUpdateFramework.hpp"
#include "VidoDuro/Support/Base64.hpp"
#include "VidoDuro/Support/JsonDecoder.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"

#ifndef QUAYFRESH_PUBLIC_KEY
#error "QUAYFRESH_PUBLIC_KEY must name the maker's Ed25519 public key (set by the build)"
#endif

namespace quayfresh {

namespace json = vidoduro::json;

namespace {

// respondsTo compares whole names, colons included, so the two install entries are distinct. The
// list is not derived from the methods: a new runtime method needs its own entry here.
constexpr std::array<std::string_view, 9> selectors{
    "installUpdates",
    "installUpdatesWithCompletion:",
    "configureAutomaticUpdates:",
    "configureAutomaticChecks:",
    "observePendingUpdate:",
    "abiVersion",
    "describe",
    "checkWithRequest:completion:",
    "init",
};

// The leading "major.minor.patch" numbers of the kernel release, e.g. 6.1.0 of "6.1.0-18-amd64".
Version3 runningSystemVersion() {
  utsname names{};
  if (uname(&names) != 0) return {};
  std::string_view release(names.release);
  std::array<std::int64_t, 3> numbers{0, 0, 0};
  // For "6.1.0-18-amd64" the passes read 6, 1 and 0, and the last stops at the hyphen. Numbers not
  // reached stay 0, so "6.8-rc1" gives 6.8.0.
  for (std::size_t i = 0; i < numbers.size() && !release.empty(); ++i) {
    const auto [end, error] =
        std::from_chars(release.data(), release.data() + release.size(), numbers[i]);
    if (error != std::errc{}) break;
    release.remove_prefix(static_cast<std::size_t>(end - release.data()));
    if (release.empty() || release.front() != '.') break;
    release.remove_prefix(1);
  }
  return Version3{numbers[0], numbers[1], numbers[2]};
}

std::string repairedUTF8(const std::string& text) {
  // Invalid sequences become U+FFFD on the way in.
  const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

}  // namespace

QuayfreshMain::Environment QuayfreshMain::standardEnvironment(
    std::shared_ptr<MainQueue> mainQueue) {
  Environment environment;
  environment.info = [] { return MainBundle::infoDictionary(); };
  environment.transport = [](const std::string& host) -> std::shared_ptr<UpdateTransport> {
    return URLSessionTransport::make(host);
  };
  environment.systemVersion = [] { return runningSystemVersion(); };
  // Needs environment.info already set and mainQueue not yet moved away, so it has to stay between
  // those two assignments. The factory below captures the pointer, which keeps this one framework
  // alive as long as the environment's copy of the factory.
  std::shared_ptr<SimulatedUpdateFramework> framework =
      SimulatedUpdateFramework::make(mainQueue, environment.info);
  environment.makeController = [framework](std::weak_ptr<UpdaterDelegate> delegate) {
    return framework->controllerFactory()(std::move(delegate));
  };
  environment.mainQueue = std::move(mainQueue);
  environment.notificationCenter = InProcessNotificationCenter::shared();
  environment.bundleIdentifier = [] {
    return MainBundle::identifier(MainBundle::infoDictionary());
  };
  return environment;
}

std::string_view QuayfreshMain::builtInPublicKey() { return QUAYFRESH_PUBLIC_KEY; }

std::shared_ptr<QuayfreshMain> QuayfreshMain::make(Environment environment) {
  // The constructor is private, which rules out std::make_shared. Instances must be owned by a
  // shared_ptr, because controller and observeCheckNow hand out weak_from_this.
  return std::shared_ptr<QuayfreshMain>(new QuayfreshMain(std::move(environment)));
}

// environment_ is declared before publicKey_, so the key is decoded from the member that has
// already taken over the argument. Swapping the two declarations would read a string that does not
// exist yet.
QuayfreshMain::QuayfreshMain(Environment environment)
    : environment_(std::move(environment)),
      publicKey_(vidoduro::base64::decode(environment_.publicKey)) {
  // An Ed25519 public key is 32 raw bytes; any other length is treated like text that does not
  // decode. The original text stays in environment_, since frameworkKeyMatches compares texts.
  if (publicKey_ && publicKey_->size() != 32) publicKey_.reset();
}

bool QuayfreshMain::respondsTo(std::string_view selector) {
  for (std::string_view known : selectors) {
    if (known == selector) return true;
  }
  return false;
}

UpdaterController& QuayfreshMain::controller() {
  if (installer_) return *installer_;
  // The delegate is passed as a weak pointer: this object owns the controller, and a strong one
  // back would keep both alive for good.
  installer_ = environment_.makeController(weak_from_this());
  Updater& updater = installer_->updater();
  // These settings come before startUpdater so that the updater does not start with automatic work
  // switched on. The configure methods turn it on afterwards, through this same controller.
  updater.setAutomaticallyChecksForUpdates(false);
  updater.setAutomaticallyDownloadsUpdates(false);
  updater.setSendsSystemProfile(false);
  updater.setUserAgentString(std::string(UpdateRequestFactory::userAgent));
  installer_->startUpdater();
  return *installer_;
}

// The feed and key are not tested here; that is left to allowedCheck, which the delegate methods
// consult.
void QuayfreshMain::installUpdates() { controller().checkForUpdates(); }

void QuayfreshMain::installUpdates(TextBlock completion) {
  // An installer whose feed or key this class does not accept never starts a check.
  if (!installerTrusted()) {
    completion(InstallerReplies::installer);
    return;
  }
  UpdaterController& installer = controller();
  // Refusals are answered inside this call, before anything is stored, so they leave an earlier
  // request untouched.
  if (!installer.updater().canCheckForUpdates()) {
    completion(json(json::Value::object().set("outcome", "invalid").set("reason", "busy")));
    return;
  }
  // A stored completion belongs to a request whose cycle has not ended. It is kept, and the second
  // caller is turned away, since there is room for only one.
  if (installerReplies_->completion) {
    completion(InstallerReplies::busy);
    return;
  }
  // Stored before the check starts, so a cycle that ends inside checkForUpdates already finds it.
  installerReplies_->completion = std::move(completion);
  installer.checkForUpdates();
}

void QuayfreshMain::configureAutomaticUpdates(bool on) {
  installsAutomatically_ = on;
  Updater& updater = controller().updater();
  updater.setSendsSystemProfile(false);
  updater.setUpdateCheckInterval(updateCheckIntervalSeconds);
  // Automatic downloads need both switches. Turned on while checks are off, the wish is only
  // remembered in installsAutomatically_, and a later configureAutomaticChecks(true) makes it
  // effective.
  updater.setAutomaticallyDownloadsUpdates(on && checksAutomatically_);
  updater.setAutomaticallyChecksForUpdates(checksAutomatically_);
  observeCheckNow();
}

void QuayfreshMain::configureAutomaticChecks(bool on) {
  checksAutomatically_ = on;
  Updater& updater = controller().updater();
  updater.setSendsSystemProfile(false);
  updater.setUpdateCheckInterval(updateCheckIntervalSeconds);
  updater.setAutomaticallyDownloadsUpdates(on && installsAutomatically_);
  updater.setAutomaticallyChecksForUpdates(on);
  // Comes after the setters, so the cycle restarts with the new interval and switches.
  updater.resetUpdateCycle();
}

void QuayfreshMain::observePendingUpdate(TextBlock observer) {
  // Replaces any earlier observer. An empty function ends the reports, because each report tests
  // the observer before calling it.
  pendingObserver_ = std::move(observer);
}

std::optional<std::string> QuayfreshMain::setting(std::string_view key) const {
  const std::optional<json::Value> info = environment_.info ? environment_.info() : std::nullopt;
  if (!info) return std::nullopt;
  const json::Value* value = info->find(key);
  // A value of another kind, such as a number, counts as a missing setting.
  if (value == nullptr || value->kind() != json::Value::Kind::string) return std::nullopt;
  return value->asString();
}

std::optional<URLParts> QuayfreshMain::effectiveFeed() const {
  return InstallerFeed::accepted(setting(UpdateFramework::feedURLKey));
}

bool QuayfreshMain::frameworkKeyMatches() const {
  // Compares the Base64 texts, not the decoded bytes. The first test matters when both texts are
  // equal but unusable as a key: they must not count as a match. A missing setting is nullopt and
  // equals no text.
  return publicKey_.has_value() && setting(UpdateFramework::publicKeyKey) == environment_.publicKey;
}

bool QuayfreshMain::installerTrusted() const {
  return effectiveFeed().has_value() && frameworkKeyMatches();
}

void QuayfreshMain::observeCheckNow() {
  // Registers at most once. When a condition below fails no token is stored, so the next
  // configureAutomaticUpdates call tries again.
  if (checkNowObserver_) return;
  const std::optional<URLParts> feed = effectiveFeed();
  // Only a loopback feed gets this trigger; with an https feed the notification is not observed at
  // all.
  if (!feed || !InstallerFeed::isLoopback(*feed)) return;
  const std::optional<std::string> identifier =
      environment_.bundleIdentifier ? environment_.bundleIdentifier() : std::nullopt;
  if (!identifier || !environment_.notificationCenter) return;
  checkNowObserver_ = environment_.notificationCenter->addObserver(
      *identifier + std::string(checkNowSuffix), environment_.mainQueue,
      [weakSelf = weak_from_this()] {
        // The weak pointer keeps the notification center from extending this object's life. The
        // switch and the controller are looked at when the notification arrives, so turning checks
        // off later silences it without removing the observer.
        auto self = weakSelf.lock();
        if (self && self->checksAutomatically_ && self->installer_) {
          self->installer_->updater().checkForUpdatesInBackground();
        }
      });
}

std::string QuayfreshMain::describe() const {
  json::Value dictionary = json::Value::object();
  dictionary.set("userAgent", UpdateRequestFactory::userAgent).set("configured", false);
  const std::optional<json::Value> info = environment_.info ? environment_.info() : std::nullopt;
  const std::optional<std::string> feed = setting(UpdateFramework::feedURLKey);
  const bool keyMatches = frameworkKeyMatches();
  bool installer = false;
  if (const std::optional<UpdateConfiguration> configuration = UpdateConfiguration::read(info)) {
    dictionary.set("configured", true);
    if (const std::optional<std::string> manifestURL =
            UpdateConfiguration::url(configuration->host, configuration->path)) {
      // Keeps the manifest URL up to its last slash and adds the feed's file name: a manifest at
      // /mac/latest.json expects the feed at /mac/appcast.xml on the same host.
      const std::string expectedFeed =
          manifestURL->substr(0, manifestURL->rfind('/') + 1) + "appcast.xml";
      // The raw setting must equal the expected feed character for character, and the keys must
      // match as well.
      installer = feed == expectedFeed && keyMatches;
    }
    dictionary.set("installer", installer).set("host", configuration->host);
  } else if (const std::optional<URLParts> accepted = InstallerFeed::accepted(feed);
             accepted && InstallerFeed::isLoopback(*accepted) && keyMatches) {
    installer = true;
    dictionary.set("configured", true)
        .set("installer", true)
        .set("installerOnly", true)
        .set("host", *accepted->host);
  }
  if (installer) dictionary.set("installerCompletion", true);
  return json(dictionary);
}

void QuayfreshMain::check(std::string_view request, TextBlock completion) {
  // Used for the notes when the request gives no language as a string.
  std::string language = "en";
  bool haveRequest = false;
  std::optional<std::int64_t> currentBuild;
  try {
    const json::Document document = json::Document::parse(request);
    const json::Decoder root = document.root();
    if (root.kind() == json::Decoder::Kind::object) {
      haveRequest = true;
      root.forEachMember([&](std::string_view key, const json::Decoder& value) {
        if (key == "language" && value.kind() == json::Decoder::Kind::string)
          language = value.stringValue();
        if (key == "currentBuild") currentBuild = UpdateDecision::exactInteger(&value);
      });
    }
  } catch (const vidoduro::Error&) {
    haveRequest = false;
  }
  // An error can strike after currentBuild was read. Clearing it makes a broken request end like
  // one without a build number, in the ownBuild answer.
  if (!haveRequest) currentBuild.reset();

  const std::shared_ptr<MainQueue> queue = environment_.mainQueue;
  // Captures the queue, the completion and the language but not this, so an answer that arrives
  // after the object is gone can still be delivered.
  auto answer = [queue, completion = std::move(completion), language](
                    const UpdateOutcome& outcome, const std::optional<std::string>& host) {
    // Posted even when known at once, so the caller always hears back after returning.
    queue->async([completion, text = reply(outcome, host, language)] { completion(text); });
  };

  const std::optional<json::Value> info = environment_.info ? environment_.info() : std::nullopt;
  const std::optional<UpdateConfiguration> configuration = UpdateConfiguration::read(info);
  // The refusals run in a fixed order, configuration, own build, key, transport, and the first
  // that applies gives the reason. The notConfigured answers carry no host; the later ones name
  // it.
  if (!configuration)
    return answer(UpdateOutcome::invalid(UpdateFailure::notConfigured), std::nullopt);
  const std::optional<vidoduro::Bytes>& key = publicKey_;
  const std::optional<std::string> manifestURL =
      UpdateConfiguration::url(configuration->host, configuration->path);
  if (!manifestURL)
    return answer(UpdateOutcome::invalid(UpdateFailure::notConfigured), std::nullopt);
  if (!currentBuild)
    return answer(UpdateOutcome::invalid(UpdateFailure::ownBuild), configuration->host);
  if (!key || key->size() != 32)
    return answer(UpdateOutcome::invalid(UpdateFailure::signature), configuration->host);

  std::shared_ptr<UpdateTransport> transport =
      environment_.transport ? environment_.transport(configuration->host) : nullptr;
  if (!transport) return answer(UpdateOutcome::invalid(UpdateFailure::http), configuration->host);
  UpdateService service{std::move(transport),
                        UpdateContext{*currentBuild, environment_.systemVersion(),
                                      configuration->host, *key, std::string(productName)},
                        *manifestURL};
  // The host is copied into the callback because configuration is a local of this call.
  service.check(
      [answer, host = configuration->host](UpdateOutcome outcome) { answer(outcome, host); });
}

std::string QuayfreshMain::reply(const UpdateOutcome& outcome,
                                 const std::optional<std::string>& host,
                                 std::string_view language) {
  json::Value dictionary = json::Value::object();
  dictionary.set("userAgent", UpdateRequestFactory::userAgent);
  if (host) dictionary.set("host", *host);
  dictionary.set("outcome", outcome.caseName());
  // A reason appears only with a failure and the version fields only with a manifest, so readers
  // must treat both as optional.
  if (const UpdateFailure* failure = outcome.failure())
    dictionary.set("reason", vidoduro::caseName(*failure));
  if (const UpdateManifest* manifest = outcome.manifest()) {
    dictionary.set("version", manifest->version)
        .set("build", manifest->build)
        .set("minimumSystemVersion", manifest->minimumSystemVersion.text())
        .set("download", manifest->download)
        .set("notes", manifest->note(language));
  }
  return json(dictionary);
}

std::string QuayfreshMain::json(const json::Value& dictionary) {
  try {
    // The repair runs on the finished text, so it covers each string in the dictionary, whatever
    // its source.
    return repairedUTF8(json::write(dictionary, json::WriterOptions::journal));
  } catch (const std::exception&) {
    return "{}";
  }
}

std::string QuayfreshMain::reportPending(const FoundItem& item) {
  // The display string goes under "version" and versionString under "build", the same keys that
  // reply uses for a manifest.
  return json(json::Value::object()
                  .set("version", item.displayVersionString)
                  .set("build", item.versionString));
}

std::optional<FrameworkError> QuayfreshMain::allowedCheck(UpdateCheckKind kind) const {
  // Comes first, so an unaccepted feed or key stops even a check the user asked for. After that,
  // user-initiated checks pass and others need checksAutomatically_. An empty result means go
  // ahead.
  if (!installerTrusted()) return FrameworkError::userCancelled();
  if (kind == UpdateCheckKind::userInitiated || checksAutomatically_) return std::nullopt;
  return FrameworkError::userCancelled();
}

std::optional<FrameworkError> QuayfreshMain::mayPerformUpdateCheck(UpdateCheckKind kind) {
  return allowedCheck(kind);
}

std::optional<FrameworkError> QuayfreshMain::shouldProceedWithUpdate(const FoundItem&,
                                                                     UpdateCheckKind kind) {
  // Judged again for the found item, so a switch or setting changed since the check began still
  // stops the update.
  return allowedCheck(kind);
}

void QuayfreshMain::didFinishUpdateCycle(UpdateCheckKind,
                                         const std::optional<FrameworkError>& error) {
  // Cycles that no install request waits for, such as background checks, end here.
  if (!installerReplies_->completion) return;
  TextBlock completion = std::move(installerReplies_->completion);
  // Cleared before the call, so the completion can make a new install request without finding
  // itself still stored. The assignment is needed because a moved-from std::function is left in an
  // unspecified state.
  installerReplies_->completion = nullptr;
  completion(InstallerReplies::reply(error));
}

void QuayfreshMain::didFindValidUpdate(const FoundItem& item) {
  // Calls a copy, so the observer may replace itself through observePendingUpdate while it runs.
  if (TextBlock observer = pendingObserver_) observer(reportPending(item));
}

void QuayfreshMain::didNotFindUpdate() {
  // An empty object tells the observer that no update is pending.
  if (TextBlock observer = pendingObserver_) observer("{}");
}

void QuayfreshMain::userDidMakeChoice(UserUpdateChoice choice, const FoundItem&) {
  // Only skipping withdraws the pending report; after other choices the observer hears nothing.
  if (choice != UserUpdateChoice::skip) return;
  if (TextBlock observer = pendingObserver_) observer("{}");
}

std::optional<std::string> QuayfreshMain::feedURLString() {
  // The framework is handed only a feed this class accepts, never the raw setting.
  const std::optional<URLParts> feed = effectiveFeed();
  if (!feed) return std::nullopt;
  return feed->absolute;
}

bool QuayfreshMain::willInstallUpdateOnQuit(const FoundItem&, std::function<void()> installNow) {
  // Requires the same two switches as automatic downloads. If either is off, installNow is not
  // called and false is returned.
  if (!installsAutomatically_ || !checksAutomatically_) return false;
  installNow();
  return true;
}

}  // namespace quayfresh
