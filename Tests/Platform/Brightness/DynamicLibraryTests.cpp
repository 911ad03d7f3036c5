/*
 * Opens small libraries by path, looks up functions by name and calls one of them. A path that
 * cannot be opened gives an empty result, and an unknown name gives a null pointer, so callers
 * test both before use.
 */
#include <gtest/gtest.h>

#include "Platform/Brightness/DynamicLibrary.hpp"

namespace {

TEST(DynamicLibrary, LoadsByPathAndLooksUpSymbols) {
  auto library = platform::DynamicLibrary::open(VD_DISPLAY_SERVICES_STANDIN);
  ASSERT_TRUE(library);
  using Get = std::int32_t (*)(std::uint32_t, float*);
  // The lookup carries no type information, so this signature has to match the library's function
  // exactly; a mismatch would be undefined behaviour at the call.
  auto get = reinterpret_cast<Get>(library->symbol("DisplayServicesGetBrightness"));
  ASSERT_NE(get, nullptr);
  float value = 0;
  EXPECT_EQ(get(1, &value), 0);
  EXPECT_FLOAT_EQ(value, 0.5f);
  EXPECT_EQ(library->symbol("NoSuchFunction"), nullptr);

  auto partial = platform::DynamicLibrary::open(VD_DISPLAY_SERVICES_STANDIN_NO_WRITE);
  // Opening succeeds even though a function is absent, so a loaded library is no proof that a
  // given symbol exists.
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->symbol("DisplayServicesSetBrightness"), nullptr);

  EXPECT_FALSE(platform::DynamicLibrary::open("/nonexistent/DisplayServices"));
}

}  // namespace
