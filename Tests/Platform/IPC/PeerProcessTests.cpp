/*
 * Checks how a process is pinned, found either through a connected socket or by its pid, and which
 * facts can then be learned about it: uid, liveness, and the stamp and digest of its executable.
 * Where a second process is needed the test forks one, and in two tests a pipe keeps it alive
 * until the parent closes the write end. Facts about a child are expected to vanish once waitpid
 * has reaped it, so the order of asking, ending and reaping matters. The digest helpers are tested
 * on their own with files whose contents are known or cannot be read.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "Platform/IPC/PeerProcess.hpp"

using platform::ipc::PeerProcess;

// Both ends of a socketpair belong to the process that made it, so the peer is the test itself and
// each fact can be compared with what the process knows of itself.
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
  // Asserted first, since two empty optionals would compare equal on the next line.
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
  // The child may be running, or ended but not yet reaped, at this moment. Both a peer and an
  // empty answer are possible, hence the skip further down.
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
  // 0x3FFFFFFF is 1073741823, far above the highest pid Linux hands out (4194304), so no running
  // process can have it.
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
  // SHA-256 has 32 bytes, written as two digits each.
  EXPECT_EQ(text.size(), 64u);
  EXPECT_EQ(platform::ipc::digestFromHex(text), digest);
  std::string upper = text;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(platform::ipc::digestFromHex(upper), digest);
  EXPECT_FALSE(platform::ipc::digestFromHex(text.substr(1)));
  // One character dropped and one added makes 64 again, so this refusal is due to the letter g and
  // not to the length, which the line before covers.
  EXPECT_FALSE(platform::ipc::digestFromHex(text.substr(1) + "g"));
  // The digest of known bytes: SHA-256 of the empty file.
  EXPECT_EQ(platform::ipc::hexText(*platform::ipc::sha256OfPath("/dev/null")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_FALSE(platform::ipc::sha256OfPath("/nonexistent/file"));
}

TEST(PeerProcess, TellsWhenAnotherProcessHoldsThePeersSocket) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  const auto peer = PeerProcess::ofSocket(fds[0]);
  ASSERT_TRUE(peer);
  // Three answers are possible: true, false, or empty when the kernel cannot tell.
  const auto alone = peer->holdsSocketAlone(fds[0]);
  if (!alone) GTEST_SKIP() << "this kernel does not tell a Unix socket's peer";
  EXPECT_TRUE(*alone);
  // A child that inherited the connecting end, as after connect, fork and exec of another program.
  int gate[2];
  // The child blocks reading this pipe until the parent closes the write end. It must close its
  // own copy of that end first, or it would never see the end of file and waitpid below would
  // hang.
  ASSERT_EQ(::pipe(gate), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(gate[1]);
    char byte;
    [[maybe_unused]] const auto got = ::read(gate[0], &byte, 1);
    ::_exit(0);
  }
  ::close(gate[0]);
  // Fork copies both descriptors into the child; close-on-exec has no effect, as the child does
  // not exec. An empty answer would fail here too, since it does not equal false.
  EXPECT_EQ(peer->holdsSocketAlone(fds[0]), false);
  ::close(gate[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(peer->holdsSocketAlone(fds[0]), true)
      << "once the child is gone the peer holds it alone again";
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(PeerProcess, ProgramOverTheSizeLimitIsRefusedUnread) {
  // A sparse file costs nothing to make and seconds to hash: it must be refused by its size.
  char pattern[] = "/tmp/vd-peer-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string folder = pattern, program = folder + "/big-sleep";
  {
    // The inner scope closes both streams before the file is run: buffered bytes would otherwise
    // be missing, and Linux refuses to execute a file that is open for writing.
    std::ifstream in("/bin/sleep", std::ios::binary);
    std::ofstream out(program, std::ios::binary);
    out << in.rdbuf();
  }
  // Growing the file by truncate leaves the real program at its start and a hole behind it, so it
  // still runs as sleep while being one byte over the limit.
  ASSERT_EQ(::truncate(program.c_str(), static_cast<off_t>(PeerProcess::maxExecutableBytes + 1)),
            0);
  ASSERT_EQ(::chmod(program.c_str(), 0700), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execl(program.c_str(), program.c_str(), "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Wait until the child runs the big program rather than this one.
  std::optional<PeerProcess> peer;
  // Up to 4000 rounds of 5 ms, about 20 seconds. The peer is taken anew in each round because
  // until execl succeeds the child still runs the test's own executable.
  for (int i = 0; i < 4000; ++i) {
    peer = PeerProcess::ofPid(child);
    char target[4096] = {};
    const ssize_t size =
        ::readlink(("/proc/" + std::to_string(child) + "/exe").c_str(), target, sizeof(target) - 1);
    if (peer && size > 0 && std::string(target, static_cast<std::size_t>(size)) == program) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(peer);
  const auto stamp = peer->executableStamp();
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->size, PeerProcess::maxExecutableBytes + 1);
  // The stamp is still given for such a program; the digest alone is withheld.
  EXPECT_EQ(peer->executableDigest(), std::nullopt);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::unlink(program.c_str());
  ::rmdir(folder.c_str());
}

// The pipe keeps the child alive until its stamp has been read twice, so unlike the test with a
// child that ends at once, this one needs no skip.
TEST(PeerProcess, PinnedFactsEndWithTheProcess) {
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(gate[1]);
    char byte;
    [[maybe_unused]] const auto got = ::read(gate[0], &byte, 1);
    ::_exit(0);
  }
  ::close(gate[0]);
  const auto peer = PeerProcess::ofPid(child);
  ASSERT_TRUE(peer);
  const auto stamp = peer->executableStamp();
  ASSERT_TRUE(stamp);
  EXPECT_EQ(peer->executableStamp(), stamp) << "the same program, looked at again";
  ::close(gate[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_FALSE(peer->isAlive());
  EXPECT_EQ(peer->executableStamp(), std::nullopt);
  EXPECT_EQ(peer->executableDigest(), std::nullopt);
}
