// The camera road's pixel work done barely, as the yardstick for the whole program: each frame
// of the sample clip decoded from MJPEG (the bare libturbojpeg call into YUV planes), scaled
// four times as the road must (the whole panorama to the engine's working size and to the
// control preview, two people's regions into the halves of the 1280 x 720 output, all in NV12),
// the output converted once to BGRA and copied into a memfd buffer as the relay client sends
// it, paced at the clip's 30 fps. Prints the cores the process used (CPU of every thread over
// the wall time, from getrusage).
//   bare_baseline [--clip FILE] [--seconds S] [--fps F]
// Run it on the cores the program runs on: taskset -c 0-3 bare_baseline ...
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "JpegSupport.h"
#include "ProcessCpu.h"
#include "video/PixelBuffer.h"

namespace {

struct Options {
  std::string clip = std::string(CORVALLE_SAMPLE_DIR) + "/panorama.avi";
  double seconds = 10.0;
  double fps = 30.0;
};

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--clip" && has_value) o.clip = argv[++i];
    else if (arg == "--seconds" && has_value) o.seconds = std::clamp(std::atof(argv[++i]), 1.0, 3600.0);
    else if (arg == "--fps" && has_value) o.fps = std::clamp(std::atof(argv[++i]), 1.0, 240.0);
    else {
      std::fprintf(stderr, "usage: bare_baseline [--clip FILE] [--seconds S] [--fps F]\n");
      std::exit(2);
    }
  }
  return o;
}

// The clip's JPEG packets, or its frames encoded as the simulated camera would send them.
std::vector<std::vector<std::uint8_t>> Packets(const std::string& path) {
  std::vector<std::vector<std::uint8_t>> packets;
  cv::VideoCapture raw(path, cv::CAP_FFMPEG);
  tjhandle probe = tjInitDecompress();
  if (raw.isOpened() && raw.set(cv::CAP_PROP_FORMAT, -1)) {
    cv::Mat packet;
    while (raw.read(packet) && !packet.empty()) {
      std::vector<std::uint8_t> bytes(packet.ptr<std::uint8_t>(), packet.ptr<std::uint8_t>() + packet.total());
      int w = 0, h = 0, s = 0, c = 0;
      if (tjDecompressHeader3(probe, bytes.data(), bytes.size(), &w, &h, &s, &c) != 0) {
        packets.clear();
        break;
      }
      packets.push_back(std::move(bytes));
    }
  }
  tjDestroy(probe);
  if (packets.empty()) {
    cv::VideoCapture clip(path, cv::CAP_FFMPEG);
    cv::Mat bgr;
    while (clip.read(bgr)) packets.push_back(sample::EncodeJpeg(bgr, TJSAMP_420, 90));
  }
  return packets;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  const auto packets = Packets(options.clip);
  tjhandle handle = tjInitDecompress();
  int width = 0, height = 0, subsamp = 0, colour = 0;
  if (packets.empty() || tjDecompressHeader3(handle, packets[0].data(), packets[0].size(), &width, &height, &subsamp,
                                             &colour) != 0) {
    std::fprintf(stderr, "bare_baseline: cannot read %s (run scripts/setup and build corvalle_sample)\n",
                 options.clip.c_str());
    return 1;
  }
  const int cw = tjPlaneWidth(1, width, subsamp), ch = tjPlaneHeight(1, height, subsamp);
  cv::Mat y(height, width, CV_8UC1), u(ch, cw, CV_8UC1), v(ch, cw, CV_8UC1), uv(height / 2, width / 2, CV_8UC2);
  cv::Mat halfU(height / 2, cw, CV_8UC1), halfV(height / 2, cw, CV_8UC1);
  cv::Mat outY(720, 1280, CV_8UC1), outUV(360, 640, CV_8UC2), bgra;
  // The engine's working size (1760 columns for a 360-degree panorama) and the control preview.
  const int workingHeight = static_cast<int>(static_cast<double>(height) * 1760 / width) & ~1;
  cv::Mat workingY(workingHeight, 1760, CV_8UC1), workingUV(workingHeight / 2, 880, CV_8UC2);
  const int previewHeight = static_cast<int>(static_cast<double>(height) * 1280 / width) & ~1;
  cv::Mat previewY(previewHeight, 1280, CV_8UC1), previewUV(previewHeight / 2, 640, CV_8UC2);
  auto relayed = PixelBuffer::Create(PixelFormat::BGRA, 1280, 720, PixelBacking::Memfd);
  if (!relayed) {
    std::fprintf(stderr, "bare_baseline: no memfd buffer\n");
    return 1;
  }
  // Two people's regions, each into a half of the output.
  const cv::Rect regions[] = {{width / 10, height / 4, width / 8, height / 2},
                              {width * 6 / 10, height / 4, width / 8, height / 2}};
  auto frame = [&](const std::vector<std::uint8_t>& jpeg) {
    unsigned char* planes[3] = {y.data, u.data, v.data};
    int strides[3] = {static_cast<int>(y.step), static_cast<int>(u.step), static_cast<int>(v.step)};
    tjDecompressToYUVPlanes(handle, jpeg.data(), jpeg.size(), planes, width, strides, height,
                            TJFLAG_STOPONWARNING | TJFLAG_FASTDCT);
    if (ch == height / 2) {
      const cv::Mat chroma[2] = {u, v};
      cv::merge(chroma, 2, uv);
    } else {  // 4:2:2: every other row
      cv::resize(u, halfU, halfU.size(), 0, 0, cv::INTER_NEAREST);
      cv::resize(v, halfV, halfV.size(), 0, 0, cv::INTER_NEAREST);
      const cv::Mat chroma[2] = {halfU, halfV};
      cv::merge(chroma, 2, uv);
    }
    const auto scale = [](const cv::Mat& fromY, const cv::Mat& fromUV, cv::Mat& toY, cv::Mat& toUV) {
      cv::resize(fromY, toY, toY.size(), 0, 0, cv::INTER_LINEAR);
      cv::resize(fromUV, toUV, toUV.size(), 0, 0, cv::INTER_LINEAR);
    };
    scale(y, uv, workingY, workingUV);
    scale(y, uv, previewY, previewUV);
    for (int i = 0; i < 2; ++i) {
      const cv::Rect& r = regions[i];
      cv::Mat cellY = outY(cv::Rect(640 * i, 0, 640, 720)), cellUV = outUV(cv::Rect(320 * i, 0, 320, 360));
      scale(y(r), uv(cv::Rect(r.x / 2, r.y / 2, r.width / 2, r.height / 2)), cellY, cellUV);
    }
    cv::cvtColorTwoPlane(outY, outUV, bgra, cv::COLOR_YUV2BGRA_NV12);
    auto to = relayed->mutablePlane(0);
    for (int row = 0; row < 720; ++row)
      std::memcpy(to.data() + static_cast<std::size_t>(row) * relayed->stride(), bgra.ptr(row), 1280 * 4);
  };

  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / options.fps));
  for (int i = 0; i < 10; ++i) frame(packets[static_cast<std::size_t>(i) % packets.size()]);  // warm
  const int frames = static_cast<int>(options.seconds * options.fps);
  const auto cpuStart = ProcessCpuTime();
  const auto start = Clock::now();
  auto next = start;
  for (int i = 0; i < frames; ++i) {
    frame(packets[static_cast<std::size_t>(i) % packets.size()]);
    next += period;
    std::this_thread::sleep_until(next);
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = (ProcessCpuTime() - cpuStart).count() / 1000.0;
  tjDestroy(handle);
  std::printf("bare baseline: %.2f cores (%.1f s CPU over %.1f s, %d frames of %d x %d)\n", cpu / wall, cpu, wall,
              frames, width, height);
  return 0;
}
