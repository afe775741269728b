// Both back-ends behind the worker on real pool frames: synthetic motion with a known answer and
// people walking over the 360-degree seam.
#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "MovingPatch.h"
#include "PanoramaClip.h"
#include "TrackerRig.h"

namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 1920;
constexpr float kToWorking = 1760.0f / kWidth;

// Distance along the panorama, the short way round the seam.
float WrappedDelta(float a, float b, float width) { return std::remainder(a - b, width); }

struct PatchRun {
  const char* name;
  Ketrel_Track_Type type;
  cv::Point2f start;  // caller pixels
  cv::Point2f step;
  int frames;
};

void PrintTo(const PatchRun& run, std::ostream* os) { *os << run.name; }

class FollowPatch : public ::testing::TestWithParam<PatchRun> {};

// The correlation tracker jitters by up to one chip pixel (see its own tests), so single frames
// may be a little further off than the average.
TEST_P(FollowPatch, InSourcePixelsWithinTwoWorkingPixels) {
  const PatchRun& run = GetParam();
  const int size = 70;  // 32 working pixels
  const MovingPatch scene(kHeight, kWidth, true, {size, size});
  TrackerRig rig(kWidth, kHeight, true, run.type);
  ASSERT_EQ(rig.tracker().object_tracker().state(), ObjectTracker::kRunning);
  cv::Point2f at = run.start;
  rect r{at.x, at.y, static_cast<float>(size), static_cast<float>(size), 21};
  rig.tracker().SetTrackRects(&r, 1);
  double error_sum = 0.0;
  for (int frame = 0; frame < run.frames; ++frame) {
    const int id = rig.AddGray(scene.Scene(at));
    std::vector<rect> out;
    ASSERT_TRUE(rig.TrackAndRead(id, out)) << "frame " << frame;
    rig.pool().ReleaseFrame(id);
    ASSERT_EQ(out.size(), 1u) << "frame " << frame;
    EXPECT_EQ(out[0].id, 21);
    const float dx = WrappedDelta(out[0].x + out[0].width / 2, at.x + size / 2.0f, kWidth);
    const float dy = out[0].y + out[0].height / 2 - (at.y + size / 2.0f);
    const double working_error = std::hypot(dx, dy) * kToWorking;
    EXPECT_LT(working_error, 2.0 + 1.4) << "frame " << frame << " x " << out[0].x;
    error_sum += working_error;
    at += run.step;
  }
  EXPECT_LT(error_sum / run.frames, 2.0);
}

INSTANTIATE_TEST_SUITE_P(
    Worker, FollowPatch,
    ::testing::Values(PatchRun{"correlation", 2, {1500, 700}, {3.5f, 1.0f}, 25},
                      PatchRun{"optical_flow", 1, {1500, 700}, {8.0f, -4.0f}, 25},
                      PatchRun{"optical_flow_over_seam", 1, {3700, 900}, {12.0f, 2.0f}, 30},
                      PatchRun{"optical_flow_back_over_seam", 1, {60, 900}, {-11.0f, -3.0f}, 30}),
    [](const auto& info) { return std::string(info.param.name); });

// A walker of the fixture clip, laid into the panorama so that he walks over the seam, stays one
// tracked region from one side of it to the other.
TEST(FollowWalker, OpticalFlowKeepsAWalkerAcrossTheSeam) {
  PanoramaClip clip(PanoramaClip::FixturePath(), {kWidth, kHeight}, 320.0);
  ASSERT_TRUE(clip.IsOpen()) << "run scripts/setup for the fixture clip";
  TrackerRig rig(kWidth, kHeight, true, 1);
  // Clip pixels: the man on the left at frame 0, and where he is at frame 20.
  const cv::Rect2f start(252, 220, 34, 90);
  const cv::Point2f centre_at_20(381, 235);
  const cv::Rect2f start_panorama = clip.ToPanorama(start);
  rect r{start_panorama.x, start_panorama.y, start_panorama.width, start_panorama.height, 8};
  rig.tracker().SetTrackRects(&r, 1);

  cv::Mat bgr, gray;
  std::vector<rect> out;
  bool left_of_seam = false, right_of_seam = false;
  while (clip.frame_index() < 20 && clip.Next(bgr)) {
    cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
    const int id = rig.AddGray(gray);
    ASSERT_TRUE(rig.TrackAndRead(id, out)) << "frame " << clip.frame_index();
    rig.pool().ReleaseFrame(id);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].id, 8);
    const float centre = out[0].x + out[0].width / 2;
    left_of_seam |= centre > kWidth / 2;
    right_of_seam |= centre < kWidth / 2;
  }
  EXPECT_TRUE(left_of_seam);
  EXPECT_TRUE(right_of_seam);
  const cv::Point2f expected = clip.ToPanorama(centre_at_20);
  const float dx = WrappedDelta(out[0].x + out[0].width / 2, expected.x, kWidth);
  const float dy = out[0].y + out[0].height / 2 - expected.y;
  // A quarter of his width in clip pixels.
  EXPECT_LT(std::abs(dx) / clip.scale(), 8.0) << out[0].x;
  EXPECT_LT(std::abs(dy) / clip.scale(), 8.0) << out[0].y;
}

}  // namespace
