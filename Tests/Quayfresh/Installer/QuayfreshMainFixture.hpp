/*
 * Builds a QuayfreshMain whose surroundings the test controls, so update checks and installs run
 * without a network or a real framework. The closures handed over by environment() read the
 * fixture's members at each call, so editing `info` takes effect on an object already made. The
 * simulated framework reads the same `info` and shares the same queue, so both sides see one
 * state. A test scripts the framework, calls `main`, then drains the queue to let the cycle
 * finish.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Quayfresh/Installer/QuayfreshMain.hpp"
#include "Quayfresh/Support/ManualQueue.hpp"
#include "Quayfresh/UpdateFramework/SimulatedUpdateFramework.hpp"

namespace quayfresh::testing {

// The order of entries matters, because tests remove some by position: the identifier with
// begin(), the feed with begin() + 3 and the public key with pop_back(). A new entry has to keep
// those three places.
inline vidoduro::json::Value trustedInfo() {
  vidoduro::json::Value info = vidoduro::json::Value::object();
  info.set("CFBundleIdentifier", "com.Orvell.Pelmora.Helper")
      .set("PelmoraUpdateHost", "updates.example.test")
      .set("PelmoraUpdatePath", "/m/manifest.txt")
      .set(UpdateFramework::feedURLKey, "https://updates.example.test/m/appcast.xml")
      .set(UpdateFramework::publicKeyKey, std::string(QuayfreshMain::builtInPublicKey()));
  return info;
}

// A transport that records its requests and answers each at once with a scripted result, or
// keeps the completion when there is none.
class FakeTransport final : public UpdateTransport {
 public:
  void fetch(const UpdateRequest& request, std::function<void(FetchResult)> completion) override {
    requests.push_back(request);
    if (answer) {
      completion(*answer);
    } else {
      // Holds one completion, so a second unanswered fetch replaces the first.
      pending = std::move(completion);
    }
  }
  std::optional<FetchResult> answer;
  std::vector<UpdateRequest> requests;
  std::function<void(FetchResult)> pending;
};

// A QuayfreshMain on a main queue the test drains, over the simulated framework and an
// in-process notification center, with the information dictionary the test sets.
class QuayfreshMainTest : public ::testing::Test {
 protected:
  QuayfreshMain::Environment environment() {
    QuayfreshMain::Environment e;
    e.info = [this]() -> std::optional<vidoduro::json::Value> { return info; };
    e.transport = [this](const std::string& host) -> std::shared_ptr<UpdateTransport> {
      transportHosts.push_back(host);
      return transport;
    };
    e.systemVersion = [] { return Version3{14, 2, 0}; };
    e.makeController = framework->controllerFactory();
    e.mainQueue = queue;
    e.notificationCenter = center;
    e.bundleIdentifier = [this]() -> std::optional<std::string> {
      const vidoduro::json::Value* id = info ? info->find("CFBundleIdentifier") : nullptr;
      if (id == nullptr) return std::nullopt;
      return id->asString();
    };
    return e;
  }

  // Use these two after a call that makes the controller, such as installUpdates() or
  // configureAutomaticUpdates().
  SimulatedUpdaterController& controller() { return *framework->controller(); }
  SimulatedUpdater& updater() { return controller().simulatedUpdater(); }

  // Collects every text a block receives.
  struct Texts {
    // Shared with the blocks, which therefore stay usable after this Texts is gone.
    std::shared_ptr<std::vector<std::string>> received = std::make_shared<std::vector<std::string>>();
    QuayfreshMain::TextBlock block() const {
      return [r = received](std::string_view text) { r->emplace_back(text); };
    }
    std::size_t size() const { return received->size(); }
    const std::string& operator[](std::size_t i) const { return received->at(i); }
  };

  std::optional<vidoduro::json::Value> info = trustedInfo();
  std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
  std::shared_ptr<SimulatedUpdateFramework> framework =
      SimulatedUpdateFramework::make(queue, [this]() -> std::optional<vidoduro::json::Value> { return info; });
  std::shared_ptr<InProcessNotificationCenter> center = std::make_shared<InProcessNotificationCenter>();
  std::shared_ptr<FakeTransport> fakeTransport = std::make_shared<FakeTransport>();
  std::shared_ptr<UpdateTransport> transport = fakeTransport;
  std::vector<std::string> transportHosts;
  // Declared last because environment() copies the queue, framework and center, which must already
  // be initialised. It also makes this reference the first to be dropped, before the members its
  // closures read.
  std::shared_ptr<QuayfreshMain> main = QuayfreshMain::make(environment());
};

}  // namespace quayfresh::testing
