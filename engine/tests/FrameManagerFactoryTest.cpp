// The frame pool as a caller of the shared library sees it: exported create and release, and
// the interface operations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "IKetrel_inst.h"
#include "LogHelper/LogMessage.h"
#include "Nv12Fixture.h"
#include "FreshProcess.h"

namespace {

TEST(FrameManagerFactory, FirstCreateSwitchesLoggingOnAndSaysIn) {
  InFreshProcess([] {
    testing::internal::CaptureStdout();
    IKETREL_FRAME_MANAGER* pool = nullptr;
    EXPECT_TRUE(CreateIKetrelFrameManagerObject(&pool));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_match(out, std::regex(R"(\[Ketrel\]\[INFO\]\[CreateIKetrelFrameManagerObject\]\[\d+\]In\n)")))
        << out;
    EXPECT_EQ(LogMessage::LoggingTag(), "Ketrel");
    EXPECT_EQ(LogMessage::MinDebugSeverity(), LS_INFO);
    EXPECT_TRUE(ReleaseIKetrelFrameManagerObject(pool));
  });
}

TEST(FrameManagerFactory, NullOutPointerStillSetsUpLoggingAndFails) {
  InFreshProcess([] {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(CreateIKetrelFrameManagerObject(nullptr));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_match(out, std::regex(R"(\[Ketrel\]\[INFO\]\[CreateIKetrelFrameManagerObject\]\[\d+\]In\n)"
                                                 R"(\[Ketrel\]\[ERROR\]\[CreateIKetrelFrameManagerObject\]\[\d+\])"
                                                 R"(parameters are nullptr\n)")))
        << out;
    EXPECT_EQ(LogMessage::LoggingTag(), "Ketrel");
  });
}

TEST(FrameManagerFactory, ReleaseOfNullIsFalse) { EXPECT_FALSE(ReleaseIKetrelFrameManagerObject(nullptr)); }

TEST(FrameManagerFactory, InterfaceRoundTrip) {
  IKETREL_FRAME_MANAGER* pool = nullptr;
  ASSERT_TRUE(CreateIKetrelFrameManagerObject(&pool));
  Nv12Image frame = Nv12Fixture(1920, 1080);
  ASSERT_FALSE(frame.data.empty());
  EXPECT_EQ(pool->AddFrame(frame.data.data(), 1920, 1080, true, true), -1);  // not running yet
  EXPECT_FALSE(pool->ObtainFrame(1));
  EXPECT_FALSE(pool->Initialize(1920, 1079, false, 0));
  ASSERT_TRUE(pool->Initialize(1920, 1080, false, 0));
  EXPECT_TRUE(pool->Initialize(1920, 1080, false, 0));
  EXPECT_FALSE(pool->Initialize(1920, 1080, true, 0));
  EXPECT_FALSE(pool->Initialize(1920, 1080, false, 1));

  const int id = pool->AddFrame(frame.data.data(), 1920, 1080, true, false);
  EXPECT_EQ(id, 1);
  EXPECT_TRUE(pool->ObtainFrame(id));
  EXPECT_EQ(pool->AddFrame(frame.data.data(), 1280, 720, false, true), -1);
  EXPECT_EQ(pool->AddFrame(nullptr, 1920, 1080, false, true), -1);
  EXPECT_TRUE(pool->ReleaseFrame(id));
  EXPECT_FALSE(pool->ReleaseFrame(id));
  EXPECT_FALSE(pool->ReleaseFrame(12345));

  pool->Stop();
  EXPECT_EQ(pool->AddFrame(frame.data.data(), 1920, 1080, false, true), -1);
  EXPECT_FALSE(pool->ObtainFrame(id));
  // A stopped pool starts again with new parameters.
  EXPECT_TRUE(pool->Initialize(1280, 720, false, 0));
  EXPECT_EQ(pool->AddFrame(frame.data.data(), 1280, 720, false, true), 2);
  EXPECT_TRUE(ReleaseIKetrelFrameManagerObject(pool));
}

}  // namespace
