/*
 * Checks SHA-256 digests against known values, and that hashing in pieces equals hashing at once.
 */
#include <gtest/gtest.h>

#include <string>

#include "VidoDuro/Support/Sha256.hpp"

namespace vidoduro {
namespace {

TEST(Sha256, KnownDigestsInLowerCaseHex) {
  struct Case {
    std::string input, hex;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(Sha256::hexDigest(c.input), c.hex);
  }
  // An embedded zero byte is data, not an end.
  EXPECT_NE(Sha256::hexDigest(std::string("a\0b", 3)), Sha256::hexDigest("a"));
}

TEST(Sha256, PiecesGiveTheDigestOfTheWholeAndTheObjectStartsOver) {
  const std::string whole(200000, 'x');
  Sha256 running;
  // 70000 is no multiple of the 64-byte block, so a partial block must be carried over to the next
  // update.
  running.update(std::string_view(whole).substr(0, 70000));
  running.update(std::string_view(whole).substr(70000));
  EXPECT_EQ(running.finish(), Sha256::digest(whole));
  // finish has reset the object, so this begins a new digest without the earlier input.
  running.update("abc");
  EXPECT_EQ(Sha256::hex(running.finish()), Sha256::hexDigest("abc"));
}

}  // namespace
}  // namespace vidoduro
