// The frame hand-off: 1280 x 720 BGRA output pictures from the studio client through the relay
// to 1, 4 and 16 camera clients, each frame awaited by every camera before the next one goes.
//
// RelayRoundTrip: the time from pushFrame to the last camera holding the mapped frame. Each frame
// lies in a buffer of its own, as the layout view draws it (source 1), or is copied by the client
// into one (source 0, a frame without shared memory). Counters: mean and worst latency, the relay
// thread's CPU time per frame, the bytes of records the relay sends per frame, frames that
// reached a camera as another buffer than the one sent (a copy; expected 0 for source 1).
//
// Against: FrameCopy (one memcpy of a frame), FreshBufferDrawn (a new sealed shared-memory
// buffer made, every page written once, let go: the price of never drawing into a sent buffer
// again), FreshBufferTakenDrawn (the same with the buffer made ready and freed on the source's
// own thread, as the layout view takes it: the drawing thread's share), ReusedBufferDrawn (the
// same writes into one buffer kept), and CameraMapsAndReads (a camera mapping a received frame
// and reading one byte of every page).
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "Manager/MachManager.h"
#include "RelayCameraClient.h"
#include "RelayServer.h"
#include "ipc/RelaySocket.h"
#include "video/FreshBufferSource.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr std::size_t kPage = 4096;

class NullLog : public SystemLogSink {
 public:
  void Write(Priority, std::string_view) override {}
};

double ThreadCpuSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

ino_t Inode(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 ? st.st_ino : 0;
}

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Writes every page of the picture once, as a draw would.
void Draw(PixelBuffer& frame, std::uint8_t value) {
  auto pixels = frame.mutablePlane(0);
  std::memset(pixels.data(), value, pixels.size());
}

std::shared_ptr<PixelBuffer> NextFrame(bool sharedMemory, std::uint64_t sequence) {
  auto frame = PixelBuffer::Create(PixelFormat::BGRA, kWidth, kHeight,
                                   sharedMemory ? PixelBacking::Memfd : PixelBacking::Heap);
  Draw(*frame, static_cast<std::uint8_t>(sequence));
  frame->setSequence(sequence);
  return frame;
}

void RelayRoundTrip(benchmark::State& state) {
  const int cameras = static_cast<int>(state.range(0));
  const bool sharedMemory = state.range(1) == 1;

  std::string folder = (std::filesystem::temp_directory_path() / "corvalle-relay-bench-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = folder + "/relay.sock";
  NullLog log;
  RelayServer server(ListenOnRelayPath(path).fd, log, geteuid());
  std::thread relayThread([&] { server.run(); });
  clockid_t relayCpu;
  pthread_getcpuclockid(relayThread.native_handle(), &relayCpu);

  MachManager::Options options;
  options.socketPath = path;
  MachManager studio(std::move(options));
  while (studio.registrations() == 0) std::this_thread::yield();

  std::atomic<ino_t> sentInode{0};
  std::atomic<int> arrived{0};
  std::atomic<bool> done{false};
  std::atomic<long> latencyNs{0};
  std::atomic<long> copies{0};
  std::vector<long> worst(cameras, 0);
  std::atomic<std::int64_t> sentAtNs{0};
  std::atomic<int> ready{0};
  std::vector<std::thread> readers;
  for (int c = 0; c < cameras; ++c) {
    readers.emplace_back([&, c] {
      std::string error;
      auto camera = RelayCameraClient::Connect(path, error);
      camera->registerAsCamera();
      camera->subscribe();
      ++ready;
      while (!done) {
        auto event = camera->next(std::chrono::milliseconds{50});
        if (event.kind != RelayCameraClient::Event::Kind::Frame) continue;
        benchmark::DoNotOptimize(event.frame->plane(0)[0]);
        const long ns = NowNs() - sentAtNs.load();
        latencyNs += ns;
        worst[c] = std::max(worst[c], ns);
        if (sharedMemory && event.inode != sentInode.load()) ++copies;
        ++arrived;
      }
    });
  }
  while (ready < cameras) std::this_thread::yield();
  std::uint64_t sequence = 0;
  // Let the relay register every camera before the first frame.
  for (int warm = 0; warm < 1000; ++warm) {
    arrived = 0;
    auto frame = NextFrame(sharedMemory, ++sequence);
    sentInode = sharedMemory ? Inode(frame->memfd()) : 0;
    sentAtNs = NowNs();
    studio.pushFrame(frame);
    const auto until = Clock::now() + std::chrono::milliseconds{5};
    while (arrived < cameras && Clock::now() < until) std::this_thread::yield();
    if (arrived == cameras) break;
  }
  latencyNs = 0;
  copies = 0;
  std::fill(worst.begin(), worst.end(), 0);

  const double cpuStart = ThreadCpuSeconds(relayCpu);
  std::int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();  // the picture is drawn before it is handed over
    arrived = 0;
    auto frame = NextFrame(sharedMemory, ++sequence);
    sentInode = sharedMemory ? Inode(frame->memfd()) : 0;
    state.ResumeTiming();
    sentAtNs = NowNs();
    if (studio.pushFrame(frame) != MachManager::PushResult::Sent) {
      state.SkipWithError("frame not sent");
      break;
    }
    while (arrived < cameras) std::this_thread::yield();
    ++frames;
  }
  const double cpu = ThreadCpuSeconds(relayCpu) - cpuStart;
  done = true;
  for (auto& r : readers) r.join();
  server.stop();
  relayThread.join();
  std::filesystem::remove_all(folder);

  if (frames == 0) return;
  const double deliveries = static_cast<double>(frames) * cameras;
  state.counters["latency_us"] = static_cast<double>(latencyNs.load()) / deliveries / 1000.0;
  state.counters["worst_latency_us"] = static_cast<double>(*std::max_element(worst.begin(), worst.end())) / 1000.0;
  state.counters["relay_cpu_us_per_frame"] = cpu / static_cast<double>(frames) * 1e6;
  // A frame record: 12-byte header + 32-byte descriptor, once per camera; pixels never pass.
  state.counters["relay_bytes_sent_per_frame"] = 44.0 * cameras;
  state.counters["frames_received_as_copies"] = static_cast<double>(copies.load());
}

void FrameCopy(benchmark::State& state) {
  auto from = NextFrame(false, 1);
  auto to = PixelBuffer::Create(PixelFormat::BGRA, kWidth, kHeight);
  for (auto _ : state) {
    std::memcpy(to->mutablePlane(0).data(), from->plane(0).data(), from->plane(0).size());
    benchmark::ClobberMemory();
  }
}

void FreshBufferDrawn(benchmark::State& state) {
  std::uint8_t value = 0;
  for (auto _ : state) {
    auto frame = PixelBuffer::Create(PixelFormat::BGRA, kWidth, kHeight, PixelBacking::Memfd);
    Draw(*frame, ++value);
    frame->seal();
    benchmark::DoNotOptimize(frame.get());
  }
}

// At the program's pace (30 pictures a second; the wait between them is not counted), so the
// source's thread has the time it needs between two pictures.
void FreshBufferTakenDrawn(benchmark::State& state) {
  FreshBufferSource source(PixelFormat::BGRA, kWidth, kHeight);
  std::uint8_t value = 0;
  auto next = Clock::now();
  for (auto _ : state) {
    std::this_thread::sleep_until(next);
    next += std::chrono::microseconds{33333};
    const auto start = Clock::now();
    auto frame = source.take();
    Draw(*frame, ++value);
    frame->seal();
    frame.reset();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

void ReusedBufferDrawn(benchmark::State& state) {
  auto frame = PixelBuffer::Create(PixelFormat::BGRA, kWidth, kHeight, PixelBacking::Memfd);
  std::uint8_t value = 0;
  for (auto _ : state) {
    Draw(*frame, ++value);
    benchmark::ClobberMemory();
  }
}

void CameraMapsAndReads(benchmark::State& state) {
  auto sent = NextFrame(true, 1);
  sent->seal();
  long sum = 0;
  for (auto _ : state) {
    auto received = PixelBuffer::MapReceived(dup(sent->memfd()), PixelFormat::BGRA, kWidth, kHeight, sent->stride());
    const auto bytes = received->bytes();
    for (std::size_t at = 0; at < bytes.size(); at += kPage) sum += bytes[at];
  }
  benchmark::DoNotOptimize(sum);
}

}  // namespace

// Args: cameras, source (1: a shared-memory picture of its own; 0: copied by the client first).
BENCHMARK(RelayRoundTrip)
    ->ArgsProduct({{1, 4, 16}, {1, 0}})
    ->ArgNames({"cameras", "source"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(FreshBufferDrawn)->Unit(benchmark::kMicrosecond);
BENCHMARK(FreshBufferTakenDrawn)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(90);
BENCHMARK(ReusedBufferDrawn)->Unit(benchmark::kMicrosecond);
BENCHMARK(CameraMapsAndReads)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
