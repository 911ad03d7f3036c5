/*
 * Exercises the settings store's read path against real files in scratch folders: following links,
 * the size limit, the error reported for each kind of failure, and the retry after an interrupt.
 * Where a failure or a change must land at an exact moment, a test adds faults to a
 * FaultInjectingSystemCalls object, installs it with ScopedSystemCalls and only then reads. The
 * same object is afterwards asked for open descriptors, so a read that throws must also have
 * closed its file.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "VidoDuro/Storage/SettingsStore.hpp"
#include "VidoDuro/Storage/StorageTestFolder.hpp"
#include "VidoDuro/Support/FaultInjectingSystemCalls.hpp"

namespace vidoduro {
namespace {

using StoreError = SettingsStore::StoreError;
using Fault = FaultInjectingSystemCalls::Fault;
using storagetest::Folder;

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(SafeRead, FollowsLinksAndBindsTheirTarget) {
  Folder folder;
  Folder::write(folder / "real/settings.json", "{\"a\":1}");
  std::filesystem::create_directory(folder / "links");
  // A relative link is resolved from the folder that holds it, here links/, so the text leads to
  // real/settings.json. The "./" is there to show that the resolved URL comes out normalized.
  std::filesystem::create_symlink("../real/./settings.json", folder / "links/relative");
  std::filesystem::create_symlink(folder / "links/relative", folder / "absolute");
  const auto read = SettingsStore::readWithBinding(folder.url("absolute"));
  EXPECT_EQ(text(read.bytes), "{\"a\":1}");
  EXPECT_EQ(read.binding.resolvedURL, folder.url("real/settings.json"));
  struct stat status {};
  ASSERT_EQ(::stat((folder / "real/settings.json").c_str(), &status), 0);
  // Device and inode together identify the file itself, so the binding must carry those of the
  // final target and not of either link on the way.
  EXPECT_EQ(read.binding.inode, status.st_ino);
  EXPECT_EQ(read.binding.device, static_cast<std::uint64_t>(status.st_dev));
  EXPECT_EQ(SettingsStore::resolvingLinks(folder.url("links/relative")),
            folder.url("real/settings.json"));
}

TEST(SafeRead, FollowsThirtyTwoLinksAndRefusesThirtyThree) {
  for (const int links : {32, 33}) {
    SCOPED_TRACE(links);
    Folder folder;
    Folder::write(folder / "file", "bytes");
    std::string next = "file";
    // Builds the chain from its far end. With 33 links, link33 points at "file", link32 at link33,
    // and so on down to link1, so reading link1 takes 33 hops.
    for (int i = links; i >= 1; --i) {
      const std::string name = "link" + std::to_string(i);
      std::filesystem::create_symlink(next, folder / name);
      next = name;
    }
    if (links == 32) {
      EXPECT_EQ(text(SettingsStore::read(folder.url("link1"))), "bytes");
    } else {
      // Resolving gives up quietly after 32 hops: link1 to link33 uses them all, and link33 is
      // returned although it is itself a link. The refusal comes from the read.
      EXPECT_EQ(SettingsStore::resolvingLinks(folder.url("link1")), folder.url("link33"));
      try {
        SettingsStore::read(folder.url("link1"));
        ADD_FAILURE() << "read";
      } catch (const StoreError& error) {
        EXPECT_EQ(error, StoreError::conflict());  // the 33rd name is still a link
      }
    }
  }
}

TEST(SafeRead, TheSizeLimitIsExactAndAFileThatGrowsIsCaught) {
  Folder folder;
  // 4194304 bytes is 4 * 1024 * 1024, the largest size accepted; one byte more must be refused.
  Folder::write(folder / "limit", std::string(4194304, 'x'));
  Folder::write(folder / "over", std::string(4194305, 'x'));
  EXPECT_EQ(SettingsStore::read(folder.url("limit")).size(), 4194304u);
  EXPECT_THROW(
      {
        try {
          SettingsStore::read(folder.url("over"));
        } catch (const StoreError& error) {
          EXPECT_EQ(error, StoreError::notReadable());
          // Rethrown so that EXPECT_THROW sees it; a read that returned normally would then fail
          // the test too.
          throw;
        }
      },
      StoreError);

  // Four bytes under the limit when opened, then 100 more arrive just before the first read,
  // making 4194400. A size check made only before reading would let this through. Appending keeps
  // the same inode, so the expected error is notReadable and not the conflict of a replaced file.
  Folder::write(folder / "growing", std::string(4194300, 'x'));
  FaultInjectingSystemCalls calls;
  calls.add(Fault::before(SystemCall::read, 1, [&] {
    std::ofstream(folder / "growing", std::ios::app | std::ios::binary) << std::string(100, 'y');
  }));
  ScopedSystemCalls scope(calls);
  try {
    SettingsStore::read(folder.url("growing"));
    ADD_FAILURE() << "read";
  } catch (const StoreError& error) {
    EXPECT_EQ(error, StoreError::notReadable());
  }
  EXPECT_TRUE(calls.openDescriptors().empty());
}

TEST(SafeRead, FailuresNameTheirCauseAndCloseTheDescriptor) {
  struct Case {
    std::string name;
    std::function<void(const Folder&)> prepare;
    // Empty when the prepared file alone causes the failure.
    std::optional<Fault> fault;
    StoreError expected;
    // The expected what() text; empty means that the message is not compared.
    std::string text;
  };
  const auto plain = [](const Folder& f) { Folder::write(f / "s.json", "{}"); };
  // A failed open is expected as 257 with its errno, a failed read as 256. The fifo has no writer,
  // so an open that blocked would hang the test. Callback faults here fix only the moment of the
  // swap; their empty bodies are filled in by the loop, where the folder exists.
  const std::vector<Case> cases = {
      {"missing", [](const Folder&) {}, std::nullopt, StoreError::fileRead(257, ENOENT),
       "No such file or directory"},
      {"no permission", plain, Fault::failing(SystemCall::open, EACCES, 1),
       StoreError::fileRead(257, EACCES), "Permission denied"},
      {"folder", [](const Folder& f) { std::filesystem::create_directory(f / "s.json"); },
       std::nullopt, StoreError::notReadable(), ""},
      {"fifo", [](const Folder& f) { ::mkfifo((f / "s.json").c_str(), 0600); }, std::nullopt,
       StoreError::notReadable(), ""},
      {"status unreadable", plain, Fault::failing(SystemCall::fstat, EIO, 1),
       StoreError::notReadable(), ""},
      {"read error", plain, Fault::failing(SystemCall::read, EIO, 1),
       StoreError::fileRead(256, EIO), "Input/output error"},
      {"dangling link",
       [](const Folder& f) { std::filesystem::create_symlink("nowhere", f / "s.json"); },
       std::nullopt, StoreError::fileRead(257, ENOENT), ""},
      // Swaps between the open and either check.
      {"file replaced before the first check", plain, Fault::before(SystemCall::fstat, 1, [] {}),
       StoreError::conflict(), ""},
      {"file replaced before the second check", plain, Fault::before(SystemCall::read, 1, [] {}),
       StoreError::conflict(), ""},
      {"link retargeted before the first check",
       [](const Folder& f) {
         // Both files hold the same bytes, so only the identity of the file can reveal that the
         // link was retargeted.
         Folder::write(f / "a", "{}");
         Folder::write(f / "b", "{}");
         std::filesystem::create_symlink("a", f / "s.json");
       },
       Fault::before(SystemCall::fstat, 1, [] {}), StoreError::conflict(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    c.prepare(folder);
    FaultInjectingSystemCalls calls;
    if (c.fault) {
      // A copy, because the table is const and the callback has to be bound to this round's
      // folder.
      Fault fault = *c.fault;
      if (fault.action == Fault::Action::callback) {
        // Swap what the path names for a new file, or point the link elsewhere.
        fault.run = [&folder, link = std::filesystem::is_symlink(folder / "s.json")] {
          if (link) {
            std::filesystem::remove(folder / "s.json");
            std::filesystem::create_symlink("b", folder / "s.json");
          } else {
            Folder::write(folder / "new", "{}");
            // Renaming over the name gives it a new inode while the open descriptor stays on the
            // old file; rewriting s.json in place could keep the inode and would not be a
            // replacement.
            std::filesystem::rename(folder / "new", folder / "s.json");
          }
        };
      }
      calls.add(fault);
    }
    // Installed after the fixture is prepared, so the counted calls start with the read, and
    // declared last, so it is removed before the calls and the folder it relies on are destroyed.
    ScopedSystemCalls scope(calls);
    try {
      SettingsStore::read(folder.url("s.json"));
      ADD_FAILURE() << "read";
    } catch (const StoreError& error) {
      EXPECT_EQ(error, c.expected);
      if (!c.text.empty()) {
        EXPECT_EQ(std::string(error.what()), c.text);
      }
    }
    EXPECT_TRUE(calls.openDescriptors().empty());
  }
}

TEST(SafeRead, AnInterruptedReadIsRepeated) {
  Folder folder;
  const std::string bytes(150000, 'z');
  Folder::write(folder / "s.json", bytes);
  FaultInjectingSystemCalls calls;
  calls.add(Fault::failing(SystemCall::read, EINTR, 1));
  // The first interrupt comes before any byte has arrived, this one after a read that succeeded,
  // so the retry must also keep its position; comparing all 150000 bytes shows none lost or
  // repeated.
  calls.add(Fault::failing(SystemCall::read, EINTR, 3));
  ScopedSystemCalls scope(calls);
  EXPECT_EQ(text(SettingsStore::read(folder.url("s.json"))), bytes);
  EXPECT_TRUE(calls.openDescriptors().empty());
}

}  // namespace
}  // namespace vidoduro
