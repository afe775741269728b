#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>

#include <array>
#include <atomic>
#include <cstring>
#include <set>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Manager/MachManager.h"
#include "RawRecords.h"
#include "RelayHarness.h"
#include "UnprivilegedChild.h"
#include "dispatch/ManualClock.h"
#include "dispatch/ManualMainQueue.h"
#include "ipc/RelayTransport.h"

namespace {

using namespace std::chrono_literals;
using Kind = RelayCameraClient::Event::Kind;
using Push = MachManager::PushResult;

template <typename Predicate>
bool Eventually(Predicate done, std::chrono::milliseconds timeout = 5000ms) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

class RecordingDelegate : public MachManagerDelegate {
 public:
  void streamStateDidChange(bool streaming) override {
    std::lock_guard lock(mutex_);
    states.push_back(streaming);
    cv_.notify_all();
  }
  void resolutionDidChange(std::int32_t width, std::int32_t height) override {
    std::lock_guard lock(mutex_);
    sizes.push_back({width, height});
    threads.push_back(std::this_thread::get_id());
    cv_.notify_all();
  }
  bool waitForSizes(std::size_t n) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, 5s, [&] { return sizes.size() >= n; });
  }
  std::vector<std::array<std::int32_t, 2>> sizesSeen() {
    std::lock_guard lock(mutex_);
    return sizes;
  }
  std::vector<bool> statesSeen() {
    std::lock_guard lock(mutex_);
    return states;
  }
  std::thread::id lastThread() {
    std::lock_guard lock(mutex_);
    return threads.back();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<bool> states;
  std::vector<std::array<std::int32_t, 2>> sizes;
  std::vector<std::thread::id> threads;
};

class CapturedLines : public SystemLogSink {
 public:
  void Write(Priority, std::string_view line) override {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  }
  std::size_t count(const std::string& text) {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& l : lines_) n += l == text;
    return n;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

std::shared_ptr<PixelBuffer> HeapFrame(int w, int h, std::uint8_t mark) {
  auto frame = PixelBuffer::Create(PixelFormat::BGRA, w, h);
  auto plane = frame->mutablePlane(0);
  plane[0] = mark;
  plane[plane.size() - 1] = static_cast<std::uint8_t>(mark + 1);
  frame->setSequence(mark);
  return frame;
}

class MachManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(relay.error().empty()) << relay.error();
    delegate = std::make_shared<RecordingDelegate>();
  }
  std::unique_ptr<MachManager> Start(const Clock* clock = nullptr) {
    MachManager::Options options;
    options.socketPath = relay.path();
    options.mainQueue = &main;
    options.clock = clock;
    options.log = &lines;
    auto manager = std::make_unique<MachManager>(std::move(options));
    manager->setDelegate(delegate);
    return manager;
  }
  // A subscribed camera that the relay has registered, and a studio the relay knows.
  std::unique_ptr<RelayCameraClient> ReadyCamera(MachManager& manager) {
    EXPECT_TRUE(Eventually([&] { return manager.registrations() >= 1; }));
    auto camera = Camera(relay.path());
    EXPECT_TRUE(relay.idle());
    return camera;
  }

  RunningRelay relay;
  ManualMainQueue main;
  CapturedLines lines;
  std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(MachManagerTest, SendsOnlyFramesOfTheRequestedSizeAndCopiesThoseWithoutSharedMemory) {
  auto manager = Start();
  auto camera = ReadyCamera(*manager);
  EXPECT_EQ(relay.log().count("-[TarrowinAssistant registerAsStudio:]"), 1u);
  EXPECT_EQ(lines.count("[Tarrowin] MachManager for shouldAcceptNewConnection"), 1u);

  auto shared = MarkedFrame(1280, 720, 0x11, 1);
  EXPECT_EQ(manager->pushFrame(shared), Push::Sent);
  auto event = camera->next(2s);
  ASSERT_EQ(event.kind, Kind::Frame);
  EXPECT_EQ(event.inode, InodeOf(shared->memfd())) << "a shared-memory frame goes out as it is";
  EXPECT_TRUE(shared->isSealed()) << "once sent it is never drawn into again";

  EXPECT_EQ(manager->pushFrame(MarkedFrame(1920, 1080, 0x12)), Push::WrongSize);
  EXPECT_EQ(manager->pushFrame(HeapFrame(1280, 722, 0x13)), Push::WrongSize);

  auto heap = HeapFrame(1280, 720, 0x20);
  EXPECT_EQ(manager->pushFrame(heap), Push::Sent);
  event = camera->next(2s);
  ASSERT_EQ(event.kind, Kind::Frame);
  const auto received = event.frame->plane(0);
  EXPECT_EQ(received[0], 0x20);
  EXPECT_EQ(received[received.size() - 1], 0x21) << "the copy holds the whole frame";
  EXPECT_EQ(event.descriptor.sequence, 0x20u);
  EXPECT_EQ(camera->next(0ms).kind, Kind::None) << "wrong sizes never reached the relay";
  EXPECT_EQ(manager->framesOffered(), 4u);
  EXPECT_EQ(manager->framesSent(), 2u);
  EXPECT_EQ(manager->framesBusy(), 0u);
}

// Nothing tells the studio when a camera is done with a buffer: a camera that fell behind
// must still find in each buffer the picture announced with it, never a later one.
TEST_F(MachManagerTest, ACameraThatFellBehindReceivesExactlyThePicturesAnnounced) {
  auto manager = Start();
  auto camera = ReadyCamera(*manager);
  for (int i = 1; i <= 40; ++i) {  // the camera reads nothing meanwhile
    ASSERT_EQ(manager->pushFrame(HeapFrame(1280, 720, static_cast<std::uint8_t>(i))), Push::Sent);
    ASSERT_TRUE(relay.idle());
  }
  std::set<ino_t> buffers;
  int received = 0;
  for (auto event = camera->next(1s); event.kind == Kind::Frame; event = camera->next(200ms)) {
    ++received;
    buffers.insert(event.inode);
    const auto pixels = event.frame->plane(0);
    EXPECT_EQ(pixels[0], event.descriptor.sequence) << "frame " << event.descriptor.sequence;
    EXPECT_EQ(pixels[pixels.size() - 1], static_cast<std::uint8_t>(event.descriptor.sequence + 1));
  }
  EXPECT_GT(received, 0);
  EXPECT_EQ(buffers.size(), static_cast<std::size_t>(received)) << "every frame in its own buffer";
}

// A camera holds a read-only mapping of the frame it received and nothing more: it can neither
// change what the other cameras see nor freeze the buffer for the studio.
TEST_F(MachManagerTest, ACameraCanNeitherChangeNorFreezeAReceivedFrame) {
  auto manager = Start();
  auto camera = ReadyCamera(*manager);
  auto second = Camera(relay.path());
  ASSERT_TRUE(relay.idle());
  for (auto frame : {MarkedFrame(1280, 720, 0x31, 1), HeapFrame(1280, 720, 0x32)}) {
    ASSERT_EQ(manager->pushFrame(frame), Push::Sent);
    const auto event = camera->next(2s);
    ASSERT_EQ(event.kind, Kind::Frame);
    const int fd = event.frame->memfd();
    const std::size_t size = event.frame->bytes().size();
    const std::uint8_t byte = 0xEE;
    EXPECT_EQ(::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0), MAP_FAILED);
    EXPECT_EQ(::pwrite(fd, &byte, 1, 0), -1);
    UniqueFd reopened(::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDWR | O_CLOEXEC));
    if (reopened) {
      EXPECT_EQ(::pwrite(reopened.get(), &byte, 1, 0), -1);
      EXPECT_EQ(::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, reopened.get(), 0), MAP_FAILED);
    }
    EXPECT_NE(::fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE), 0) << "the studio's own writes stay possible";
    EXPECT_NE(::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, 4096), 0);

    const auto other = second->next(2s);
    ASSERT_EQ(other.kind, Kind::Frame);
    EXPECT_EQ(other.frame->plane(0)[0], event.descriptor.sequence == 1 ? 0x31 : 0x32);
  }
  auto next = HeapFrame(1280, 720, 0x40);
  ASSERT_EQ(manager->pushFrame(next), Push::Sent);
  for (auto* c : {camera.get(), second.get()}) {
    const auto event = c->next(2s);
    ASSERT_EQ(event.kind, Kind::Frame);
    EXPECT_EQ(event.frame->plane(0)[0], 0x40);
  }
}

TEST_F(MachManagerTest, RequestedSizeReplacesTheOutputSize) {
  auto manager = Start();
  auto camera = ReadyCamera(*manager);
  camera->changeResolution(1920, 1080);
  ASSERT_TRUE(delegate->waitForSizes(1));
  EXPECT_EQ(delegate->sizesSeen()[0], (std::array<std::int32_t, 2>{1920, 1080}));
  EXPECT_NE(delegate->lastThread(), std::this_thread::get_id()) << "handed over on the relay connection's thread";
  EXPECT_EQ(manager->currentWidth(), 1920);
  EXPECT_EQ(lines.count("[Tarrowin] MachManager resolutionChanged 1920 1080"), 1u);

  EXPECT_EQ(manager->pushFrame(HeapFrame(1280, 720, 1)), Push::WrongSize);
  EXPECT_EQ(manager->pushFrame(HeapFrame(1920, 1080, 2)), Push::Sent);
  const auto event = camera->next(2s);
  ASSERT_EQ(event.kind, Kind::Frame);
  EXPECT_EQ(event.frame->width(), 1920);
}

// The relay can hand a size over as soon as the client registers, before the window has made
// itself the delegate: the window must still learn it, or it composes a size that is never sent.
TEST_F(MachManagerTest, SizeThatCameBeforeTheDelegateReachesItWhenItIsSet) {
  auto early = Camera(relay.path());
  early->changeResolution(1920, 1080);
  ASSERT_TRUE(relay.idle());
  MachManager::Options options;
  options.socketPath = relay.path();
  options.mainQueue = &main;
  MachManager manager(std::move(options));
  ASSERT_TRUE(Eventually([&] { return manager.currentWidth() == 1920; }));
  EXPECT_TRUE(delegate->sizesSeen().empty());

  manager.setDelegate(delegate);
  ASSERT_TRUE(delegate->waitForSizes(1));
  EXPECT_EQ(delegate->sizesSeen()[0], (std::array<std::int32_t, 2>{1920, 1080}));
  auto other = std::make_shared<RecordingDelegate>();
  manager.setDelegate(other);
  EXPECT_TRUE(other->sizesSeen().empty()) << "a size already told is not told again";
}

// A stopped stream puts the window back at 1280 x 720; the client must follow, or every later
// picture is of the wrong size and a camera that subscribes again never gets one.
TEST_F(MachManagerTest, StoppedStreamReturnsToTheDefaultSizeSoTheNextSubscriberIsServed) {
  auto manager = Start();
  auto camera = ReadyCamera(*manager);
  camera->changeResolution(1920, 1080);
  ASSERT_TRUE(delegate->waitForSizes(1));
  ASSERT_EQ(manager->pushFrame(HeapFrame(1920, 1080, 1)), Push::Sent);
  ASSERT_EQ(camera->next(2s).kind, Kind::Frame);
  ASSERT_TRUE(Eventually([&] { return manager->isStreaming(); }));

  camera->unsubscribe();
  ASSERT_TRUE(relay.idle());
  ASSERT_EQ(manager->pushFrame(HeapFrame(1920, 1080, 2)), Push::Sent);
  ASSERT_TRUE(Eventually([&] { return !manager->isStreaming(); }));
  EXPECT_EQ(manager->currentWidth(), 1280);
  EXPECT_EQ(manager->currentHeight(), 720);

  camera->subscribe();
  ASSERT_TRUE(relay.idle());
  EXPECT_EQ(manager->pushFrame(HeapFrame(1920, 1080, 3)), Push::WrongSize);
  ASSERT_EQ(manager->pushFrame(HeapFrame(1280, 720, 4)), Push::Sent);
  const auto event = camera->next(2s);
  ASSERT_EQ(event.kind, Kind::Frame);
  EXPECT_EQ(event.frame->width(), 1280);
}

TEST_F(MachManagerTest, StreamStateReachesTheDelegateOnTheMainQueue) {
  auto manager = Start();
  auto camera = ReadyCamera(*manager);
  ASSERT_EQ(manager->pushFrame(MarkedFrame(1280, 720, 1)), Push::Sent);
  ASSERT_TRUE(Eventually([&] { return main.Pending() > 0; }));
  EXPECT_TRUE(manager->isStreaming());
  EXPECT_TRUE(delegate->statesSeen().empty()) << "nothing reaches the window before the main queue runs";
  main.Drain();
  EXPECT_EQ(delegate->statesSeen(), std::vector<bool>{true});
  EXPECT_EQ(lines.count("[Tarrowin] MachManager streamStateChanged : 1"), 1u);
}

// A relay of our own that sends the studio whatever the test wants.
TEST(MachManagerRefusal, SizesOutsideTheLimitsAreIgnored) {
  TempFolder folder;
  const std::string path = (folder.path() / "relay.sock").string();
  auto listening = ListenOnRelayPath(path);
  ASSERT_TRUE(listening.fd) << listening.error;
  auto delegate = std::make_shared<RecordingDelegate>();
  MachManager::Options options;
  options.socketPath = path;
  MachManager manager(std::move(options));
  manager.setDelegate(delegate);

  pollfd p{listening.fd.get(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  UniqueFd studio(::accept4(listening.fd.get(), nullptr, nullptr, SOCK_CLOEXEC));
  Received registration = ReceiveRelayMessage(studio.get(), 5000ms);
  ASSERT_EQ(registration.status, ReceiveStatus::Message);
  ASSERT_EQ(registration.message.type, RelayMessageType::RegisterAsStudio);
  const int endpoint = registration.message.fd.get();

  const std::array<std::array<std::int32_t, 2>, 6> bad{{{0, 0}, {-1920, 1080}, {1921, 1080}, {1920, 1081},
                                                        {7680, 4320}, {100000, 100000}}};
  for (const auto& [w, h] : bad) {
    RelayMessage m;
    m.type = RelayMessageType::ResolutionChanged;
    m.width = w;
    m.height = h;
    ASSERT_EQ(SendRelayMessage(endpoint, m), SendStatus::Sent);
  }
  RelayMessage good;
  good.type = RelayMessageType::ResolutionChanged;
  good.width = 640;
  good.height = 360;
  ASSERT_EQ(SendRelayMessage(endpoint, good), SendStatus::Sent);
  ASSERT_TRUE(delegate->waitForSizes(1));
  EXPECT_EQ(delegate->sizesSeen(), (std::vector<std::array<std::int32_t, 2>>{{640, 360}}));
  EXPECT_EQ(manager.currentWidth(), 640);
  EXPECT_EQ(manager.currentHeight(), 360);
}

TEST_F(MachManagerTest, ReconnectsWithGrowingDelaysAfterTheRelayGoes) {
  ManualClock clock;
  auto manager = Start(&clock);
  auto camera = ReadyCamera(*manager);
  ASSERT_EQ(manager->pushFrame(MarkedFrame(1280, 720, 1)), Push::Sent);
  ASSERT_TRUE(Eventually([&] { return manager->isStreaming(); }));
  const std::string path = relay.path();

  relay.stop();
  ASSERT_TRUE(Eventually([&] { return !manager->isConnected(); }));
  EXPECT_FALSE(manager->isStreaming()) << "without a relay nobody receives the frames";
  EXPECT_TRUE(Eventually([&] {
    main.Drain();
    return delegate->statesSeen() == std::vector<bool>{true, false};
  }));
  EXPECT_EQ(manager->pushFrame(MarkedFrame(1280, 720, 2)), Push::NotConnected);

  clock.Advance(250ms);  // first retry: no relay yet
  ASSERT_TRUE(Eventually([&] { return lines.count("[Tarrowin] remoteObjectProxyWithErrorHandler") == 1; }));

  RunningRelay next(::geteuid(), path);
  ASSERT_TRUE(next.error().empty()) << next.error();
  clock.Advance(250ms);  // the second delay is 500 ms: still waiting
  clock.Advance(250ms);
  ASSERT_TRUE(Eventually([&] { return manager->registrations() == 2; }));
  EXPECT_TRUE(next.log().waitFor("-[TarrowinAssistant registerAsStudio:]"));

  auto again = Camera(next.path());
  ASSERT_TRUE(next.idle());
  ASSERT_EQ(manager->pushFrame(MarkedFrame(1280, 720, 3)), Push::Sent);
  EXPECT_EQ(again->next(2s).kind, Kind::Frame);
}

// With the user's descriptors in flight at the limit (possible only without privileges) a frame
// cannot go out: it is dropped and said so, while the connection stays and the next frame goes.
TEST_F(MachManagerTest, AFrameRefusedForDescriptorsInFlightIsDroppedNotALostConnection) {
  if (!InUnprivilegedChild()) return RunInUnprivilegedChild(62011);
  auto manager = Start();
  auto camera = ReadyCamera(*manager);
  // Descriptors sent into a pair that nobody reads stay in flight.
  auto [sender, unread] = MakeEndpointPair();
  UniqueFd memfd(::memfd_create("in-flight", MFD_CLOEXEC));
  std::array<int, 253> many;
  many.fill(memfd.get());
  const std::uint8_t byte = 0;
  bool full = false;
  for (int record = 0; record < 16 && !full; ++record) {
    if (!SendWithDescriptors(sender.get(), {&byte, 1}, many, MSG_DONTWAIT)) {
      ASSERT_EQ(errno, ETOOMANYREFS) << std::strerror(errno);
      full = true;
    }
  }
  if (!full) GTEST_SKIP() << "the kernel let this user keep every descriptor in flight";

  EXPECT_EQ(manager->pushFrame(MarkedFrame(1280, 720, 1)), Push::Busy);
  EXPECT_EQ(manager->framesBusy(), 1u);
  EXPECT_TRUE(manager->isConnected());
  EXPECT_EQ(lines.count("[Tarrowin] remoteObjectProxyWithErrorHandler"), 0u);
  EXPECT_EQ(lines.count("[Tarrowin] MachManager frame dropped: too many descriptors in flight for this user"), 1u);

  unread.reset();  // what was in flight is let go
  ASSERT_TRUE(Eventually([&] { return manager->pushFrame(MarkedFrame(1280, 720, 2)) == Push::Sent; }));
  EXPECT_EQ(camera->next(2s).kind, Kind::Frame);
}

TEST(ReconnectBackoff, DoublesUpToItsLimitAndStartsOverAfterReset) {
  ReconnectBackoff backoff(250ms, 2000ms);
  std::vector<std::chrono::milliseconds> delays;
  for (int i = 0; i < 6; ++i) delays.push_back(backoff.next());
  EXPECT_EQ(delays, (std::vector<std::chrono::milliseconds>{250ms, 500ms, 1000ms, 2000ms, 2000ms, 2000ms}));
  backoff.reset();
  EXPECT_EQ(backoff.next(), 250ms);
}

TEST_F(MachManagerTest, FramesAndSizeChangesFromTwoThreadsStayConsistent) {
  auto manager = Start();
  auto camera = ReadyCamera(*manager);
  std::atomic<bool> done{false};
  std::atomic<int> rounds{0};
  std::atomic<int> sent{0};
  std::thread render([&] {
    auto small = HeapFrame(1280, 720, 1);
    auto large = HeapFrame(1920, 1080, 2);
    while (!done) {
      sent += manager->pushFrame(small) == Push::Sent;
      sent += manager->pushFrame(large) == Push::Sent;
      ++rounds;
    }
  });
  for (int i = 0; i < 20; ++i) {
    if (i % 2 == 0) camera->changeResolution(1920, 1080);
    else camera->changeResolution(1280, 720);
    ASSERT_TRUE(delegate->waitForSizes(static_cast<std::size_t>(i + 1)));
    const int seen = rounds;
    ASSERT_TRUE(Eventually([&] { return rounds > seen + 1; }));
  }
  done = true;
  render.join();
  int frames = 0;
  for (auto e = camera->next(100ms); e.kind == Kind::Frame; e = camera->next(100ms)) {
    ++frames;
    const bool known = (e.frame->width() == 1280 && e.frame->height() == 720) ||
                       (e.frame->width() == 1920 && e.frame->height() == 1080);
    EXPECT_TRUE(known) << e.frame->width() << "x" << e.frame->height();
  }
  EXPECT_GT(sent, 0);
  EXPECT_GT(frames, 0);
}

}  // namespace
