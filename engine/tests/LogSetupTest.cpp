// The one-time switch of tag and threshold that the first object creation performs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "EngineFactory.h"
#include "LogHelper/LogMessage.h"
#include "FreshProcess.h"

namespace {

// The tag and the threshold belong to the whole process, so the starting values can be read only
// where nothing has run the set-up yet. The body therefore goes through InFreshProcess, as in the
// other tests here that depend on those values.
TEST(LogSetup, StartsAsUtilityTagAndSilent) {
  InFreshProcess([] {
    EXPECT_EQ(LogMessage::LoggingTag(), "tw_utility");
    EXPECT_EQ(LogMessage::MinDebugSeverity(), LS_NONE);
  });
}

TEST(LogSetup, FirstSetUpSwitchesOnceAndKeepsLaterChanges) {
  InFreshProcess([] {
    ketrel::EnsureLogSetup();
    EXPECT_EQ(LogMessage::LoggingTag(), "Ketrel");
    EXPECT_EQ(LogMessage::MinDebugSeverity(), LS_INFO);
    // The host's own changes come after the first set-up. If the second EnsureLogSetup applied its
    // values again, the threshold would return to LS_INFO and the tag to "Ketrel", and both checks
    // below would fail.
    LogMessage::LogToDebug(LS_ERROR);
    LogMessage::SetLoggingTag("Host");
    ketrel::EnsureLogSetup();
    EXPECT_EQ(LogMessage::MinDebugSeverity(), LS_ERROR);
    EXPECT_EQ(LogMessage::LoggingTag(), "Host");
  });
}

TEST(LogSetupThreads, ConcurrentFirstSetUpRunsOnce) {
  InFreshProcess([] {
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
      threads.emplace_back([] {
        // Eight threads race for the first call, and each logs straight after its own call
        // returns, so logging also overlaps with set-ups still under way in other threads.
        ketrel::EnsureLogSetup();
        KETREL_LOG(VERBOSE) << "after set-up";
      });
    for (auto& t : threads) t.join();
    EXPECT_EQ(LogMessage::LoggingTag(), "Ketrel");
    EXPECT_EQ(LogMessage::MinDebugSeverity(), LS_INFO);
  });
}

struct Dummy {
  // The virtual destructor lets an object be deleted through a Dummy pointer, and it makes the
  // type polymorphic, which the dynamic_cast below needs.
  virtual ~Dummy() = default;
};
struct DummyImpl : Dummy {};

TEST(EngineFactory, NullOutPointerStillSetsUpLoggingAndFails) {
  InFreshProcess([] {
    testing::internal::CaptureStdout();
    // A bare nullptr gives no interface type to deduce, so both template arguments are spelled
    // out. The extra parentheses keep the macro from splitting its argument at the comma between
    // them.
    EXPECT_FALSE((ketrel::CreateEngineObject<DummyImpl, Dummy>(nullptr, "CreateDummy", 7)));
    const std::string out = testing::internal::GetCapturedStdout();
    // The "In" line comes before the pointer check, and both lines carry the new tag, so set-up
    // has to happen before either is written. With the starting threshold LS_NONE, stdout would
    // stay empty.
    EXPECT_EQ(out, "[Ketrel][INFO][CreateDummy][7]In\n[Ketrel][ERROR][CreateDummy][7]parameters are nullptr\n");
  });
}

TEST(EngineFactory, CreateAndReleasePair) {
  Dummy* object = nullptr;
  ASSERT_TRUE(ketrel::CreateEngineObject<DummyImpl>(&object, "CreateDummy", 1));
  EXPECT_NE(dynamic_cast<DummyImpl*>(object), nullptr);
  EXPECT_TRUE(ketrel::ReleaseEngineObject(object, "ReleaseDummy", 2));
  // The cast gives the null pointer a type from which the template argument can be deduced.
  EXPECT_FALSE(ketrel::ReleaseEngineObject(static_cast<Dummy*>(nullptr), "ReleaseDummy", 3));
}

TEST(EngineFactory, ReleaseBeforeAnyCreateLeavesLoggingAlone) {
  InFreshProcess([] {
    // Releasing null reports failure and does not trigger the set-up; creation is what switches
    // the tag and threshold.
    EXPECT_FALSE(ketrel::ReleaseEngineObject(static_cast<Dummy*>(nullptr), "ReleaseDummy", 3));
    EXPECT_EQ(LogMessage::LoggingTag(), "tw_utility");
    EXPECT_EQ(LogMessage::MinDebugSeverity(), LS_NONE);
  });
}

}  // namespace
