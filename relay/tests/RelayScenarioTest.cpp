#include <gtest/gtest.h>

#include <regex>

#include "CallbackConnection.h"
#include "OpenDescriptors.h"
#include "RelayHarness.h"
#include "dispatch/ManualClock.h"

namespace {

using Kind = RelayCameraClient::Event::Kind;
using namespace std::chrono_literals;

bool IsStreamState(const Received& r, bool state) {
  return r.status == ReceiveStatus::Message && r.message.type == RelayMessageType::StreamStateChanged &&
         r.message.streaming == state;
}

class RelayScenario : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(relay.error().empty()) << relay.error(); }
  // Stalled peers are timed on this clock: nobody is let go unless a test moves it.
  ManualClock clock;
  RunningRelay relay{::geteuid(), {}, &clock};
};

// Everything the relay sent a client until it stops sending.
std::vector<Received> Drain(RelayConnection& client) {
  std::vector<Received> all;
  for (Received r = client.receive(500ms); r.status == ReceiveStatus::Message; r = client.receive(200ms))
    all.push_back(std::move(r));
  return all;
}

TEST_F(RelayScenario, FrameReachesEverySubscriberAsTheSameBufferAndStateFollowsOnce) {
  TestStudio studio(relay.path());
  auto first = Camera(relay.path());
  auto second = Camera(relay.path());
  auto idle = Camera(relay.path(), /*subscribe=*/false);
  ASSERT_TRUE(studio.ok() && first && second && idle);
  ASSERT_TRUE(relay.idle());

  auto frame = MarkedFrame(1280, 720, 0xAB, 7);
  ASSERT_EQ(studio.send(*frame), SendStatus::Sent);
  for (auto* camera : {first.get(), second.get()}) {
    const auto event = camera->next(2s);
    ASSERT_EQ(event.kind, Kind::Frame);
    EXPECT_EQ(event.inode, InodeOf(frame->memfd())) << "the relay must pass the studio's buffer itself";
    EXPECT_EQ(event.frame->plane(0)[0], 0xAB);
    EXPECT_EQ(event.descriptor.sequence, 7u);
    EXPECT_EQ(event.frame->width(), 1280);
  }
  EXPECT_TRUE(IsStreamState(studio.next(), true));

  ASSERT_EQ(studio.send(*frame), SendStatus::Sent);
  ASSERT_EQ(first->next(2s).kind, Kind::Frame);
  ASSERT_TRUE(relay.idle());
  EXPECT_TRUE(studio.quiet()) << "an unchanged state is not reported again";
  EXPECT_EQ(idle->next(0ms).kind, Kind::None) << "a camera that never subscribed gets no frame";
}

TEST_F(RelayScenario, StreamStateChangesShowOnlyAtTheNextFrame) {
  TestStudio studio(relay.path());
  auto frame = MarkedFrame(64, 64, 1);
  ASSERT_EQ(studio.send(*frame), SendStatus::Sent);
  ASSERT_TRUE(relay.idle());
  EXPECT_TRUE(studio.quiet()) << "no camera: the state stays NO and nothing is sent";

  auto camera = Camera(relay.path());
  ASSERT_TRUE(relay.idle());
  EXPECT_TRUE(studio.quiet()) << "a subscription alone sends nothing";
  ASSERT_EQ(studio.send(*frame), SendStatus::Sent);
  EXPECT_TRUE(IsStreamState(studio.next(), true));

  camera->unsubscribe();
  ASSERT_TRUE(relay.idle());
  EXPECT_TRUE(studio.quiet());
  ASSERT_EQ(studio.send(*frame), SendStatus::Sent);
  EXPECT_TRUE(IsStreamState(studio.next(), false));

  camera->subscribe();
  ASSERT_TRUE(relay.idle());
  ASSERT_EQ(studio.send(*frame), SendStatus::Sent);
  EXPECT_TRUE(IsStreamState(studio.next(), true));
  camera.reset();  // the last subscriber leaves
  ASSERT_TRUE(relay.idle());
  EXPECT_EQ(relay.log().count("[Tarrowin]: registerAsCamera CONNECTION INVALID"), 1u);
  EXPECT_EQ(relay.log().count("[Tarrowin]: main listener CONNECTION INVALID"), 1u);
  ASSERT_EQ(studio.send(*frame), SendStatus::Sent);
  EXPECT_TRUE(IsStreamState(studio.next(), false));
}

TEST_F(RelayScenario, CameraThatSubscribesBeforeRegisteringIsServedFromRegistration) {
  TestStudio studio(relay.path());
  std::string error;
  auto camera = RelayCameraClient::Connect(relay.path(), error);
  ASSERT_TRUE(camera);
  camera->subscribe();
  auto frame = MarkedFrame(64, 64, 2);
  ASSERT_TRUE(relay.idle());
  ASSERT_EQ(studio.send(*frame), SendStatus::Sent);
  ASSERT_TRUE(relay.idle());
  EXPECT_TRUE(studio.quiet()) << "an unregistered peer is not in the registry";

  camera->registerAsCamera();
  ASSERT_TRUE(relay.idle());
  ASSERT_EQ(studio.send(*frame), SendStatus::Sent);
  EXPECT_EQ(camera->next(2s).kind, Kind::Frame);
}

TEST_F(RelayScenario, ResolutionRequestReachesEveryStudioUnchanged) {
  TestStudio studioA(relay.path());
  TestStudio studioB(relay.path());
  auto camera = Camera(relay.path());
  ASSERT_TRUE(relay.idle());
  camera->changeResolution(1920, 1080);
  for (auto* studio : {&studioA, &studioB}) {
    const Received r = studio->next();
    ASSERT_EQ(r.status, ReceiveStatus::Message);
    EXPECT_EQ(r.message.type, RelayMessageType::ResolutionChanged);
    EXPECT_EQ(r.message.width, 1920);
    EXPECT_EQ(r.message.height, 1080);
  }
  EXPECT_TRUE(relay.log().waitFor("deviceChangeResolutionWithWidth:height:] width:1920, height:1080"));
}

bool IsResolution(const Received& r, std::int32_t width, std::int32_t height) {
  return r.status == ReceiveStatus::Message && r.message.type == RelayMessageType::ResolutionChanged &&
         r.message.width == width && r.message.height == height;
}

// A camera that asks for a size before any studio is there still gets it: the relay hands each
// studio that registers the latest request of the cameras still registered.
TEST_F(RelayScenario, ResolutionRequestedBeforeAnyStudioReachesTheStudioThatRegisters) {
  auto early = Camera(relay.path());
  auto later = Camera(relay.path());
  // Connections have no order between them: each request is let in before the next.
  early->changeResolution(1920, 1080);
  ASSERT_TRUE(relay.idle());
  later->changeResolution(640, 360);
  ASSERT_TRUE(relay.idle());
  early->changeResolution(1280, 960);  // a camera's newer request replaces its older one
  ASSERT_TRUE(relay.idle());
  EXPECT_EQ(relay.log().count("width:1920, height:1080"), 1u);

  TestStudio first(relay.path());
  EXPECT_TRUE(IsResolution(first.next(), 1280, 960)) << "the latest request of all wins";
  ASSERT_TRUE(relay.idle());
  EXPECT_TRUE(first.quiet()) << "the size is handed once, not once per request";

  early.reset();  // the camera whose request was latest leaves
  ASSERT_TRUE(relay.idle());
  TestStudio second(relay.path());
  EXPECT_TRUE(IsResolution(second.next(), 640, 360)) << "a lost camera's request no longer counts";
  ASSERT_TRUE(relay.idle());
  EXPECT_TRUE(first.quiet()) << "a studio registering tells the others nothing";

  later.reset();
  ASSERT_TRUE(relay.idle());
  TestStudio third(relay.path());
  ASSERT_TRUE(relay.idle());
  EXPECT_TRUE(third.quiet()) << "with no camera left, a new studio starts at its own size";
}

TEST_F(RelayScenario, RefusedOrUnregisteredRequestsAreNotHandedToALaterStudio) {
  auto camera = Camera(relay.path());
  camera->changeResolution(1281, 720);  // refused
  std::string error;
  auto unregistered = RelayCameraClient::Connect(relay.path(), error);
  ASSERT_TRUE(unregistered);
  unregistered->changeResolution(1920, 1080);  // not in the registry
  ASSERT_TRUE(relay.idle());
  TestStudio late(relay.path());
  ASSERT_TRUE(relay.idle());
  EXPECT_TRUE(late.quiet());
}

TEST_F(RelayScenario, StudioLossStopsCamerasOnceAndKeepsTheirSubscription) {
  auto subscribed = Camera(relay.path());
  auto registeredOnly = Camera(relay.path(), false);
  auto studio = std::make_unique<TestStudio>(relay.path());
  ASSERT_TRUE(relay.idle());
  auto frame = MarkedFrame(64, 64, 3);
  ASSERT_EQ(studio->send(*frame), SendStatus::Sent);
  ASSERT_TRUE(IsStreamState(studio->next(), true));
  ASSERT_EQ(subscribed->next(2s).kind, Kind::Frame);

  studio.reset();
  for (auto* camera : {subscribed.get(), registeredOnly.get()}) {
    EXPECT_EQ(camera->next(2s).kind, Kind::Stop);
  }
  ASSERT_TRUE(relay.idle());
  EXPECT_EQ(relay.log().count("Studio unregisterConnection"), 1u);

  // A new studio: the cameras' subscriptions hold, and the old studio's later cleanup (its
  // destruction) must not stop the new stream.
  TestStudio next(relay.path());
  ASSERT_EQ(next.send(*frame), SendStatus::Sent);
  EXPECT_TRUE(IsStreamState(next.next(), true)) << "the relay's state fell back to NO when the studio left";
  EXPECT_EQ(subscribed->next(2s).kind, Kind::Frame);
  ASSERT_TRUE(relay.idle());
  EXPECT_EQ(subscribed->next(0ms).kind, Kind::None) << "no second stop notice";
  EXPECT_EQ(registeredOnly->next(0ms).kind, Kind::None);
  EXPECT_GE(relay.log().count("-[TarrowinAssistant dealloc] peerUUID:"), 1u);
}

TEST_F(RelayScenario, LossOfOneOfTwoStudiosLeavesTheOtherServed) {
  auto camera = Camera(relay.path());
  auto leaving = std::make_unique<TestStudio>(relay.path());
  TestStudio staying(relay.path());
  ASSERT_TRUE(relay.idle());
  leaving.reset();
  EXPECT_EQ(camera->next(2s).kind, Kind::Stop);
  auto frame = MarkedFrame(64, 64, 4);
  ASSERT_EQ(staying.send(*frame), SendStatus::Sent);
  EXPECT_TRUE(IsStreamState(staying.next(), true));
  EXPECT_EQ(camera->next(2s).kind, Kind::Frame);
}

TEST_F(RelayScenario, SecondRegistrationReplacesTheEndpointAndKeepsOneEntry) {
  TestStudio studio(relay.path());
  auto camera = Camera(relay.path());
  const int oldEndpoint = ::dup(camera->connection().callbackSocket());
  camera->registerAsCamera();
  ASSERT_TRUE(relay.idle());
  EXPECT_EQ(relay.log().count("current connection count :2"), 2u) << "the second registration keeps 2 entries";

  auto frame = MarkedFrame(64, 64, 5);
  ASSERT_EQ(studio.send(*frame), SendStatus::Sent);
  EXPECT_EQ(camera->next(2s).kind, Kind::Frame);
  EXPECT_EQ(ReceiveRelayMessage(oldEndpoint, 1000ms).status, ReceiveStatus::Closed);
  ::close(oldEndpoint);
}

TEST_F(RelayScenario, PeerLostBeforeRegisteringChangesNothing) {
  TestStudio studio(relay.path());
  auto camera = Camera(relay.path());
  {
    std::string error;
    auto stranger = RelayConnection::Open(relay.path(), error);
    ASSERT_TRUE(relay.idle());
  }
  ASSERT_TRUE(relay.idle());
  auto frame = MarkedFrame(64, 64, 6);
  ASSERT_EQ(studio.send(*frame), SendStatus::Sent);
  EXPECT_TRUE(IsStreamState(studio.next(), true));
  EXPECT_EQ(camera->next(2s).kind, Kind::Frame);
  EXPECT_EQ(relay.log().count("Studio unregisterConnection"), 0u);
}

TEST_F(RelayScenario, PeerIdsAreUpperCaseUuids) {
  auto camera = Camera(relay.path());
  ASSERT_TRUE(relay.idle());
  const std::regex accepted(
      R"(^\[Tarrowin\]: -\[ServiceDelegate listener:shouldAcceptNewConnection:\] : [0-9A-F]{8}-([0-9A-F]{4}-){3}[0-9A-F]{12}$)");
  const auto lines = relay.log().lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(std::regex_match(lines.front(), accepted)) << lines.front();
}

// The lines of one frame: studio S, camera C1 subscribed, camera C2 registered only.
TEST_F(RelayScenario, OneFrameWritesTheDocumentedLines) {
  TestStudio studio(relay.path());
  auto c1 = Camera(relay.path());
  auto c2 = Camera(relay.path(), false);
  ASSERT_TRUE(relay.idle());
  relay.log().clear();
  auto frame = MarkedFrame(64, 64, 7);
  ASSERT_EQ(studio.send(*frame), SendStatus::Sent);
  ASSERT_TRUE(IsStreamState(studio.next(), true));
  ASSERT_TRUE(relay.idle());  // the last line follows the send
  const auto lines = relay.log().lines();
  ASSERT_EQ(lines.size(), 6u);
  const std::string op = "[Tarrowin]: -[TarrowinConnectionManager broadcastNewFrame:] ";
  const std::regex tempLine(std::regex_replace(op, std::regex(R"([\[\]\-:])"), R"(\$&)") +
                            "peer [0-9A-F-]{36} _tempStreaming , isSubscribe:1, isStudio:0");
  EXPECT_TRUE(std::regex_match(lines[0], tempLine)) << lines[0];
  EXPECT_EQ(lines[1], op + "Streaming  change , _tempStreaming:1, _isStreaming:0");
  int studioLines = 0;
  for (int i = 2; i < 6; ++i) {
    if (lines[i] == op + "send to studio _isStreaming: 1 ") {
      ++studioLines;
      EXPECT_NE(lines[i - 1].find(", isSubscribe:0, isStudio:1"), std::string::npos) << lines[i - 1];
    }
  }
  EXPECT_EQ(studioLines, 1);
}

// Frames a camera has not read cannot be taken back: the relay puts only a few in its queue and
// keeps the latest one back, so a stuck camera holds neither the studio, nor the others, nor
// more than a few frames; it still counts as served, and the stop notice reaches it.
TEST_F(RelayScenario, StuckCameraIsOwedOnlyItsLatestFramesAndStallsNobody) {
  TestStudio studio(relay.path());
  auto stuck = Camera(relay.path());  // reads nothing until the end
  auto reader = Camera(relay.path());
  ASSERT_TRUE(relay.idle());
  auto frame = MarkedFrame(64, 64, 8);
  constexpr int kFrames = 1500;  // far beyond one socket queue
  int received = 0;
  for (int i = 1; i <= kFrames; ++i) {
    frame->setSequence(static_cast<std::uint64_t>(i));
    ASSERT_EQ(studio.send(*frame), SendStatus::Sent) << "frame " << i;
    const auto event = reader->next(2s);
    ASSERT_EQ(event.kind, Kind::Frame) << "frame " << i;
    received += event.descriptor.sequence == static_cast<std::uint64_t>(i);
  }
  EXPECT_EQ(received, kFrames);
  EXPECT_TRUE(IsStreamState(studio.next(), true));
  ASSERT_TRUE(relay.idle());
  EXPECT_TRUE(studio.quiet()) << "a camera kept waiting is served all the same: the state does not flap";
  EXPECT_EQ(relay.log().count("does not keep up: only its latest publishNewFrame: is kept"), 1u);

  studio.close();
  ASSERT_TRUE(relay.idle());
  std::vector<std::uint64_t> owed;
  Kind last = Kind::None;
  for (auto e = stuck->next(1000ms); e.kind != Kind::None; e = stuck->next(200ms)) {
    last = e.kind;
    if (e.kind == Kind::Frame) owed.push_back(e.descriptor.sequence);
  }
  EXPECT_EQ(last, Kind::Stop);
  ASSERT_FALSE(owed.empty());
  EXPECT_LE(owed.size(), CallbackConnection::kRecordsInFlight + 1);
  EXPECT_EQ(owed.back(), static_cast<std::uint64_t>(kFrames)) << "the frame kept back is the latest";
  stuck.reset();
  ASSERT_TRUE(relay.idle());
  EXPECT_EQ(relay.log().count(" missed " + std::to_string(kFrames - owed.size()) + " frames it did not take in time"), 1u);
}

// A camera that has read nothing for the set time is let go as if it had gone (it may connect
// and register anew); one that paused for less is served on.
TEST_F(RelayScenario, CameraThatReadsNothingForTheSetTimeIsLetGo) {
  TestStudio studio(relay.path());
  auto stuck = Camera(relay.path());
  auto paused = Camera(relay.path());
  ASSERT_TRUE(relay.idle());
  auto frame = MarkedFrame(64, 64, 9);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(studio.send(*frame), SendStatus::Sent);
  ASSERT_TRUE(relay.idle());
  clock.Advance(CallbackConnection::kStalledPeerTimeout - 1s);
  ASSERT_TRUE(relay.idle());
  while (paused->next(200ms).kind == Kind::Frame) {
  }
  ASSERT_EQ(studio.send(*frame), SendStatus::Sent);
  ASSERT_TRUE(relay.idle());
  EXPECT_EQ(relay.log().count("has read nothing"), 0u);

  clock.Advance(1s);
  ASSERT_TRUE(relay.idle());
  EXPECT_EQ(relay.log().count("has read nothing for 5 s, connection closed"), 1u);
  EXPECT_EQ(relay.log().count("-[TarrowinAssistant connectionInvalid]"), 1u) << "the loss procedure ran";
  Kind kind;
  do kind = stuck->next(1000ms).kind;
  while (kind == Kind::Frame);
  EXPECT_EQ(kind, Kind::Lost) << "what was queued can still be read, then the relay has gone";

  ASSERT_EQ(studio.send(*frame), SendStatus::Sent);
  EXPECT_EQ(paused->next(2s).kind, Kind::Frame) << "the camera that paused briefly is still served";
}

// Control records wait for a peer that does not read, but only the newest of each kind: the
// latest size and stream state always arrive last, and one stop notice stands for many.
TEST_F(RelayScenario, ControlRecordsForAPeerThatDoesNotReadAreCoalescedNotDropped) {
  TestStudio studio(relay.path());  // reads only at the end
  auto camera = Camera(relay.path(), /*subscribe=*/false);
  ASSERT_TRUE(relay.idle());
  const std::int32_t sizes[3][2] = {{1920, 1080}, {1280, 720}, {640, 360}};
  for (int i = 0; i < 600; ++i) ASSERT_TRUE(camera->changeResolution(sizes[i % 3][0], sizes[i % 3][1]));
  auto frame = MarkedFrame(64, 64, 10);
  for (int i = 0; i < 9; ++i) {  // the stream state flips at each frame and ends YES
    ASSERT_TRUE(i % 2 == 0 ? camera->subscribe() : camera->unsubscribe());
    ASSERT_TRUE(relay.idle());
    ASSERT_EQ(studio.send(*frame), SendStatus::Sent);
    ASSERT_TRUE(relay.idle());
  }
  const auto records = Drain(studio.connection());
  ASSERT_FALSE(records.empty());
  EXPECT_LE(records.size(), CallbackConnection::kRecordsInFlight + 2);
  const Received* lastSize = nullptr;
  const Received* lastState = nullptr;
  for (const auto& r : records) (r.message.type == RelayMessageType::ResolutionChanged ? lastSize : lastState) = &r;
  ASSERT_TRUE(lastSize && lastState);
  EXPECT_TRUE(IsResolution(*lastSize, 640, 360)) << "the latest request arrives";
  EXPECT_TRUE(lastState->message.streaming);
  EXPECT_GE(relay.log().count("only its latest resolutionChangedWithWidth:height: is kept"), 1u);

  // The camera reads nothing while studios come and go, each leaving a stop notice.
  for (int i = 0; i < 50; ++i) {
    TestStudio passing(relay.path());
    ASSERT_TRUE(relay.idle());
  }
  ASSERT_TRUE(relay.idle());
  int stops = 0;
  for (auto e = camera->next(500ms); e.kind != Kind::None; e = camera->next(200ms)) stops += e.kind == Kind::Stop;
  EXPECT_GE(stops, 1);
  EXPECT_LE(stops, static_cast<int>(CallbackConnection::kRecordsInFlight + 1));
}

TEST_F(RelayScenario, ThousandConnectionsLeakNoDescriptor) {
  TestStudio studio(relay.path());
  auto frame = MarkedFrame(64, 64, 9);
  ASSERT_TRUE(relay.idle());
  const std::size_t before = OpenDescriptors();
  for (int i = 0; i < 1000; ++i) {
    auto camera = Camera(relay.path());
    ASSERT_TRUE(camera);
    if (i % 100 == 0) {
      ASSERT_EQ(studio.send(*frame), SendStatus::Sent);
    }
  }
  ASSERT_TRUE(relay.idle());
  while (studio.next(0ms).status == ReceiveStatus::Message) {
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
