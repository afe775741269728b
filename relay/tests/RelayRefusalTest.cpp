#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cstring>
#include <random>

#include "OpenDescriptors.h"
#include "RawRecords.h"
#include "RelayHarness.h"

namespace {

using Kind = RelayCameraClient::Event::Kind;
using namespace std::chrono_literals;

bool SendRaw(int socket, const std::vector<std::uint8_t>& bytes, const std::vector<int>& fds) {
  return SendWithDescriptors(socket, bytes, fds);
}

std::vector<std::uint8_t> Encoded(RelayMessageType type) {
  RelayMessage m;
  m.type = type;
  std::vector<std::uint8_t> bytes(relay_wire::kMaxMessageSize);
  bytes.resize(relay_wire::Encode(m, bytes));
  return bytes;
}

bool ClosedByRelay(int socket) {
  pollfd p{socket, POLLRDHUP, 0};
  return ::poll(&p, 1, 2000) == 1 && (p.revents & (POLLRDHUP | POLLHUP));
}

class RelayRefusal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(relay.error().empty()) << relay.error();
    studio = std::make_unique<TestStudio>(relay.path());
    camera = Camera(relay.path());
    ASSERT_TRUE(studio->ok() && camera);
    ASSERT_TRUE(relay.idle());
  }
  // The relay still serves the well-behaved pair.
  void ExpectStillServing() {
    auto frame = MarkedFrame(64, 64, 0x5A);
    ASSERT_EQ(studio->send(*frame), SendStatus::Sent);
    const auto event = camera->next(2s);
    ASSERT_EQ(event.kind, Kind::Frame);
    EXPECT_EQ(event.frame->plane(0)[0], 0x5A);
  }

  RunningRelay relay;
  std::unique_ptr<TestStudio> studio;
  std::unique_ptr<RelayCameraClient> camera;
};

TEST_F(RelayRefusal, PeerOfAnotherUserIsClosedAtOnce) {
  RunningRelay strict(::geteuid() + 1);
  std::string error;
  auto intruder = RelayConnection::Open(strict.path(), error);
  ASSERT_TRUE(intruder);  // the socket runs as this user; its relay expects another
  EXPECT_TRUE(ClosedByRelay(intruder->relaySocket()));
  EXPECT_TRUE(strict.log().waitFor("refused peer of uid " + std::to_string(::geteuid())));
}

TEST_F(RelayRefusal, FramesFromAPeerThatIsNotAStudioAreDropped) {
  std::string error;
  auto forger = RelayConnection::Open(relay.path(), error);
  forger->registerAs(RelayConnection::Role::Camera);
  auto frame = MarkedFrame(64, 64, 1);
  ASSERT_TRUE(frame->seal());
  for (int i = 0; i < 3; ++i) {
    RelayMessage m;
    m.type = RelayMessageType::UpdateNewFrame;
    m.frame = FrameDescriptor::Of(*frame);
    m.fd = UniqueFd(::dup(frame->memfd()));
    ASSERT_EQ(forger->send(m), SendStatus::Sent);
  }
  ASSERT_TRUE(relay.idle());
  EXPECT_EQ(camera->next(0ms).kind, Kind::None);
  EXPECT_EQ(relay.log().count("is not a registered studio"), 1u) << "logged once per peer";
  ExpectStillServing();
}

TEST_F(RelayRefusal, OneConnectionKeepsTheRoleItRegisteredIn) {
  studio->connection().registerAs(RelayConnection::Role::Camera);
  ASSERT_TRUE(relay.idle());
  EXPECT_EQ(relay.log().count("is already registered as studio"), 1u);
  ExpectStillServing();
}

TEST_F(RelayRefusal, OnlyARegisteredCameraMayAskForASize) {
  std::string error;
  auto unregistered = RelayConnection::Open(relay.path(), error);
  ASSERT_TRUE(unregistered);
  RelayMessage request;
  request.type = RelayMessageType::ChangeResolution;
  request.width = 640;
  request.height = 360;
  ASSERT_EQ(unregistered->send(request), SendStatus::Sent);
  request.width = 800;
  request.height = 600;
  ASSERT_EQ(studio->connection().send(request), SendStatus::Sent);
  ASSERT_TRUE(relay.idle());
  camera->changeResolution(1920, 1080);
  const Received r = studio->next();
  ASSERT_EQ(r.status, ReceiveStatus::Message);
  EXPECT_EQ(r.message.width, 1920) << "only the camera's request reached the studio";
  ASSERT_TRUE(relay.idle());
  EXPECT_TRUE(studio->quiet());
  EXPECT_EQ(relay.log().count("is not a registered camera"), 2u);
}

// A peer that gives its own connection as its endpoint would hold itself open through the
// relay: neither of its two descriptors there would ever close.
TEST_F(RelayRefusal, APeersOwnConnectionIsNoEndpointAndLeavesNothingBehind) {
  const std::size_t before = OpenDescriptors();
  constexpr int kPeers = 600;
  for (int i = 0; i < kPeers; ++i) {
    std::string error;
    auto peer = RelayConnection::Open(relay.path(), error);
    ASSERT_TRUE(peer) << error;
    RelayMessage registration;
    registration.type = i % 2 == 0 ? RelayMessageType::RegisterAsCamera : RelayMessageType::RegisterAsStudio;
    registration.fd = UniqueFd(::dup(peer->relaySocket()));
    ASSERT_EQ(peer->send(registration), SendStatus::Sent);
    if (i % 100 == 0) {
      ASSERT_TRUE(relay.idle());
    }
  }
  ASSERT_TRUE(relay.idle());
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(relay.log().count("gave an endpoint that is not one end of an unnamed socket pair"),
            static_cast<std::size_t>(kPeers));
  ExpectStillServing();
}

TEST_F(RelayRefusal, OutputSizesOutsideTheLimitsAreNotPassedOn) {
  const std::array<std::array<std::int32_t, 2>, 7> sizes{{
      {0, 720}, {1280, 0}, {-1280, 720}, {1281, 720}, {1280, 721}, {3842, 2160}, {3840, 2162}}};
  for (const auto& [w, h] : sizes) camera->changeResolution(w, h);
  camera->changeResolution(3840, 2160);
  const Received r = studio->next();
  ASSERT_EQ(r.status, ReceiveStatus::Message);
  EXPECT_EQ(r.message.type, RelayMessageType::ResolutionChanged);
  EXPECT_EQ(r.message.width, 3840) << "only the largest allowed size passes";
  EXPECT_EQ(relay.log().count("changeResolutionWithWidth:height:] refused"), sizes.size());
}

TEST_F(RelayRefusal, FrameWhoseDescriptorDoesNotFitItsBufferIsDropped) {
  auto frame = MarkedFrame(64, 64, 1);
  auto writable = MarkedFrame(64, 64, 1);  // sealed against resizing only
  ASSERT_TRUE(frame->seal());
  UniqueFd unsealed(::memfd_create("plain", MFD_CLOEXEC));
  ASSERT_EQ(::ftruncate(unsealed.get(), 1 << 20), 0);
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  UniqueFd pipeRead(pipeFds[0]), pipeWrite(pipeFds[1]);

  struct Case {
    const char* name;
    std::uint32_t width, height;
    std::uint64_t stride;
    int fd;
  };
  const Case cases[] = {
      {"taller than the buffer", 64, 65, frame->stride(), frame->memfd()},
      {"stride below one row", 64, 64, 64, frame->memfd()},
      {"huge stride", 64, 64, std::uint64_t{1} << 40, frame->memfd()},
      {"zero width", 0, 64, frame->stride(), frame->memfd()},
      {"memfd without seals", 64, 64, frame->stride(), unsealed.get()},
      {"memfd still open to writes", 64, 64, writable->stride(), writable->memfd()},
      {"beyond the largest output", 3842, 64, PixelBuffer::StrideFor(PixelFormat::BGRA, 3842), frame->memfd()},
      {"not a memfd", 64, 64, frame->stride(), pipeRead.get()},
  };
  for (const Case& c : cases) {
    RelayMessage m;
    m.type = RelayMessageType::UpdateNewFrame;
    m.frame = {c.width, c.height, PixelFormat::BGRA, c.stride, 0};
    m.fd = UniqueFd(::dup(c.fd));
    ASSERT_EQ(studio->connection().send(m), SendStatus::Sent) << c.name;
  }
  ASSERT_TRUE(relay.idle());
  EXPECT_EQ(camera->next(0ms).kind, Kind::None);
  EXPECT_EQ(relay.log().count("does not fit its buffer"), std::size(cases));
  ExpectStillServing();
}

// Each malformed record closes the sender's connection; everybody else goes on.
TEST_F(RelayRefusal, MalformedRecordsDropOnlyTheirSender) {
  auto valid = Encoded(RelayMessageType::SubscribeStreaming);
  auto withMagic = [&](std::uint32_t magic) {
    auto b = valid;
    std::memcpy(b.data(), &magic, 4);
    return b;
  };
  auto withVersion = [&](std::uint16_t version) {
    auto b = valid;
    std::memcpy(b.data() + 4, &version, 2);
    return b;
  };
  auto withType = [&](std::uint16_t type) {
    auto b = valid;
    std::memcpy(b.data() + 6, &type, 2);
    return b;
  };
  auto withLength = [&](std::uint32_t length) {
    auto b = valid;
    std::memcpy(b.data() + 8, &length, 4);
    return b;
  };
  auto longer = valid;
  longer.resize(200, 0);
  auto truncatedFrame = Encoded(RelayMessageType::UpdateNewFrame);
  truncatedFrame.resize(20);
  auto frame = MarkedFrame(64, 64, 1);
  const int fd = frame->memfd();

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::vector<int> fds;
  };
  const std::vector<Case> cases = {
      {"empty-ish", {1, 2, 3}, {}},
      {"bad magic", withMagic(0xDEADBEEF), {}},
      {"bad version", withVersion(9), {}},
      {"unknown type", withType(77), {}},
      {"length beyond record", withLength(4), {}},
      {"oversized", longer, {}},
      {"truncated frame", truncatedFrame, {fd}},
      {"register without endpoint", Encoded(RelayMessageType::RegisterAsCamera), {}},
      {"subscribe with a descriptor", valid, {fd}},
      {"two descriptors", Encoded(RelayMessageType::RegisterAsCamera), {fd, fd}},
  };
  for (const Case& c : cases) {
    std::string error;
    auto peer = RelayConnection::Open(relay.path(), error);
    ASSERT_TRUE(peer) << error;
    ASSERT_TRUE(SendRaw(peer->relaySocket(), c.bytes, c.fds)) << c.name;
    EXPECT_TRUE(ClosedByRelay(peer->relaySocket())) << c.name;
  }
  EXPECT_EQ(relay.log().count("sent a malformed message"), cases.size());
  ExpectStillServing();
}

TEST_F(RelayRefusal, RandomlyDamagedRecordsNeverStopTheRelay) {
  std::mt19937 random(28);
  const RelayMessageType types[] = {RelayMessageType::RegisterAsCamera, RelayMessageType::SubscribeStreaming,
                                    RelayMessageType::UpdateNewFrame, RelayMessageType::ChangeResolution,
                                    RelayMessageType::StreamStateChanged};
  auto frame = MarkedFrame(64, 64, 1);
  for (int round = 0; round < 300; ++round) {
    std::string error;
    auto peer = RelayConnection::Open(relay.path(), error);
    ASSERT_TRUE(peer) << error;
    auto bytes = Encoded(types[random() % std::size(types)]);
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int f = 0; f < flips; ++f) bytes[random() % bytes.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
    if (random() % 4 == 0) bytes.resize(random() % bytes.size());
    std::vector<int> fds;
    if (random() % 2 == 0) fds.push_back(frame->memfd());
    SendRaw(peer->relaySocket(), bytes, fds);
  }
  ASSERT_TRUE(relay.idle());
  ExpectStillServing();
}

}  // namespace
