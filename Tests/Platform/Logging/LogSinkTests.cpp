#include <gtest/gtest.h>

#include "Platform/Logging/LogSink.hpp"

using namespace platform;

TEST(LogSinks, MemorySinkKeepsLinesAndSystemSinkTakesTextVerbatim) {
  MemoryLogSink memory;
  memory.write("Pelmora", "previews", LogLevel::standard, "a line");
  ASSERT_EQ(memory.entries().size(), 1u);
  EXPECT_EQ(memory.entries()[0], (MemoryLogSink::Entry{"Pelmora", "previews", LogLevel::standard, "a line"}));
  // A "%" in the text is data, never a format directive (this would crash or garble otherwise).
  SystemLogSink::shared()->write("Pelmora", "previews", LogLevel::debug, "100%s %n done");
  EXPECT_FALSE(mainBundleIdentifier());
  setMainBundleIdentifier("com.example.helper");
  EXPECT_EQ(mainBundleIdentifier(), "com.example.helper");
  setMainBundleIdentifier(std::nullopt);
}
