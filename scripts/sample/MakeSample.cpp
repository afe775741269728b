// Builds the sample 360-degree panorama clip and its ground truth from the fixture faces.
//   make_sample <fixtures folder> <models folder> <output folder> [frames] [people]
// Writes panorama.avi (4992 x 1248, MJPEG, 30 fps) and panorama_truth.csv with one line per
// face and frame: frame,person,x,y,width,height in panorama pixels. A face box may reach past
// the right edge: it wraps around the seam.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "ObjectDetector/Imp/FaceDetector.h"

namespace {

constexpr int kWidth = 4992;
constexpr int kHeight = 1248;

struct Source {
  cv::Mat image;
  rect face;  // the detector's own box on the full-size image
};

struct Person {
  int source;         // index into the sources
  float face_width;   // face width in the panorama, pixels
  float x, y;         // face centre at frame 0
  float vx, vy;       // pixels per frame
};

// Several people around the room at different distances; the last one crosses the seam.
const std::vector<Person> kPeople = {
    {0, 48, 420, 610, 0.8f, 0.0f},   {1, 56, 1180, 560, -0.6f, 0.2f}, {0, 72, 2000, 540, 0.5f, -0.2f},
    {1, 96, 2850, 520, -0.4f, 0.0f}, {0, 120, 3700, 500, 0.3f, 0.1f}, {1, 64, 4970, 590, 1.2f, 0.0f},
};

// `count` people: the room above while it has enough, else a row of them spread evenly around
// the panorama, small enough (faces 48-78 px) that their crops do not overlap.
std::vector<Person> PeopleOf(int count) {
  if (count <= static_cast<int>(kPeople.size())) return {kPeople.begin(), kPeople.begin() + count};
  std::vector<Person> people;
  for (int i = 0; i < count; ++i) {
    const float spacing = static_cast<float>(kWidth) / static_cast<float>(count);
    people.push_back(Person{i % 2, 48.0f + 10.0f * static_cast<float>(i % 4), 120.0f + spacing * static_cast<float>(i),
                            520.0f + 40.0f * static_cast<float>(i % 3), i % 2 ? 0.5f : -0.5f, 0.0f});
  }
  return people;
}

bool FindFace(const std::string& models, Source& source) {
  FaceModelSettings settings = FaceModelSettings::BlazeFaceDefaults(models);
  settings.tile_size = 0;  // the whole fixture image in one pass, as the network sees it
  FaceDetector detector(settings);
  if (!detector.Init(2, 0.6f)) return false;
  std::vector<rect> faces;
  if (!detector.Do(faces, source.image, false) || faces.size() != 1) return false;
  source.face = faces[0];
  return true;
}

// A plain wall with a soft gradient: nothing face-like anywhere.
cv::Mat Background() {
  cv::Mat background(kHeight, kWidth, CV_8UC3);
  for (int y = 0; y < kHeight; ++y) {
    const int shade = 150 - y * 60 / kHeight;
    background.row(y).setTo(cv::Scalar(shade + 10, shade + 5, shade));
  }
  return background;
}

// Pastes `patch` with its left column at x (wrapped around the seam) and top row at y.
void PasteWrapped(const cv::Mat& patch, int x, int y, cv::Mat& frame) {
  x = ((x % kWidth) + kWidth) % kWidth;
  const int top = std::max(0, y);
  const int bottom = std::min(kHeight, y + patch.rows);
  if (bottom <= top) return;
  const int first = std::min(patch.cols, kWidth - x);
  const cv::Range rows(top - y, bottom - y);
  patch(rows, cv::Range(0, first)).copyTo(frame(cv::Range(top, bottom), cv::Range(x, x + first)));
  if (first < patch.cols) {
    patch(rows, cv::Range(first, patch.cols)).copyTo(frame(cv::Range(top, bottom), cv::Range(0, patch.cols - first)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: make_sample <fixtures folder> <models folder> <output folder> [frames] [people]\n");
    return 2;
  }
  const std::string fixtures = argv[1], models = argv[2];
  const std::filesystem::path out = argv[3];
  const int frames = argc > 4 ? std::max(1, std::atoi(argv[4])) : 60;
  const std::vector<Person> people = PeopleOf(argc > 5 ? std::clamp(std::atoi(argv[5]), 1, 40) : 6);

  std::vector<Source> sources(2);
  const char* names[] = {"astronaut.png", "camera.png"};
  for (size_t i = 0; i < sources.size(); ++i) {
    sources[i].image = cv::imread(fixtures + "/" + names[i], cv::IMREAD_COLOR);
    if (sources[i].image.empty()) {
      std::fprintf(stderr, "make_sample: cannot read %s/%s (run scripts/setup)\n", fixtures.c_str(), names[i]);
      return 1;
    }
    if (!FindFace(models, sources[i])) {
      std::fprintf(stderr, "make_sample: the face network finds no single face in %s\n", names[i]);
      return 1;
    }
  }

  // Each person is a head-and-shoulders crop, 2.6 face widths square, scaled to its face size.
  struct Placed {
    cv::Mat patch;
    float face_x, face_y, face_w, face_h;  // face box inside the patch
  };
  std::vector<Placed> placed;
  for (const Person& p : people) {
    const Source& s = sources[p.source];
    const int side = std::min(s.image.cols, static_cast<int>(s.face.width * 2.6f));
    const int cx = static_cast<int>(s.face.x + s.face.width / 2), cy = static_cast<int>(s.face.y + s.face.height / 2);
    const int x0 = std::clamp(cx - side / 2, 0, s.image.cols - side);
    const int y0 = std::clamp(cy - side / 2, 0, s.image.rows - side);
    const double k = p.face_width / s.face.width;
    const int scaled = static_cast<int>(std::lround(side * k));
    const double kk = static_cast<double>(scaled) / side;  // the scale actually applied
    Placed q;
    cv::resize(s.image(cv::Rect(x0, y0, side, side)), q.patch, cv::Size(scaled, scaled), 0, 0, cv::INTER_AREA);
    q.face_x = static_cast<float>((s.face.x - x0) * kk);
    q.face_y = static_cast<float>((s.face.y - y0) * kk);
    q.face_w = static_cast<float>(s.face.width * kk);
    q.face_h = static_cast<float>(s.face.height * kk);
    placed.push_back(q);
  }

  std::filesystem::create_directories(out);
  const std::string clip = (out / "panorama.avi").string();
  cv::VideoWriter writer(clip, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30.0, cv::Size(kWidth, kHeight));
  if (!writer.isOpened()) {
    std::fprintf(stderr, "make_sample: cannot write %s\n", clip.c_str());
    return 1;
  }
  std::ofstream truth(out / "panorama_truth.csv");
  truth << "frame,person,x,y,width,height\n";
  const cv::Mat background = Background();
  cv::Mat frame;
  for (int f = 0; f < frames; ++f) {
    background.copyTo(frame);
    for (size_t i = 0; i < people.size(); ++i) {
      const Person& p = people[i];
      const Placed& q = placed[i];
      const int left = static_cast<int>(std::lround(p.x + p.vx * f - q.face_x - q.face_w / 2));
      const int top = static_cast<int>(std::lround(p.y + p.vy * f - q.face_y - q.face_h / 2));
      PasteWrapped(q.patch, left, top, frame);
      const float face_x = std::fmod(static_cast<float>(left) + q.face_x + kWidth, static_cast<float>(kWidth));
      truth << f << ',' << i << ',' << face_x << ',' << top + q.face_y << ',' << q.face_w << ',' << q.face_h << '\n';
    }
    writer.write(frame);
  }
  std::printf("make_sample: %d frames of %d x %d with %zu people in %s\n", frames, kWidth, kHeight, people.size(),
              out.c_str());
  return truth.good() ? 0 : 1;
}
