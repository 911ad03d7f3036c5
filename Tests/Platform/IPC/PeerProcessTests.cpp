#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Platform/IPC/PeerProcess.hpp"

using platform::ipc::PeerProcess;

TEST(PeerProcess, SocketPeerIsThisProcessWithItsExecutable) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  const auto peer = PeerProcess::ofSocket(fds[0]);
  ASSERT_TRUE(peer);
  EXPECT_EQ(peer->uid(), ::geteuid());
  EXPECT_EQ(peer->pid(), ::getpid());
  EXPECT_NE(peer->pin(), PeerProcess::Pin::none);
  EXPECT_TRUE(peer->isAlive());
  const auto digest = peer->executableDigest();
  ASSERT_TRUE(digest);
  EXPECT_EQ(digest, platform::ipc::sha256OfPath("/proc/self/exe"));
  EXPECT_TRUE(peer->executableStamp());
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(PeerProcess, EndedPeerYieldsNoExecutable) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child connects nothing new: it only holds the pair's other end and ends at once.
    ::_exit(0);
  }
  const auto peer = PeerProcess::ofPid(child);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(fds[0]);
  ::close(fds[1]);
  if (!peer) GTEST_SKIP() << "the child ended before it could be pinned";
  // Reaped: the id may now name another process, so nothing about it may be trusted.
  EXPECT_FALSE(peer->isAlive());
  EXPECT_FALSE(peer->executableDigest());
  EXPECT_FALSE(peer->executableStamp());
}

TEST(PeerProcess, NoProcessNoPeer) {
  EXPECT_FALSE(PeerProcess::ofPid(0));
  EXPECT_FALSE(PeerProcess::ofPid(-5));
  EXPECT_FALSE(PeerProcess::ofPid(0x3FFFFFFF));
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM, 0, fds), 0);
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_FALSE(PeerProcess::ofSocket(fds[0]));  // closed descriptor
}

TEST(PeerDigest, HexTextRoundTripsAndRefusesOtherTexts) {
  const auto digest = platform::ipc::sha256OfPath("/proc/self/exe");
  ASSERT_TRUE(digest);
  const auto text = platform::ipc::hexText(*digest);
  EXPECT_EQ(text.size(), 64u);
  EXPECT_EQ(platform::ipc::digestFromHex(text), digest);
  std::string upper = text;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(platform::ipc::digestFromHex(upper), digest);
  EXPECT_FALSE(platform::ipc::digestFromHex(text.substr(1)));
  EXPECT_FALSE(platform::ipc::digestFromHex(text.substr(1) + "g"));
  // The digest of known bytes: SHA-256 of the empty file.
  EXPECT_EQ(platform::ipc::hexText(*platform::ipc::sha256OfPath("/dev/null")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_FALSE(platform::ipc::sha256OfPath("/nonexistent/file"));
}
