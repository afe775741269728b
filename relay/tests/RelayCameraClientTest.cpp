// The camera role against a relay of the test's own that sends whatever the test wants.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>

#include "RelayHarness.h"
#include "ipc/RelayTransport.h"

namespace {

using Kind = RelayCameraClient::Event::Kind;
using namespace std::chrono_literals;

// A sealed memfd of `bytes` (sparse: nothing is written).
UniqueFd SealedMemfd(off_t bytes) {
  // MFD_ALLOW_SEALING is required, or F_ADD_SEALS would fail. An empty result means that the file
  // could not be created or sized.
  UniqueFd fd(::memfd_create("frame", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!fd || ::ftruncate(fd.get(), bytes) != 0) return {};
  ::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_FUTURE_WRITE | F_SEAL_SEAL);
  return fd;
}

// Frames beyond what a relay passes are refused by the camera too, before it maps anything.
TEST(RelayCameraClient, RefusesFramesBeyondTheLargestOutputOrTheAlignedRow) {
  TempFolder folder;
  const std::string path = (folder.path() / "relay.sock").string();
  auto listening = ListenOnRelayPath(path);
  ASSERT_TRUE(listening.fd) << listening.error;
  std::string error;
  auto camera = RelayCameraClient::Connect(path, error);
  ASSERT_TRUE(camera) << error;
  ASSERT_TRUE(camera->registerAsCamera());
  // The client has connected and sent its registration before anything is accepted; the kernel
  // holds both until then. The poll bounds the wait, as accept4 on its own could block.
  pollfd p{listening.fd.get(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  UniqueFd accepted(::accept4(listening.fd.get(), nullptr, nullptr, SOCK_CLOEXEC));
  Received registration = ReceiveRelayMessage(accepted.get(), 5000ms);
  ASSERT_EQ(registration.status, ReceiveStatus::Message);
  // Only borrowed: registration owns the descriptor and has to stay in scope for as long as the
  // test sends.
  const int endpoint = registration.message.fd.get();

  struct Case {
    const char* name;
    FrameDescriptor frame;
    off_t bytes;
  };
  // Each file is as large as its frame claims, so a short file cannot be the reason for the
  // refusal. In the second case a row needs 64 * 4 = 256 bytes but the stride is 1048576, which
  // makes 64 MiB for 64 rows.
  const Case refused[] = {
      {"16384 x 16384 NV12", {16384, 16384, PixelFormat::NV12FullRange, 16384, 1}, off_t{16384} * 16384 * 3 / 2},
      {"stride beyond the aligned row", {64, 64, PixelFormat::BGRA, 1 << 20, 2}, off_t{64} << 20},
  };
  for (const Case& c : refused) {
    RelayMessage m;
    m.type = RelayMessageType::PublishNewFrame;
    m.frame = c.frame;
    m.fd = SealedMemfd(c.bytes);
    ASSERT_TRUE(m.fd) << c.name;
    ASSERT_EQ(SendRelayMessage(endpoint, m), SendStatus::Sent) << c.name;
  }
  auto good = MarkedFrame(64, 64, 0x77, 3);
  ASSERT_TRUE(good->seal());
  RelayMessage m;
  m.type = RelayMessageType::PublishNewFrame;
  m.frame = FrameDescriptor::Of(*good);
  // Duplicated because the message closes its own descriptor while the PixelBuffer keeps the
  // original.
  m.fd = UniqueFd(::dup(good->memfd()));
  ASSERT_EQ(SendRelayMessage(endpoint, m), SendStatus::Sent);

  // A single call must pass over both refused frames, as messages arrive in the order sent. They
  // carry sequences 1 and 2, so 3 identifies the good one.
  const auto event = camera->next(2s);
  ASSERT_EQ(event.kind, Kind::Frame);
  EXPECT_EQ(event.descriptor.sequence, 3u) << "the refused frames were skipped";
  EXPECT_EQ(camera->rejectedFrames(), std::size(refused));
}

}  // namespace
