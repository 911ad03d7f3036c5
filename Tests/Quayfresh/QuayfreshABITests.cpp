// The plugin loaded at run time through its C interface, as the helper loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <mutex>
#include <string>

#include "Quayfresh/QuayfreshABI.h"

namespace {

// Collects the texts a block receives and counts its releases.
struct Recorder {
  // Guards texts, because the plugin may call the block from its own queue thread while the test
  // reads.
  std::mutex mutex;
  std::vector<std::string> texts;
  std::atomic<int> releases{0};
  // Fulfilled by the first text only, since setting a promise twice throws.
  std::promise<void> answered;

  // The block points back at this recorder, so the recorder has to stay alive until the release
  // callback has run.
  QuayfreshTextBlock block() {
    return QuayfreshTextBlock{[](void* c, const char* text) {
                                auto* self = static_cast<Recorder*>(c);
                                std::lock_guard<std::mutex> guard(self->mutex);
                                // Makes an own copy, so the recorder does not depend on the
                                // plugin's buffer after the call returns.
                                self->texts.emplace_back(text);
                                if (self->texts.size() == 1) self->answered.set_value();
                              },
                              this, [](void* c) { ++static_cast<Recorder*>(c)->releases; }};
  }
  bool waitForAnswer() {
    // A promise hands out its future once, so this can be called only once per recorder. The ten
    // seconds keep a missing answer from hanging the run.
    return answered.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  }
};

// The plugin's functions, looked up by name.
struct Plugin {
  void* handle = nullptr;
  // decltype takes the signature from the header without using the function, so the test needs no
  // link to the plugin and the types follow the header.
  decltype(&quayfresh_main_create) create = nullptr;
  decltype(&quayfresh_main_create_with_queue) createWithQueue = nullptr;
  decltype(&quayfresh_main_destroy) destroy = nullptr;
  decltype(&quayfresh_main_responds_to) respondsTo = nullptr;
  decltype(&quayfresh_main_abi_version) abiVersion = nullptr;
  decltype(&quayfresh_main_install_updates_with_completion) installWithCompletion = nullptr;
  decltype(&quayfresh_main_observe_pending_update) observePending = nullptr;
  decltype(&quayfresh_main_describe) describe = nullptr;
  decltype(&quayfresh_main_check_with_request) check = nullptr;
  decltype(&quayfresh_free_text) freeText = nullptr;

  // Loaded once and kept for the process: its queue thread runs the plugin's code.
  static const Plugin& shared() {
    static const Plugin plugin = [] {
      Plugin p;
      // RTLD_NOW makes an unresolved symbol fail here instead of at the first call, and RTLD_LOCAL
      // keeps the plugin's names out of the global scope, so they are reached through this handle.
      p.handle = dlopen(QUAYFRESH_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
      // Returning before any dlsym call keeps the loader's error text for the message in SetUp.
      if (p.handle == nullptr) return p;
      auto find = [&](auto& function, const char* name) {
        // dlsym gives null for a name that is not exported, and the field then stays null.
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(p.handle, name));
      };
      find(p.create, "quayfresh_main_create");
      find(p.createWithQueue, "quayfresh_main_create_with_queue");
      find(p.destroy, "quayfresh_main_destroy");
      find(p.respondsTo, "quayfresh_main_responds_to");
      find(p.abiVersion, "quayfresh_main_abi_version");
      find(p.installWithCompletion, "quayfresh_main_install_updates_with_completion");
      find(p.observePending, "quayfresh_main_observe_pending_update");
      find(p.describe, "quayfresh_main_describe");
      find(p.check, "quayfresh_main_check_with_request");
      find(p.freeText, "quayfresh_free_text");
      return p;
    }();
    return plugin;
  }
};

class QuayfreshABI : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(plugin.handle, nullptr) << dlerror();
    ASSERT_NE(plugin.create, nullptr);
    ASSERT_NE(plugin.freeText, nullptr);
  }
  const Plugin& plugin = Plugin::shared();
};

TEST_F(QuayfreshABI, LoadsAsTheHelperExpectsAndExportsOnlyItsInterface) {
  QuayfreshMain* main = plugin.create();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(plugin.respondsTo(main, "abiVersion"), 1);
  EXPECT_EQ(plugin.respondsTo(main, "installUpdatesWithCompletion:"), 1);
  EXPECT_EQ(plugin.respondsTo(main, "checkWithRequest:completion:"), 1);
  EXPECT_EQ(plugin.respondsTo(main, "uninstall"), 0);
  EXPECT_EQ(plugin.respondsTo(main, nullptr), 0);
  EXPECT_EQ(plugin.abiVersion(main), 1);
  // This is the mangled C++ name of QuayfreshMain::make taking an Environment; it must not be
  // visible outside the plugin. The spelling depends on the signature and has to follow it, or the
  // lookup would find nothing for the wrong reason.
  EXPECT_EQ(dlsym(plugin.handle, "_ZN9quayfresh13QuayfreshMain4makeENS0_11EnvironmentE"), nullptr);
  plugin.destroy(main);
}

TEST_F(QuayfreshABI, OutsideABundleTheInstallerIsRefusedAndDescribeIsUnconfigured) {
  QuayfreshMain* main = plugin.create();
  char* description = plugin.describe(main);
  ASSERT_NE(description, nullptr);
  EXPECT_STREQ(description, R"({"configured":false,"userAgent":"Pelmora-UpdateCheck\/1"})");
  // The text belongs to the caller and goes back through the plugin's own function, not through
  // free or delete.
  plugin.freeText(description);

  Recorder install;
  plugin.installWithCompletion(main, install.block());
  // The refusal arrives during the call itself, so the texts can be read at once without waiting
  // or locking.
  ASSERT_EQ(install.texts.size(), 1u);
  EXPECT_EQ(install.texts[0], R"({"outcome":"invalid","reason":"installer"})");
  EXPECT_EQ(install.releases, 1);
  plugin.destroy(main);
}

TEST_F(QuayfreshABI, CheckAnswersLaterOnThePluginsOwnQueue) {
  QuayfreshMain* main = plugin.create();
  Recorder check;
  plugin.check(main, R"({"currentBuild":12})", check.block());
  ASSERT_TRUE(check.waitForAnswer());
  {
    std::lock_guard<std::mutex> guard(check.mutex);
    EXPECT_EQ(check.texts[0], R"({"outcome":"invalid","reason":"notConfigured","userAgent":"Pelmora-UpdateCheck\/1"})");
  }
  plugin.destroy(main);
  // The release may come shortly after the text, on the queue thread, so it is polled for up to
  // one second (100 waits of 10 ms). It has to happen before the recorder goes out of scope.
  for (int i = 0; i < 100 && check.releases == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(check.releases, 1);
}

TEST_F(QuayfreshABI, HostQueueReceivesTheReplyAndBlocksAreReleasedOnce) {
  EXPECT_EQ(plugin.createWithQueue(nullptr), nullptr);
  // Declared before the plugin object and drained by the test, so nothing runs until the loop
  // below calls it.
  std::deque<std::pair<void (*)(void*), void*>> jobs;
  QuayfreshMainQueue queue{[](void* q, void (*work)(void*), void* context) {
                             static_cast<std::deque<std::pair<void (*)(void*), void*>>*>(q)->emplace_back(work, context);
                           },
                           &jobs};
  QuayfreshMain* main = plugin.createWithQueue(&queue);
  ASSERT_NE(main, nullptr);

  Recorder check;
  plugin.check(main, "not json", check.block());
  // The reply must go through the queue even when it is known at once; a direct call would already
  // have left a text here.
  EXPECT_TRUE(check.texts.empty());
  ASSERT_EQ(jobs.size(), 1u);
  while (!jobs.empty()) {
    auto [work, context] = jobs.front();
    // The job is copied and removed before it runs, because it may append further jobs to the same
    // deque.
    jobs.pop_front();
    work(context);
  }
  ASSERT_EQ(check.texts.size(), 1u);
  // Text that is not JSON gets the same answer as a valid request, since the missing configuration
  // decides the outcome.
  EXPECT_EQ(check.texts[0], R"({"outcome":"invalid","reason":"notConfigured","userAgent":"Pelmora-UpdateCheck\/1"})");
  EXPECT_EQ(check.releases, 1);

  Recorder first;
  Recorder second;
  plugin.observePending(main, first.block());
  // A second observer replaces the first, which is released at once; the second is held until the
  // plugin object is destroyed.
  plugin.observePending(main, second.block());
  EXPECT_EQ(first.releases, 1);
  EXPECT_EQ(second.releases, 0);
  plugin.destroy(main);
  EXPECT_EQ(second.releases, 1);
}

}  // namespace
