// The agent and the client tool as programs: started, talked to over the socket, ended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/IPC/HelperSocket.hpp"
#include "Platform/IPC/IpcTestFolder.hpp"
#include "Platform/IPC/PeerProcess.hpp"
#include "Quaymate/CodeIdentity.hpp"
#include "Quaymate/HelperAgent.hpp"
#include "TestSupport/Eventually.hpp"
#include "VidoDuro/Protocol/HelperProtocol.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/Support/JsonDecoder.hpp"

extern char** environ;

using vidoduro::HelperClientConnection;
using vidoduro::HelperFailure;
using vidoduro::HelperReply;
using vidoduro::HelperRequest;
namespace HelperProtocol = vidoduro::HelperProtocol;

// The mode is chosen by an argument that is exactly "--agent", wherever it stands.
TEST(AgentMode, OnlyTheExactArgumentSelectsAgentMode) {
  struct Case {
    std::vector<std::string> arguments;
    bool agent;
  };
  const Case cases[] = {
      {{"quaymate"}, false},
      {{"quaymate", "--agent"}, true},
      {{"quaymate", "-v", "--agent", "x"}, true},
      {{"quaymate", "x", "--agent"}, true},
      {{"quaymate", "--agent=1"}, false},
      {{"quaymate", "--agents"}, false},
      {{"quaymate", "-agent"}, false},
      {{"quaymate", "--AGENT"}, false},
      {{"quaymate", " --agent"}, false},
  };
  for (const auto& c : cases) {
    std::string joined;
    std::vector<const char*> argv;
    for (const auto& argument : c.arguments) {
      argv.push_back(argument.c_str());
      joined += "[" + argument + "]";
    }
    SCOPED_TRACE(joined);
    EXPECT_EQ(quaymate::HelperAgent::isAgentMode(static_cast<int>(argv.size()), argv.data()),
              c.agent);
  }
}

#if defined(QUAYMATE_AGENT_PATH)

namespace {

quaymate::CodeIdentity theApp() {
  quaymate::CodeIdentity identity;
  identity.identifier = "com.Orvell.Pelmora";
  identity.teamIdentifier = "ZQ7TW3KX0B";
  identity.anchor = "apple generic";
  identity.certificateFields = {"1.2.840.113635.100.6.1.9"};
  identity.entitlements["com.apple.application-identifier"] = {
      std::string("ZQ7TW3KX0B.com.Orvell.Pelmora")};
  identity.entitlements["com.apple.security.app-sandbox"] = {true};
  return identity;
}

// Starts a program with extra environment variables; it reads `input` and writes to `output`.
pid_t spawn(const std::vector<std::string>& arguments,
            const std::map<std::string, std::string>& extra,
            const std::string& output = "/dev/null", const std::string& input = "/dev/null") {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const auto name = text.substr(0, text.find('='));
    if (!extra.count(name)) environment.push_back(text);
  }
  for (const auto& [name, value] : extra) environment.push_back(name + "=" + value);
  std::vector<char*> argv, envp;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The test runner may have SIGTERM blocked or ignored; the program starts with defaults.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return error == 0 ? pid : -1;
}

// The exit status, or nothing when the process did not end within the wait.
std::optional<int> waitFor(pid_t pid, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::chrono::steady_clock::now() > until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// An agent on a private socket folder, trusting the executables given.
struct Agent {
  ipctest::TempFolder folder;
  std::string store = folder.path + "/trust.json";
  std::string socket = folder.path + "/" + HelperProtocol::machServiceName("ZQ7TW3KX0B");
  pid_t pid = -1;

  explicit Agent(const std::vector<std::string>& trusted,
                 const std::string& program = QUAYMATE_AGENT_PATH) {
    std::ofstream out(store);
    out << "{\"clients\":[";
    for (std::size_t i = 0; i < trusted.size(); ++i) {
      if (i) out << ",";
      out << quaymate::TrustStore::entryJson(*platform::ipc::sha256OfPath(trusted[i]), theApp());
    }
    out << "]}";
    out.close();
    ::chmod(store.c_str(), 0600);
    pid = spawn({program, "--agent"}, environment());
    testsupport::eventually([&] { return ::access(socket.c_str(), F_OK) == 0; });
  }
  ~Agent() {
    if (pid > 0 && !waitFor(pid, 0)) {
      ::kill(pid, SIGKILL);
      waitFor(pid, 5);
    }
  }
  std::map<std::string, std::string> environment() const {
    // Preference domains and the Trash live in the private folder too: nothing of the user's.
    // The desktop is the one shipped beside the program, whatever the caller's environment says.
    return {{"QUAYMATE_SOCKET_DIR", folder.path},
            {"QUAYMATE_TRUST_STORE", store},
            {"QUAYMATE_DESKTOP", ""},
            {"HOME", folder.path},
            {"XDG_CONFIG_HOME", folder.path + "/config"},
            {"XDG_DATA_HOME", folder.path + "/data"}};
  }
  std::optional<int> terminate() {
    ::kill(pid, SIGTERM);
    auto status = waitFor(pid, 10);
    pid = -1;
    return status;
  }
};

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The macOS Dock's "autohide" as the agent left it in its preference file.
std::optional<bool> dockAutohide(const std::string& path) {
  try {
    const std::string text = readFile(path);
    const auto document = vidoduro::json::Document::parse(text);
    auto root = document.root();
    return root.optional<bool>("autohide");
  } catch (const vidoduro::Error&) {
    return std::nullopt;
  }
}

}  // namespace

#if defined(VD_CMAKE_COMMAND) && defined(VD_BINARY_DIR) && defined(VD_SOURCE_DIR)
TEST(AgentProgram, InstalledHelperServesOnTheDesktopShippedBesideIt) {
  ipctest::TempFolder prefix;
  const std::string log = prefix.path + "/install.log";
  const pid_t installer = spawn({VD_CMAKE_COMMAND, "--install", VD_BINARY_DIR, "--prefix",
                                 prefix.path + "/root", "--component", "helper"},
                                {{"PATH", "/usr/bin:/bin"}}, log);
  ASSERT_GT(installer, 0);
  ASSERT_EQ(waitFor(installer, 120), 0) << readFile(log);
  const std::string contents = prefix.path + "/root/Quaymate.app/Contents";
  const std::string program = contents + "/MacOS/Quaymate";
  ASSERT_EQ(::access((contents + "/Resources/Desktops/standard.json").c_str(), R_OK), 0)
      << readFile(log);
  // Nothing in the installed program leads back into the source or the build tree.
  const std::string bytes = readFile(program);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.find(VD_SOURCE_DIR "/Tests"), std::string::npos);
  EXPECT_EQ(bytes.find(VD_BINARY_DIR "/Sources"), std::string::npos);

  Agent agent({"/proc/self/exe"}, program);
  ASSERT_GT(agent.pid, 0);
  auto client = platform::ipc::connectToHelper(agent.socket);
  EXPECT_EQ(client->hello(2).version, 5);
  // Notes of the shipped desktop answers with its windows.
  const auto reply = client->perform(HelperRequest::windows(501));
  ASSERT_TRUE(reply.as<HelperReply::Windows>()) << HelperProtocol::encode(reply);
  EXPECT_FALSE(reply.as<HelperReply::Windows>()->windows.empty());
  client->invalidate();
  EXPECT_EQ(agent.terminate(), 0);

  // The shipped file is the one in use: unreadable, the agent cannot start.
  std::ofstream(contents + "/Resources/Desktops/standard.json") << "not a desktop";
  Agent broken({"/proc/self/exe"}, program);
  EXPECT_EQ(waitFor(broken.pid, 20), 1);
  broken.pid = -1;
}
#endif

TEST(AgentProgram, ServesATrustedClientAndEndsWithStatusZeroOnSigterm) {
  Agent agent({"/proc/self/exe"});
  ASSERT_GT(agent.pid, 0);
  auto client = platform::ipc::connectToHelper(agent.socket);
  const auto answer = client->hello(2);
  EXPECT_EQ(answer.version, 5);
  EXPECT_EQ(answer.operations.size(), 19u);
  EXPECT_TRUE(answer.missingPermissions.empty());
  // An app of the shipped desktop lists its windows through the kit.
  const auto windows = client->perform(HelperRequest::windows(501));
  ASSERT_TRUE(windows.as<HelperReply::Windows>()) << HelperProtocol::encode(windows);
  EXPECT_FALSE(windows.as<HelperReply::Windows>()->windows.empty());
  EXPECT_EQ(client->perform(HelperRequest::windows(agent.pid)),
            HelperReply::failed(HelperFailure::targetRefused));
  // The macOS Dock is hidden and read back through the preference domains in the private folder.
  EXPECT_EQ(client->perform(HelperRequest::setSystemDockHidden(true)), HelperReply::done());
  EXPECT_EQ(client->perform(HelperRequest::finishSystemDockHide()), HelperReply::done());
  const auto dock = client->perform(HelperRequest::systemDockState());
  ASSERT_TRUE(dock.as<HelperReply::SystemDock>()) << HelperProtocol::encode(dock);
  EXPECT_TRUE(dock.as<HelperReply::SystemDock>()->dock.hiddenByHelper)
      << HelperProtocol::encode(dock);
  const std::string dockFile = agent.folder.path + "/config/Pelmora/com.apple.dock.json";
  EXPECT_EQ(dockAutohide(dockFile), true);
  // The client is still connected, so only the termination step can show the macOS Dock again.
  EXPECT_EQ(agent.terminate(), 0);
  EXPECT_EQ(dockAutohide(dockFile), false) << readFile(dockFile);
  EXPECT_NE(::access(agent.socket.c_str(), F_OK), 0) << "the socket goes with the agent";
  EXPECT_EQ(client->perform(HelperRequest::trashFull()),
            HelperReply::failed(HelperFailure::noReply));
}

TEST(AgentProgram, RefusesAnUntrustedClientAndKeepsServing) {
  Agent agent({});
  ASSERT_GT(agent.pid, 0);
  auto stranger = platform::ipc::connectToHelper(agent.socket);
  EXPECT_THROW(stranger->hello(5), vidoduro::HelperConnectionError);
  EXPECT_FALSE(waitFor(agent.pid, 0.2)) << "a refused peer does not end the agent";
  EXPECT_EQ(agent.terminate(), 0);
}

TEST(AgentProgram, EndsByItselfAfterTenSecondsWithoutClients) {
  Agent agent({"/proc/self/exe"});
  ASSERT_GT(agent.pid, 0);
  {
    auto client = platform::ipc::connectToHelper(agent.socket);
    client->hello(5);
    EXPECT_EQ(client->perform(HelperRequest::trashFull()).caseName(), "trashFull");
  }
  EXPECT_FALSE(waitFor(agent.pid, 5)) << "ended early";
  EXPECT_EQ(waitFor(agent.pid, 15), 0);
  agent.pid = -1;
}

TEST(AgentProgram, WithoutTheAgentArgumentRunsSetupMode) {
  // Setup mode shows its alert on the terminal; with no answer on standard input it ends with
  // status 0. Run outside an application bundle, it has no login item to register, and its
  // home and config folders are temporary ones so nothing of the user's is touched.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{QUAYMATE_AGENT_PATH},
        std::vector<std::string>{QUAYMATE_AGENT_PATH, "--agent=1"}}) {
    ipctest::TempFolder home;
    const std::string output = home.path + "/out.txt";
    const pid_t pid = spawn(arguments,
                            {{"QUAYMATE_SOCKET_DIR", "/nonexistent"},
                             {"HOME", home.path},
                             {"XDG_CONFIG_HOME", home.path + "/config"},
                             {"XDG_DATA_HOME", home.path + "/data"},
                             {"LANGUAGE", "en"}},
                            output);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(waitFor(pid, 20), 0);
    const std::string shown = readFile(output);
    EXPECT_NE(shown.find("Pelmora Helper"), std::string::npos) << shown;
    EXPECT_NE(shown.find("1) Done"), std::string::npos) << shown;
  }
}

#if defined(QUAYMATE_CLIENT_PATH)
TEST(ClientTool, TalksToTheAgentAndFailsWithoutOne) {
  Agent agent({QUAYMATE_CLIENT_PATH});
  ASSERT_GT(agent.pid, 0);
  const std::string output = agent.folder.path + "/out.txt";
  auto run = [&](const std::vector<std::string>& arguments,
                 const std::string& input = "/dev/null") {
    std::vector<std::string> full{QUAYMATE_CLIENT_PATH};
    full.insert(full.end(), arguments.begin(), arguments.end());
    const pid_t pid = spawn(full, agent.environment(), output, input);
    return waitFor(pid, 20);
  };
  EXPECT_EQ(run({"hello", "--version", "1"}), 0);
  EXPECT_EQ(readFile(output), "{\"version\":5,\"operations\":[],\"missingPermissions\":[]}\n");
  EXPECT_EQ(run({"perform", R"({"windows":{"pid":502}})"}), 0);
  EXPECT_EQ(readFile(output).rfind("{\"windows\":{\"_0\":[{", 0), 0u) << readFile(output);
  // Without a request argument: one request per line of standard input on one connection (its
  // window handles carry over from line to line), one reply per line, empty lines skipped.
  const std::string input = agent.folder.path + "/requests.txt";
  {
    std::ofstream lines(input);
    lines << "{\"trashFull\":{}}\n\n{\"windows\":{\"pid\":502}}\nnot json\n"
          << "{\"windowAction\":{\"pid\":502,\"window\":1,\"action\":\"raise\"}}\n";
  }
  EXPECT_EQ(run({"perform"}, input), 0);
  std::vector<std::string> replies;
  {
    std::istringstream text(readFile(output));
    for (std::string line; std::getline(text, line);) replies.push_back(line);
  }
  ASSERT_EQ(replies.size(), 4u) << readFile(output);
  EXPECT_EQ(replies[0].rfind("{\"trashFull\":{\"_0\":", 0), 0u) << replies[0];
  EXPECT_EQ(replies[1].rfind("{\"windows\":{\"_0\":[{\"id\":1,", 0), 0u) << replies[1];
  EXPECT_EQ(replies[2], HelperProtocol::encode(HelperReply::failed(HelperFailure::invalidRequest)));
  EXPECT_EQ(replies[3], HelperProtocol::encode(HelperReply::done()))
      << "the handle of the listing above";

  // watch: standard output carries each event line, nothing else, until the tool is ended.
  const std::string watched = agent.folder.path + "/events.txt";
  const pid_t watcher = spawn({QUAYMATE_CLIENT_PATH, "watch", "501"}, agent.environment(), watched);
  ASSERT_GT(watcher, 0);
  const std::string changes = agent.folder.path + "/changes.txt";
  bool seen = false;
  // Another client moves Notes' first window to and fro until the watch, set up meanwhile, sees it.
  for (int round = 0; round < 40 && !seen; ++round) {
    {
      std::ofstream lines(changes);
      lines << "{\"windows\":{\"pid\":501}}\n{\"windowAction\":{\"pid\":501,\"window\":1,"
               "\"action\":\""
            << (round % 2 == 0 ? "minimize" : "unminimize") << "\"}}\n";
    }
    EXPECT_EQ(run({"perform"}, changes), 0);
    for (int i = 0; i < 20 && !seen; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      seen = readFile(watched).find('\n') != std::string::npos;
    }
  }
  ASSERT_TRUE(seen);
  ::kill(watcher, SIGTERM);
  waitFor(watcher, 10);
  std::istringstream events(readFile(watched));
  for (std::string line; std::getline(events, line);)
    EXPECT_EQ(line, HelperProtocol::encode(vidoduro::HelperEvent::windowsChanged({501})));
  EXPECT_EQ(agent.terminate(), 0);
  EXPECT_EQ(run({"hello"}), 1);
}
#endif

#endif  // QUAYMATE_AGENT_PATH
