// The resource files the install lays into the helper's bundle, checked the way the helper
// reads them.
#include <gtest/gtest.h>

#include "Platform/Bundle/BundleTestFolder.hpp"
#include "Platform/Bundle/PropertyList.hpp"
#include "Platform/LaunchAgent/SystemdUserAgents.hpp"
#include "Quaymate/HelperAgent.hpp"
#include "Quaymate/Setup/HelperAgentService.hpp"
#include "Quaymate/Setup/HelperUpdates.hpp"
#include "Quaymate/Setup/SetupMode.hpp"
#include "VidoDuro/Protocol/HelperProtocol.hpp"

namespace {
namespace fs = std::filesystem;

// Lays out a bundle from the two shipped property lists alone. No executable is copied, so tests
// on this fixture can check the path of the program but not run it. The folder is declared before
// the app path because that path is built from it.
struct ShippedBundle {
  bundletest::TempFolder folder;
  fs::path app = folder / "Quaymate.app";
  ShippedBundle() {
    const fs::path resources = VD_RESOURCES_DIR;
    // Also creates Contents, which the first copy needs: copy_file makes no folders and throws
    // when its target folder is missing.
    fs::create_directories(app / "Contents" / "Library" / "LaunchAgents");
    fs::copy_file(resources / "Info.plist", app / "Contents" / "Info.plist");
    fs::copy_file(
        resources / "LaunchAgents" / "com.Orvell.Pelmora.Helper.plist",
        app / "Contents" / "Library" / "LaunchAgents" / "com.Orvell.Pelmora.Helper.plist");
  }
};

TEST(ShippedBundle, InformationDictionaryNamesTheHelper) {
  ShippedBundle b;
  const platform::Bundle bundle(b.app);
  EXPECT_EQ(bundle.identifier(), std::optional<std::string>("com.Orvell.Pelmora.Helper"));
  // The expected path is found although no file exists there, so it has to come from the
  // dictionary and the bundle layout.
  EXPECT_EQ(bundle.executablePath(),
            std::optional<fs::path>(b.app / "Contents" / "MacOS" / "Quaymate"));
  EXPECT_TRUE(quaymate::isHelperBundle(bundle));
}

TEST(ShippedBundle, LoginItemRunsTheHelperAsAgent) {
  ShippedBundle b;
  platform::SystemdUserAgents agents({b.app, b.folder / "config", nullptr, nullptr});
  quaymate::LaunchAgentService service(agents);
  EXPECT_EQ(service.state(), quaymate::HelperAgentState::notRegistered);
  // The unit text is read before registration, so it must be available while the agent is not
  // registered.
  const std::string unit = agents.unitText(quaymate::LaunchAgentService::plistName);
  // Path and argument are quoted separately, which keeps a path with spaces in one piece. The
  // newline right after "--agent" shows that no further argument follows.
  EXPECT_NE(unit.find("ExecStart=\"" + (b.app / "Contents" / "MacOS" / "Quaymate").string() +
                      "\" \"--agent\"\n"),
            std::string::npos)
      << unit;
  service.registerAgent();
  EXPECT_EQ(service.state(), quaymate::HelperAgentState::enabled);
  service.unregisterAgent();
  EXPECT_EQ(service.state(), quaymate::HelperAgentState::notRegistered);
}

TEST(ShippedBundle, LoginItemDeclaresTheAgentsService) {
  // Reads the shipped file in place, since the test needs no bundle around it. The assertions
  // below stop the test before a missing value could be dereferenced.
  const std::optional<vidoduro::json::Value> plist = platform::PropertyList::readDictionary(
      fs::path(VD_RESOURCES_DIR) / "LaunchAgents" / "com.Orvell.Pelmora.Helper.plist");
  ASSERT_TRUE(plist.has_value());
  const vidoduro::json::Value* services = plist->find("MachServices");
  ASSERT_NE(services, nullptr);
  ASSERT_TRUE(services->isObject());
  // The key is computed from the team ID in code, so changing the ID or the name scheme without
  // changing the property list makes this lookup return null.
  const vidoduro::json::Value* service =
      services->find(vidoduro::HelperProtocol::machServiceName(quaymate::HelperAgent::teamID));
  ASSERT_NE(service, nullptr);
  EXPECT_TRUE(service->asBool());
}

#ifdef VD_QUAYFRESH_PLUGIN
TEST(ShippedBundle, UpdaterFrameworkIsFoundByItsInformationDictionary) {
  ShippedBundle b;
  const fs::path framework = quaymate::HelperUpdates::frameworkUrl(platform::Bundle(b.app));
  // Creates the framework folder along with Resources, so both copies below have a target.
  fs::create_directories(framework / "Resources");
  // The path is joined from adjacent literals, so VD_RESOURCES_DIR must expand to a string
  // literal.
  fs::copy_file(VD_RESOURCES_DIR "/Quayfresh.framework/Info.plist",
                framework / "Resources" / "Info.plist");
  // The built plugin is stored under the plain name "Quayfresh", whatever its file is called in
  // the build.
  fs::copy_file(VD_QUAYFRESH_PLUGIN, framework / "Quayfresh");
  EXPECT_TRUE(quaymate::HelperUpdates::load(framework, b.app).has_value());
}
#endif

}  // namespace
