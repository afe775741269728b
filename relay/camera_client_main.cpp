// tarrowin-camera-client: a camera-role client of the relay that writes what it receives to a
// video file or to a folder of numbered PNG stills.
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "RelayCameraClient.h"
#include "ipc/RelaySocketPath.h"

namespace {

struct Options {
  // Can be empty when the default lookup fails. main checks for that after parsing, so a path
  // given with --socket makes the failed lookup irrelevant.
  std::string socketPath = DefaultRelaySocketLocation().path;
  std::string stillsFolder;
  std::string videoFile;
  // A width of 0 means that no size request is sent.
  int width = 0;
  int height = 0;
  long frames = 0;  // 0: until the relay goes
  double fps = 30.0;
};

void Usage() {
  std::fprintf(stderr,
               "usage: tarrowin-camera-client (--stills FOLDER | --video FILE.avi) [--socket PATH]\n"
               "       [--size WIDTHxHEIGHT] [--frames N] [--fps RATE]\n");
}

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Guards each ++i below: an option that stands last without its value falls through to the
    // final else and is refused.
    const bool hasValue = i + 1 < argc;
    if (arg == "--socket" && hasValue) o.socketPath = argv[++i];
    else if (arg == "--stills" && hasValue) o.stillsFolder = argv[++i];
    else if (arg == "--video" && hasValue) o.videoFile = argv[++i];
    else if (arg == "--frames" && hasValue) o.frames = std::strtol(argv[++i], nullptr, 10);
    else if (arg == "--fps" && hasValue) o.fps = std::strtod(argv[++i], nullptr);
    else if (arg == "--size" && hasValue) {
      // Both numbers must be read: 1280x720 gives two conversions, 1280 alone gives one and is
      // refused.
      if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2) return false;
    } else return false;
  }
  // Comparing the two empty() results asks for exactly one of --stills and --video. An --fps text
  // that is not a number reads as 0 and is refused here.
  return o.stillsFolder.empty() != o.videoFile.empty() && o.frames >= 0 && o.fps > 0;
}

cv::Mat ToBgr(const PixelBuffer& frame) {
  cv::Mat bgr;
  const auto& bytes = frame.bytes();
  // cv::Mat takes a non-const pointer. The Mats below only wrap the frame's bytes and cvtColor
  // only reads them, while bgr gets memory of its own and so may outlive the frame.
  auto* data = const_cast<std::uint8_t*>(bytes.data());
  if (frame.format() == PixelFormat::BGRA) {
    cv::Mat bgra(frame.height(), frame.width(), CV_8UC4, data, frame.stride());
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
  } else {
    // One Mat spans both planes: the interleaved chroma rows follow the luma rows at the same
    // stride and are half as many. A 1920x1080 frame gives 1080 * 3 / 2 = 1620 rows of 1920 bytes.
    cv::Mat nv12(frame.height() * 3 / 2, frame.width(), CV_8UC1, data, frame.stride());
    cv::cvtColor(nv12, bgr, cv::COLOR_YUV2BGR_NV12);
  }
  return bgr;
}

}  // namespace

// Exits with 2 for bad arguments, 1 when connecting, registering or writing fails, and 0
// otherwise, also when the relay goes away.
int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) {
    Usage();
    return 2;
  }
  if (options.socketPath.empty()) {
    std::fprintf(stderr, "tarrowin-camera-client: %s\n", DefaultRelaySocketLocation().error.c_str());
    return 1;
  }
  std::string error;
  auto client = RelayCameraClient::Connect(options.socketPath, error);
  if (!client) {
    std::fprintf(stderr, "tarrowin-camera-client: %s\n", error.c_str());
    return 1;
  }
  // The order matters: the relay refuses a size request from a peer that is not yet registered as
  // a camera.
  if (!client->registerAsCamera() || !client->subscribe() ||
      (options.width != 0 && !client->changeResolution(options.width, options.height))) {
    std::fprintf(stderr, "tarrowin-camera-client: the relay did not take the registration\n");
    return 1;
  }

  cv::VideoWriter video;
  cv::Size videoSize;
  long written = 0;
  long otherSize = 0;  // frames whose size differs from the first one's
  std::chrono::steady_clock::time_point firstFrame, lastFrame;
  for (;;) {
    const auto event = client->next(std::chrono::milliseconds{1000});
    if (event.kind == RelayCameraClient::Event::Kind::Lost) break;
    if (event.kind == RelayCameraClient::Event::Kind::Stop) {
      std::fprintf(stderr, "tarrowin-camera-client: the studio stopped publishing\n");
      // A stop does not end the run: the connection stays open and later frames still go to the
      // same output.
      continue;
    }
    if (event.kind != RelayCameraClient::Event::Kind::Frame) continue;
    lastFrame = std::chrono::steady_clock::now();
    if (written == 0) firstFrame = lastFrame;
    if (written == 0) std::printf("first frame %d x %d\n", event.frame->width(), event.frame->height());
    cv::Mat bgr = ToBgr(*event.frame);
    if (!options.videoFile.empty()) {
      // Opened at the first frame, because the size is not known earlier. The file's rate is the
      // --fps value, not the measured one.
      if (!video.isOpened()) {
        videoSize = bgr.size();
        if (!video.open(options.videoFile, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), options.fps, videoSize)) {
          std::fprintf(stderr, "tarrowin-camera-client: cannot write %s\n", options.videoFile.c_str());
          return 1;
        }
      }
      // A file holds one size: later frames of another size are scaled to the first.
      if (bgr.size() != videoSize) {
        ++otherSize;
        // The temporary Mat is a second header on the same pixels; it keeps the source alive while
        // resize gives bgr a new buffer.
        cv::resize(cv::Mat(bgr), bgr, videoSize);
      }
      video.write(bgr);
    } else {
      char name[32];
      // Starts at /frame-000000.png, the slash joining it to the folder. Even a 19-digit number
      // fits: 7 + 19 + 4 characters and the terminator make 31 bytes.
      std::snprintf(name, sizeof name, "/frame-%06ld.png", written);
      if (!cv::imwrite(options.stillsFolder + name, bgr)) {
        std::fprintf(stderr, "tarrowin-camera-client: cannot write into %s\n", options.stillsFolder.c_str());
        return 1;
      }
    }
    ++written;
    if (options.frames != 0 && written >= options.frames) break;
  }
  if (otherSize != 0) std::printf("%ld frames of another size than the first, scaled to it\n", otherSize);
  const double seconds = std::chrono::duration<double>(lastFrame - firstFrame).count();
  if (written > 1 && seconds > 0) {
    // N frames span N - 1 gaps: 31 frames with one second between the first and the last arrival
    // give 30.0. The condition above rules out a division by zero.
    std::printf("%ld frames written, %.1f fps received\n", written, static_cast<double>(written - 1) / seconds);
  } else {
    std::printf("%ld frames written\n", written);
  }
  return 0;
}
