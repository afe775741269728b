// The relay and its peers as an unprivileged user with the usual 1,024 descriptors: the kernel
// then limits the descriptors the user has in flight (frames queued for cameras that have not
// read them) by the sender's descriptor limit, which root never meets.
#include <gtest/gtest.h>

#include "RelayHarness.h"
#include "UnprivilegedChild.h"

namespace {

using Kind = RelayCameraClient::Event::Kind;
using namespace std::chrono_literals;

TEST(RelayLimits, SixStuckCamerasLeaveTheReadingCameraEveryFrameAndTheStudioNoFailedSend) {
  if (!InUnprivilegedChild()) return RunInUnprivilegedChild(62001);
  RunningRelay relay;
  ASSERT_TRUE(relay.error().empty()) << relay.error();
  TestStudio studio(relay.path());
  std::vector<std::unique_ptr<RelayCameraClient>> stuck;
  for (int i = 0; i < 6; ++i) stuck.push_back(Camera(relay.path()));  // subscribe, never read
  auto reader = Camera(relay.path());
  ASSERT_TRUE(studio.ok() && reader);
  ASSERT_TRUE(relay.idle());

  auto frame = MarkedFrame(1280, 720, 1);
  constexpr int kFrames = 400;
  int failedSends = 0;
  int received = 0;
  int missedInARow = 0;
  for (int i = 1; i <= kFrames && missedInARow < 10; ++i) {
    frame->setSequence(static_cast<std::uint64_t>(i));
    failedSends += studio.send(*frame) != SendStatus::Sent;
    bool got = false;
    for (auto e = reader->next(1000ms); e.kind == Kind::Frame; e = reader->next(200ms)) {
      if (e.descriptor.sequence == static_cast<std::uint64_t>(i)) {
        got = true;
        break;
      }
    }
    received += got;
    missedInARow = got ? 0 : missedInARow + 1;
  }
  EXPECT_EQ(received, kFrames);
  EXPECT_EQ(failedSends, 0);
}

}  // namespace
