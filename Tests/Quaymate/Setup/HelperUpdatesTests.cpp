/*
 * Tests how the helper loads an updater plugin from a framework inside its own bundle and turns it
 * into an action that can be called. A fixture puts one plugin variant into a temporary app,
 * HelperUpdates::load opens it, and PluginControls then reaches into the same loaded library to
 * read its counters and to deliver the delayed answer. The controls have to be fetched after the
 * load, because they only find a library that is already in the process.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "Platform/Bundle/BundleTestFolder.hpp"
#include "Quaymate/Setup/HelperUpdates.hpp"

namespace {
namespace fs = std::filesystem;

// The test controls of a stand-in plugin that is already loaded.
struct PluginControls {
  // All four stay null until the library is found. dlsym gives untyped addresses, so these
  // signatures must match the test_updater_* functions exactly.
  int (*installs)() = nullptr;
  int (*objects)() = nullptr;
  int (*pending)() = nullptr;
  int (*finish)(const char*) = nullptr;

  static PluginControls of(const fs::path& library) {
    PluginControls controls;
    // RTLD_NOLOAD gives a handle only if the library is already loaded and never loads it, so
    // asking can't falsify the answer. The handle stays open, which keeps the function pointers
    // valid.
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return controls;
    controls.installs = reinterpret_cast<int (*)()>(::dlsym(handle, "test_updater_installs"));
    controls.objects = reinterpret_cast<int (*)()>(::dlsym(handle, "test_updater_objects"));
    controls.pending = reinterpret_cast<int (*)()>(::dlsym(handle, "test_updater_pending"));
    controls.finish =
        reinterpret_cast<int (*)(const char*)>(::dlsym(handle, "test_updater_finish"));
    return controls;
  }
  bool loaded() const { return finish != nullptr; }
};

// Members are initialised in the order of their declaration: app is built from folder, and bundle
// from app.
struct UpdaterFixture {
  bundletest::TempFolder folder;
  fs::path app = folder / "Quaymate.app";
  platform::Bundle bundle{app};
  fs::path framework() const { return quaymate::HelperUpdates::frameworkUrl(bundle); }
  void install(const fs::path& library) {
    bundletest::makeFramework(app / "Contents" / "Frameworks", library);
  }
};

TEST(UpdaterLoading, FindsTheFrameworkInsideTheBundle) {
  EXPECT_EQ(quaymate::HelperUpdates::frameworkUrl(platform::Bundle("/a/Quaymate.app")),
            fs::path("/a/Quaymate.app/Contents/Frameworks/Quayfresh.framework"));
}

TEST(UpdaterLoading, OffersNoActionForUnfitPlugins) {
  const std::pair<const char*, const char*> cases[] = {
      {"abiVersion 2", VD_TEST_UPDATER_ABI2},
      {"no install method", VD_TEST_UPDATER_NOINSTALL},
      {"no abiVersion", VD_TEST_UPDATER_NOABI},
  };
  for (const auto& [name, library] : cases) {
    SCOPED_TRACE(name);
    UpdaterFixture f;
    f.install(library);
    EXPECT_FALSE(quaymate::HelperUpdates::load(f.framework(), f.app).has_value());
    // The object made to ask was let go.
    const PluginControls controls = PluginControls::of(f.framework() / "Quayfresh");
    // A refused plugin has still been loaded, so its counter can be read: one object created and
    // one destroyed leaves 0.
    ASSERT_TRUE(controls.loaded());
    EXPECT_EQ(controls.objects(), 0);
  }
  UpdaterFixture none;
  EXPECT_FALSE(quaymate::HelperUpdates::load(none.framework(), none.app).has_value());
}

TEST(UpdaterLoading, NeverLoadsAPluginFromOutsideTheBundle) {
  UpdaterFixture f;
  bundletest::TempFolder elsewhere;
  // This is the variant that loads successfully from inside a bundle, so only its location can
  // cause the refusal.
  const fs::path outside = bundletest::makeFramework(elsewhere.path, VD_TEST_UPDATER_GOOD);
  EXPECT_FALSE(quaymate::HelperUpdates::load(outside, f.app).has_value());
  fs::create_directories(f.framework().parent_path());
  // The path now lies inside the bundle but leads out of it through the link, so comparing the
  // path as written would not be enough.
  fs::create_directory_symlink(outside, f.framework());
  EXPECT_FALSE(quaymate::HelperUpdates::load(f.framework(), f.app).has_value());
  // Neither attempt ran the plugin's code.
  EXPECT_FALSE(PluginControls::of(outside / "Quayfresh").loaded());
}

TEST(UpdaterLoading, TheActionStartsAnUpdateThatAnswersLater) {
  UpdaterFixture f;
  f.install(VD_TEST_UPDATER_GOOD);
  std::optional<quaymate::InstallUpdates> action =
      quaymate::HelperUpdates::load(f.framework(), f.app);
  ASSERT_TRUE(action.has_value());
  const PluginControls controls = PluginControls::of(f.framework() / "Quayfresh");
  ASSERT_TRUE(controls.loaded());
  // The plugin object lives as long as the action does: one now, none after the reset at the end.
  EXPECT_EQ(controls.objects(), 1);

  std::vector<std::string> answers;
  // The plugin keeps this callback until finish is called, so `answers` must live at least that
  // long.
  EXPECT_TRUE((*action)([&answers](std::string text) { answers.push_back(std::move(text)); }));
  EXPECT_EQ(controls.installs(), 1);
  EXPECT_EQ(controls.pending(), 1);
  EXPECT_TRUE(answers.empty());
  // A second request while one is pending is answered at once.
  EXPECT_TRUE((*action)([&answers](std::string text) { answers.push_back("second " + text); }));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], "second {\"outcome\":\"invalid\",\"reason\":\"busy\"}");
  // finish returns 1 because a request was kept, and it calls the callback before returning, so
  // the answer can be checked straight away.
  EXPECT_EQ(controls.finish("{\"outcome\":\"installed\"}"), 1);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1], "{\"outcome\":\"installed\"}");

  action.reset();
  EXPECT_EQ(controls.objects(), 0);
}

}  // namespace

#ifdef VD_QUAYFRESH_PLUGIN
namespace {

TEST(UpdaterLoading, TheUpdaterPluginSpeaksTheHelpersInterface) {
  UpdaterFixture f;
  f.install(VD_QUAYFRESH_PLUGIN);
  // Loading only: the action itself would start a real update check.
  EXPECT_TRUE(quaymate::HelperUpdates::load(f.framework(), f.app).has_value());
}

}  // namespace
#endif
