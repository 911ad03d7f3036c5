/*
 * Checks a brightness source that reaches the display through a library it loads at run time. The
 * source is built from a sandbox check and a loader; building it loads nothing, and the first get
 * or set triggers the one load, whose result, good or bad, serves later calls. CountingLoader
 * supplies the loader and shares its counter with the test, which reads it afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "QuaymateKit/BuiltInBrightnessSource.hpp"

namespace {

using quaymatekit::BuiltInBrightnessSource;

// Loads the given stand-in whatever path is asked for, counting the loads and noting the path.
struct CountingLoader {
  std::string standIn;
  // Shared, so that the copies captured by the loader lambda and the test's own struct see one
  // counter. It is atomic because the source may be called from several threads.
  std::shared_ptr<std::atomic<int>> loads = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::string> askedFor = std::make_shared<std::string>();
  BuiltInBrightnessSource::Loader loader() const {
    return [standIn = standIn, loads = loads, askedFor = askedFor](const std::string& path) {
      ++*loads;
      *askedFor = path;
      return standIn.empty() ? nullptr : platform::DynamicLibrary::open(standIn);
    };
  }
};

TEST(BuiltInBrightnessSource, LoadsOnFirstUseOnlyAndReadsAndWrites) {
  CountingLoader counting{VD_DISPLAY_SERVICES_STANDIN};
  auto source = BuiltInBrightnessSource::displayServices([] { return false; }, counting.loader());
  ASSERT_TRUE(source);
  EXPECT_EQ(counting.loads->load(), 0);
  EXPECT_TRUE(source->set(1, 0.25f));
  EXPECT_EQ(source->get(1), 0.25f);
  EXPECT_FALSE(source->get(2));        // status other than 0
  EXPECT_FALSE(source->set(1, 1.5f));  // refused by the library
  // The refused 1.5 must leave the earlier 0.25 in place.
  EXPECT_EQ(source->get(1), 0.25f);
  EXPECT_EQ(counting.loads->load(), 1);
  EXPECT_EQ(*counting.askedFor, "/System/Library/PrivateFrameworks/DisplayServices.framework/DisplayServices");
}

TEST(BuiltInBrightnessSource, AFailedLoadIsNeverRetried) {
  struct Case {
    const char* name;
    std::string standIn;
  };
  for (const Case& c : {Case{"no library", ""}, Case{"write function missing", VD_DISPLAY_SERVICES_STANDIN_NO_WRITE}}) {
    SCOPED_TRACE(c.name);
    CountingLoader counting{c.standIn};
    auto source = BuiltInBrightnessSource::displayServices([] { return false; }, counting.loader());
    ASSERT_TRUE(source);
    // Three rounds make six calls, all failing, yet the loader runs once.
    for (int i = 0; i < 3; ++i) {
      EXPECT_FALSE(source->get(1));
      EXPECT_FALSE(source->set(1, 0.5f));
    }
    EXPECT_EQ(counting.loads->load(), 1);
  }
}

TEST(BuiltInBrightnessSource, InsideTheSandboxNothingIsLoaded) {
  CountingLoader counting{VD_DISPLAY_SERVICES_STANDIN};
  // The library given here would load, so the failures below come from the sandbox check alone.
  auto source = BuiltInBrightnessSource::displayServices([] { return true; }, counting.loader());
  EXPECT_FALSE(source->get(1));
  EXPECT_FALSE(source->set(1, 0.5f));
  EXPECT_EQ(counting.loads->load(), 0);
}

TEST(BuiltInBrightnessSource, TwoFirstCallsOnDifferentThreadsLoadOnce) {
  CountingLoader counting{VD_DISPLAY_SERVICES_STANDIN};
  auto source = BuiltInBrightnessSource::displayServices([] { return false; }, counting.loader());
  std::vector<std::thread> threads;
  std::atomic<int> answered{0};
  for (int i = 0; i < 8; ++i) {
    // has_value() adds 0 or 1, so a total of 8 means that no thread was turned away while another
    // was loading.
    threads.emplace_back([&] { answered += source->get(1).has_value(); });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(answered.load(), 8);
  EXPECT_EQ(counting.loads->load(), 1);
}

TEST(BuiltInBrightnessSource, DefaultLoaderFindsNoFrameworkHere) {
  auto source = BuiltInBrightnessSource::displayServices([] { return false; });
  EXPECT_FALSE(source->get(1));
  EXPECT_FALSE(source->set(1, 0.5f));
}

}  // namespace
