/*
 * Checks the agent manager that turns a property list inside an app bundle into a systemd user
 * unit. Its status follows the files on disk: no property list is notFound, no unit is
 * notRegistered, a unit with the right link in default.target.wants is enabled, and a unit without
 * it is requiresApproval. Each test builds its own bundle and configuration folder, changes files
 * there and asks again. The systemctl calls are recorded in order, so the tests can also tell when
 * nothing should have been run.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "Platform/Bundle/BundleTestFolder.hpp"
#include "Platform/LaunchAgent/SystemdUserAgents.hpp"
#include "VidoDuro/Support/FaultInjectingSystemCalls.hpp"

namespace {
namespace fs = std::filesystem;
using platform::AppServiceStatus::enabled;
using platform::AppServiceStatus::notFound;
using platform::AppServiceStatus::notRegistered;
using platform::AppServiceStatus::requiresApproval;

constexpr std::string_view plistName = "com.Orvell.Pelmora.Helper.plist";

// The program is a path relative to the bundle, and tests pass others to have them refused or
// quoted. The first of the ProgramArguments is the program's own name; in the unit the full path
// takes its place and "--agent" follows.
std::string agentPlist(std::string_view program = "Contents/MacOS/Quaymate") {
  return bundletest::plist(
      bundletest::stringEntry("Label", "com.Orvell.Pelmora.Helper") +
      bundletest::stringEntry("BundleProgram", program) +
      "<key>ProgramArguments</key><array><string>Quaymate</string><string>--agent</string>"
      "</array>\n");
}

// A bundle with the agent's property list and a configuration folder, both temporary; the
// systemctl calls are recorded, never run.
struct AgentFixture {
  // The order of these members matters: `agents` is initialised last from the folder, the bundle
  // and the stream, and its callback writes to `calls`. The callback holds `this`, so a fixture
  // must not be copied or moved.
  bundletest::TempFolder folder;
  // The space in "My Apps" makes the unit depend on correct quoting in each test that registers.
  fs::path bundle = folder / "My Apps" / "Quaymate.app";
  std::vector<std::vector<std::string>> calls;
  std::ostringstream out;
  platform::SystemdUserAgents agents{
      platform::SystemdUserAgents::Options{bundle, folder / "config",
                                           [this](const std::vector<std::string>& arguments) {
                                             calls.push_back(arguments);
                                             return true;
                                           },
                                           &out}};

  AgentFixture() { writePlist(agentPlist()); }
  void writePlist(const std::string& text) {
    bundletest::writeFile(bundle / "Contents" / "Library" / "LaunchAgents" / std::string(plistName),
                          text);
  }
  fs::path unit() const {
    return folder / "config" / "systemd" / "user" / "com.Orvell.Pelmora.Helper.service";
  }
  // The place where systemctl --user enable puts the link for a unit wanted by default.target.
  fs::path link() const {
    return folder / "config" / "systemd" / "user" / "default.target.wants" /
           "com.Orvell.Pelmora.Helper.service";
  }
};

TEST(SystemdUserAgents, RegisteringWritesAndEnablesTheUnit) {
  AgentFixture f;
  EXPECT_EQ(f.agents.status(plistName), notRegistered);
  f.agents.registerAgent(plistName);
  EXPECT_EQ(f.agents.status(plistName), enabled);
  EXPECT_TRUE(fs::is_symlink(f.link()));
  EXPECT_EQ(fs::read_symlink(f.link()), f.unit());
  const std::string text = bundletest::readFile(f.unit());
  EXPECT_NE(text.find("ExecStart=\"" + (f.bundle / "Contents/MacOS/Quaymate").string() +
                      "\" \"--agent\"\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("WantedBy=default.target\n"), std::string::npos);
  EXPECT_NE(text.find("X-LaunchAgentPlist=com.Orvell.Pelmora.Helper.plist\n"), std::string::npos);
  // The reload comes first because systemd must read the new unit file before it can start it.
  const std::vector<std::vector<std::string>> expected{
      {"daemon-reload"}, {"start", "com.Orvell.Pelmora.Helper.service"}};
  EXPECT_EQ(f.calls, expected);
  // Registering an enabled agent changes nothing.
  f.agents.registerAgent(plistName);
  EXPECT_EQ(f.calls.size(), 2u);
}

TEST(SystemdUserAgents, AFailedUnitWriteIsReportedAndLeavesNothingBehind) {
  using vidoduro::FaultInjectingSystemCalls;
  using vidoduro::SystemCall;
  // Each case makes one system call fail at a different stage of writing the unit: filling the
  // file, flushing it, and moving it to its final name.
  const struct {
    const char* name;
    FaultInjectingSystemCalls::Fault fault;
    const char* message;
  } cases[] = {
      {"disk full", FaultInjectingSystemCalls::Fault::failing(SystemCall::write, ENOSPC),
       "No space left on device"},
      {"file flush", FaultInjectingSystemCalls::Fault::failing(SystemCall::fsync, EIO, 1),
       "Input/output error"},
      {"rename", FaultInjectingSystemCalls::Fault::failing(SystemCall::renameat, EIO),
       "Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AgentFixture f;
    {
      // The faults apply within this block alone, so the checks and the second attempt below use
      // the real calls.
      FaultInjectingSystemCalls faults;
      faults.add(c.fault);
      const vidoduro::ScopedSystemCalls installed(faults);
      try {
        f.agents.registerAgent(plistName);
        ADD_FAILURE() << "registered despite the failed write";
      } catch (const platform::LaunchAgentError& error) {
        EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
      }
    }
    EXPECT_EQ(f.agents.status(plistName), notRegistered);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(f.unit().parent_path())) {
      left.push_back(entry.path().filename().string());
    }
    // The folder for the link is made before the unit is written, so it is what remains.
    EXPECT_EQ(left, std::vector<std::string>{"default.target.wants"});  // no unit, no temporary
    EXPECT_TRUE(f.calls.empty());
    f.agents.registerAgent(plistName);  // a later attempt goes through
    EXPECT_EQ(f.agents.status(plistName), enabled);
  }
}

TEST(SystemdUserAgents, UnregisteringStopsAndRemovesTheUnit) {
  AgentFixture f;
  f.agents.registerAgent(plistName);
  // Forget the calls made by registering, so that front() below is the first call of
  // unregistering.
  f.calls.clear();
  f.agents.unregisterAgent(plistName);
  EXPECT_EQ(f.agents.status(plistName), notRegistered);
  // symlink_status looks at the link itself. Plain exists would follow it and report false for a
  // link left dangling once the unit is gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.link())));
  EXPECT_FALSE(fs::exists(f.unit()));
  ASSERT_FALSE(f.calls.empty());
  EXPECT_EQ(f.calls.front(),
            (std::vector<std::string>{"stop", "com.Orvell.Pelmora.Helper.service"}));
  // Nothing registered: nothing to do, and no failure.
  f.calls.clear();
  f.agents.unregisterAgent(plistName);
  EXPECT_TRUE(f.calls.empty());
}

TEST(SystemdUserAgents, ADisabledUnitWaitsForTheUser) {
  AgentFixture f;
  f.agents.registerAgent(plistName);
  // Removing the link while keeping the unit is what systemctl --user disable does.
  fs::remove(f.link());
  EXPECT_EQ(f.agents.status(plistName), requiresApproval);
  // Registering must not undo that choice: it fails and leaves the status as it was.
  EXPECT_THROW(f.agents.registerAgent(plistName), platform::LaunchAgentError);
  EXPECT_EQ(f.agents.status(plistName), requiresApproval);
  f.agents.openLoginItemsSettings();
  EXPECT_NE(f.out.str().find((f.folder / "config" / "systemd" / "user").string()),
            std::string::npos);
  EXPECT_NE(f.out.str().find("systemctl --user enable"), std::string::npos);
  // A stale link pointing elsewhere does not count as enabled either.
  fs::create_symlink(f.folder / "elsewhere.service", f.link());
  EXPECT_EQ(f.agents.status(plistName), requiresApproval);
}

TEST(SystemdUserAgents, AMissingPropertyListIsNotFound) {
  AgentFixture f;
  fs::remove(f.bundle / "Contents" / "Library" / "LaunchAgents" / std::string(plistName));
  EXPECT_EQ(f.agents.status(plistName), notFound);
  EXPECT_THROW(f.agents.registerAgent(plistName), platform::LaunchAgentError);
  EXPECT_FALSE(fs::exists(f.unit()));
  // Names that would leave the LaunchAgents folder, or lack the .plist ending, are answered as not
  // found and not with an exception.
  EXPECT_EQ(f.agents.status("../evil.plist"), notFound);
  EXPECT_EQ(f.agents.status("no-suffix"), notFound);
}

TEST(SystemdUserAgents, RefusesProgramsOutsideTheBundle) {
  // Three ways out: an absolute path, which would replace the bundle path when joined to it, a
  // path that climbs at once, and one that starts inside and resolves to ../x.
  for (const char* program : {"/usr/bin/true", "../../elsewhere", "Contents/../../x"}) {
    SCOPED_TRACE(program);
    AgentFixture f;
    f.writePlist(agentPlist(program));
    EXPECT_THROW(f.agents.registerAgent(plistName), platform::LaunchAgentError);
    EXPECT_FALSE(fs::exists(f.unit()));
  }
}

TEST(SystemdUserAgents, QuotesTheCommandLineForSystemd) {
  AgentFixture f;
  // Without the C++ escapes the name is Quay "mate" 100% $HOME\x. In the unit the quotes and the
  // backslash get a backslash, while % and $ are doubled, because systemd would otherwise expand
  // them as specifier and variable.
  f.writePlist(agentPlist("Contents/MacOS/Quay \"mate\" 100% $HOME\\x"));
  const std::string text = f.agents.unitText(plistName);
  EXPECT_NE(text.find("/Contents/MacOS/Quay \\\"mate\\\" 100%% $$HOME\\\\x\" \"--agent\""),
            std::string::npos)
      << text;
  // A line break would end the ExecStart line and let the rest be read as a new one, so it is
  // refused rather than quoted.
  f.writePlist(agentPlist("Contents/MacOS/Quay\nmate"));
  EXPECT_THROW(f.agents.unitText(plistName), platform::LaunchAgentError);
}

TEST(SystemdUserAgents, LeavesUnitsItDidNotWriteAlone) {
  AgentFixture f;
  // A unit of the same name with other contents. It is neither removed nor stopped, as the empty
  // list of calls shows.
  bundletest::writeFile(f.unit(), "[Service]\nExecStart=/usr/bin/someone-else\n");
  EXPECT_THROW(f.agents.unregisterAgent(plistName), platform::LaunchAgentError);
  EXPECT_TRUE(fs::exists(f.unit()));
  EXPECT_TRUE(f.calls.empty());
}

}  // namespace
