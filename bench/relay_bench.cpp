// Frames from the studio client through the relay to 1 and 4 camera clients: 1280 x 720 BGRA,
// each frame awaited by every camera before the next one goes, so the rate is the round trip.
// Counters: latency from pushFrame to a camera holding the mapped frame, the relay thread's CPU
// time per frame, the bytes the relay sends per frame (records only), and frames that reached a
// camera as another buffer than the one sent (a copy; expected 0 for shared-memory frames).
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "Manager/MachManager.h"
#include "RelayCameraClient.h"
#include "RelayServer.h"
#include "ipc/RelaySocket.h"

namespace {

using Clock = std::chrono::steady_clock;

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

  auto frame = PixelBuffer::Create(PixelFormat::BGRA, 1280, 720, sharedMemory ? PixelBacking::Memfd : PixelBacking::Heap);
  const ino_t sentInode = sharedMemory ? Inode(frame->memfd()) : 0;

  std::atomic<std::uint64_t> expected{0};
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
        const long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count() - sentAtNs.load();
        latencyNs += ns;
        worst[c] = std::max(worst[c], ns);
        if (sharedMemory && event.inode != sentInode) ++copies;
        ++arrived;
      }
    });
  }
  while (ready < cameras) std::this_thread::yield();
  // Let the relay register every camera before the first frame.
  for (int warm = 0; warm < 1000; ++warm) {
    arrived = 0;
    sentAtNs = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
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
    arrived = 0;
    frame->setSequence(++expected);
    sentAtNs = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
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
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["latency_us"] = static_cast<double>(latencyNs.load()) / deliveries / 1000.0;
  state.counters["worst_latency_us"] = static_cast<double>(*std::max_element(worst.begin(), worst.end())) / 1000.0;
  state.counters["relay_cpu_us_per_frame"] = cpu / static_cast<double>(frames) * 1e6;
  state.counters["relay_cpu_pct_at_30fps"] = cpu / static_cast<double>(frames) * 30.0 * 100.0;
  // A frame record: 12-byte header + 32-byte descriptor, once per camera; pixels never pass.
  state.counters["relay_bytes_sent_per_frame"] = 44.0 * cameras;
  state.counters["frames_received_as_copies"] = static_cast<double>(copies.load());
}

}  // namespace

// Args: cameras, shared memory (1: the frame lies in a memfd; 0: the client copies it first).
BENCHMARK(RelayRoundTrip)->ArgsProduct({{1, 4}, {1, 0}})->ArgNames({"cameras", "memfd"})->UseRealTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
