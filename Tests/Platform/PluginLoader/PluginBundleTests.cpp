/*
 * Checks that plugin libraries load only from inside an app's bundle and that their principal
 * class can be found and used. The tests build framework folders on disk and pass the app's folder
 * as the boundary. From there, control goes from the loaded bundle to its principal class, then to
 * an instance, then to plain functions looked up by selector.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Platform/Bundle/BundleTestFolder.hpp"
#include "Platform/PluginLoader/PluginBundle.hpp"
#include "Platform/PluginLoader/PrincipalClass.hpp"

namespace {
namespace fs = std::filesystem;

// A colon inside a selector becomes an underscore and a closing one is dropped, so
// "checkWithRequest:completion:" gives "check_with_request_completion". Names that are not plain
// identifiers give an empty string.
TEST(PluginNames, SelectorsAndClassesBecomeSnakeCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"QuayfreshMain", "quayfresh_main"},
      {"abiVersion", "abi_version"},
      {"installUpdatesWithCompletion:", "install_updates_with_completion"},
      {"checkWithRequest:completion:", "check_with_request_completion"},
      {"URLTask", "url_task"},
      {"describe", "describe"},
      {"version2Number", "version2_number"},
      {"", ""},
      {"has space", ""},
      {"9lives", ""},
      {"a::b", ""},
      {"drop;table", ""},
  };
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(platform::snakeCaseName(name), expected);
  }
}

// A helper bundle in a temporary folder, with a framework made from a test plugin.
struct PluginFixture {
  // Declared before the paths because their initialisers use it.
  bundletest::TempFolder folder;
  fs::path app = folder / "Quaymate.app";
  fs::path frameworks = app / "Contents" / "Frameworks";
  PluginFixture() { fs::create_directories(frameworks); }
};

TEST(PluginLoading, LoadsAPluginInsideTheBundleAndMakesItsObject) {
  PluginFixture f;
  const fs::path framework = bundletest::makeFramework(f.frameworks, VD_TEST_UPDATER_GOOD);
  std::string failure;
  std::shared_ptr<platform::PluginBundle> code =
      platform::PluginBundle::load(framework, f.app, &failure);
  ASSERT_NE(code, nullptr) << failure;
  std::optional<platform::PrincipalClass> principal = code->principalClass();
  ASSERT_TRUE(principal.has_value());
  EXPECT_EQ(principal->prefix(), "quayfresh_main");
  std::shared_ptr<platform::PluginObject> object = principal->makeInstance();
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->respondsTo("abiVersion"));
  EXPECT_FALSE(object->respondsTo("configureAutomaticChecks:"));
  // The template argument is the type of the plain function, so the object has to be passed by
  // hand as its first argument.
  auto* version = object->method<std::int64_t(void*)>("abiVersion");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version(object->object()), 1);
  // Not answered by the object: no function, even where the library might have one.
  EXPECT_EQ(object->method<void(void*)>("describe"), nullptr);

  // Asks the library itself how many of its objects are alive: 1 while `object` is held, 0 after
  // the reset. `code` is still held here, which keeps the function's library in use.
  auto* objects = reinterpret_cast<int (*)()>(code->symbol("test_updater_objects"));
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(objects(), 1);
  object.reset();
  EXPECT_EQ(objects(), 0);
}

TEST(PluginLoading, NeverLoadsCodeFromOutsideTheBundle) {
  PluginFixture f;
  bundletest::TempFolder elsewhere;
  const fs::path outside = bundletest::makeFramework(elsewhere.path, VD_TEST_UPDATER_GOOD);
  std::string failure;
  EXPECT_EQ(platform::PluginBundle::load(outside, f.app, &failure), nullptr);
  EXPECT_NE(failure.find("outside"), std::string::npos) << failure;

  // A path that only looks as if it were inside.
  EXPECT_EQ(
      platform::PluginBundle::load(
          f.frameworks / ".." / ".." / ".." / outside.lexically_relative(f.folder.path), f.app),
      nullptr);

  // A framework folder that links out of the bundle.
  fs::create_directory_symlink(outside, f.frameworks / "Quayfresh.framework");
  EXPECT_EQ(platform::PluginBundle::load(f.frameworks / "Quayfresh.framework", f.app), nullptr);
  // The link has to go before a real folder takes its name, or the steps below would reach through
  // it into the outside framework.
  fs::remove(f.frameworks / "Quayfresh.framework");

  // A framework inside whose executable links out of the bundle.
  const fs::path inside = f.frameworks / "Quayfresh.framework";
  // The folder and its Info.plist are real here, so only the executable leads out of the bundle.
  fs::create_directories(inside / "Resources");
  fs::copy_file(outside / "Resources" / "Info.plist", inside / "Resources" / "Info.plist");
  fs::create_symlink(outside / "Quayfresh", inside / "Quayfresh");
  // Cleared so that the text left by the first load cannot satisfy the check below.
  failure.clear();
  EXPECT_EQ(platform::PluginBundle::load(inside, f.app, &failure), nullptr);
  EXPECT_NE(failure.find("outside"), std::string::npos) << failure;
}

TEST(PluginLoading, AnswersNothingForBundlesWithoutLoadableCode) {
  PluginFixture f;
  EXPECT_EQ(platform::PluginBundle::load(f.frameworks / "Quayfresh.framework", f.app), nullptr);
  const fs::path framework = f.frameworks / "Quayfresh.framework";
  bundletest::writeFile(framework / "Quayfresh", "not a library");
  std::string failure;
  EXPECT_EQ(platform::PluginBundle::load(framework, f.app, &failure), nullptr);
  EXPECT_NE(failure.find("does not load"), std::string::npos) << failure;
}

TEST(PluginLoading, APrincipalClassNeedsItsNameAndTheBaseFunctions) {
  PluginFixture f;
  const fs::path framework = bundletest::makeFramework(f.frameworks, VD_TEST_UPDATER_GOOD);
  std::shared_ptr<platform::PluginBundle> code = platform::PluginBundle::load(framework, f.app);
  ASSERT_NE(code, nullptr);
  EXPECT_FALSE(platform::PrincipalClass::find(code, "OtherClass").has_value());
  EXPECT_FALSE(platform::PrincipalClass::find(code, "quayfresh main").has_value());
  // Rewrites the plist without a principal class after the library has loaded. The lookup then
  // finds nothing, so the name is not remembered from loading time.
  bundletest::writeFile(
      framework / "Resources" / "Info.plist",
      bundletest::plist(bundletest::stringEntry("CFBundleExecutable", "Quayfresh")));
  EXPECT_FALSE(code->principalClass().has_value());
}

}  // namespace
