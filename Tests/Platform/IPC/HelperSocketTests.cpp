// The app's way to the helper's socket: where it is, and whom it trusts to answer there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Platform/IPC/HelperSocket.hpp"
#include "Platform/IPC/IpcTestFolder.hpp"
#include "Platform/IPC/UnixServer.hpp"

using platform::ipc::Connection;
using platform::ipc::ConnectionHandlers;
using platform::ipc::UnixServer;
namespace wire = vidoduro::HelperWire;

namespace {

// The handler keeps a weak pointer so that it does not hold the connection alive by itself; a
// frame that comes when the connection is gone gets no answer. The reply repeats the request's id
// and payload.
std::unique_ptr<UnixServer> echoAt(const std::string& path) {
  return UnixServer::listen({path}, [](const std::shared_ptr<Connection>& connection) {
    std::weak_ptr<Connection> weak = connection;
    ConnectionHandlers handlers;
    handlers.received = [weak](wire::Frame frame) {
      if (auto live = weak.lock())
        live->send({wire::FrameKind::performReply, frame.id, frame.payload});
    };
    return std::optional<ConnectionHandlers>(handlers);
  });
}

// The message of the connection error, or "" when connecting succeeded.
std::string refusal(const std::string& path, const platform::ipc::ConnectOptions& options = {}) {
  // There is a third result: "no echo" when the connection was made but the reply is missing or
  // differs. An empty optional from performData also compares unequal to "ping" and lands there.
  try {
    auto client = platform::ipc::connectToHelper(path, options);
    return client->performData("ping") == "ping" ? "" : "no echo";
  } catch (const vidoduro::HelperConnectionError& error) {
    return error.what();
  }
}

}  // namespace

TEST(HelperSocket, ConnectingRefusesAPlaceOrAnAnswerAnotherUserCouldOwn) {
  ipctest::TempFolder folder;
  const std::string home = folder.path + "/home";
  ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
  // The server has to start while the folder is still 0700, because listening refuses a folder
  // that others may enter. The mode is changed under the running server afterwards.
  auto server = echoAt(home + "/helper.sock");
  EXPECT_EQ(refusal(home + "/helper.sock"), "") << "the normal path";

  // The folder opened up after the server started: anyone who may enter it could have put the
  // socket there.
  ASSERT_EQ(::chmod(home.c_str(), 0755), 0);
  EXPECT_EQ(refusal(home + "/helper.sock"),
            "the helper's socket folder " + home + " has mode 0755; only its owner may use it");
  // Private again, so that the refusals below come from the link and the uid, not from the mode.
  ASSERT_EQ(::chmod(home.c_str(), 0700), 0);

  // A link another user made would lead wherever they chose.
  const std::string link = folder.path + "/link";
  ASSERT_EQ(::symlink(home.c_str(), link.c_str()), 0);
  // The link leads to the very folder that was accepted above, and the message names the link, not
  // its target: the path is judged as given.
  EXPECT_EQ(refusal(link + "/helper.sock"), "the helper's socket folder " + link + " is a link");

  // Someone of another uid answering at the socket.
  platform::ipc::ConnectOptions stranger;
  // A uid that differs from ours, 1001 when the test runs as 1000. The peerUid option supplies the
  // answer, so no second account is needed.
  const uid_t other = ::geteuid() + 1;
  stranger.peerUid = [other](int) { return std::optional<uid_t>(other); };
  EXPECT_EQ(refusal(home + "/helper.sock", stranger),
            "the process answering at " + home + "/helper.sock runs as uid " +
                std::to_string(other) + ", not as uid " + std::to_string(::geteuid()));
  platform::ipc::ConnectOptions unknown;
  // An empty optional means the uid could not be learned, and that is refused like a wrong one.
  unknown.peerUid = [](int) { return std::optional<uid_t>(); };
  EXPECT_EQ(refusal(home + "/helper.sock", unknown),
            "cannot tell who answers at " + home + "/helper.sock");

  EXPECT_EQ(refusal(home + "/helper.sock"), "") << "the normal path, unchanged";
}

TEST(HelperSocket, FolderFollowsTheEnvironment) {
  const char* savedMoved = std::getenv("QUAYMATE_SOCKET_DIR");
  // Copied at once, because setenv and unsetenv may invalidate the pointer getenv returned. From
  // here on savedMoved is merely tested for null.
  const std::string moved = savedMoved ? savedMoved : "";
  ::setenv("QUAYMATE_SOCKET_DIR", "/tmp/somewhere", 1);
  EXPECT_EQ(platform::ipc::socketFolder(), "/tmp/somewhere");
  EXPECT_EQ(platform::ipc::socketPath(), "/tmp/somewhere/ZQ7TW3KX0B.com.Orvell.Pelmora.helper");
  ::unsetenv("QUAYMATE_SOCKET_DIR");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A variable that is set but empty counts as unset, so the folder then falls back to one named
  // by uid, such as /tmp/quaymate-1000.
  if (runtime && *runtime) {
    EXPECT_EQ(platform::ipc::socketFolder(), runtime);
  } else {
    EXPECT_EQ(platform::ipc::socketFolder(), "/tmp/quaymate-" + std::to_string(::geteuid()));
  }
  if (savedMoved) ::setenv("QUAYMATE_SOCKET_DIR", moved.c_str(), 1);
}
