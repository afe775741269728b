#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/videoio.hpp>

#include "CapturingLogSink.h"
#include "DetectorTestSupport.h"
#include "IKetrel_inst.h"
#include "Nv12Fixture.h"
#include "SamplePanorama.h"

namespace {

TEST(DetectorFactory, CreateAndReleaseThroughTheExportedPair) {
  CapturingLogSink sink;
  SetLogSink(&sink);
  IKETREL_DETECTOR* detector = nullptr;
  ASSERT_TRUE(CreateIKetrelDetectorObject(&detector));
  ASSERT_NE(detector, nullptr);
  EXPECT_TRUE(sink.Contains("[Ketrel][INFO][CreateIKetrelDetectorObject]"));
  EXPECT_TRUE(ReleaseIKetrelDetectorObject(detector));
  EXPECT_FALSE(CreateIKetrelDetectorObject(nullptr));
  EXPECT_FALSE(ReleaseIKetrelDetectorObject(nullptr));
  EXPECT_TRUE(sink.Contains("parameters are nullptr"));
  SetLogSink(nullptr);
}

// The bridge's road through the shared library, with the model found beside the library: every
// true face of the sample panorama comes back in panorama pixels, once, the seam face included.
TEST(DetectorFactory, NetworkModeFindsTheSamplePanoramaFacesInSourcePixels) {
  const auto truth = sample::ReadTruth();
  cv::VideoCapture clip(sample::ClipPath());
  ASSERT_TRUE(clip.isOpened());
  IKETREL_FRAME_MANAGER* pool = nullptr;
  IKETREL_DETECTOR* detector = nullptr;
  ASSERT_TRUE(CreateIKetrelFrameManagerObject(&pool));
  ASSERT_TRUE(CreateIKetrelDetectorObject(&detector));
  ASSERT_TRUE(pool->Initialize(sample::kSourceWidth, sample::kSourceHeight, true, 0));
  detector->SetKetrelDetectorMode(true);
  ASSERT_TRUE(detector->Initialize(sample::kSourceWidth, sample::kSourceHeight, true, 2, 0.6f, 0));
  detector->SetFrameManager(pool);
  DoneCounter done;
  detector->SetDetectCallback(&done);

  cv::Mat bgr;
  int detect_index = -1;
  int detect_id = -1;
  int last_index = -1;
  for (int index = 0; clip.read(bgr) && done.count() == 0; ++index) {
    last_index = index;
    Nv12Image nv12 = Nv12FromBgr(bgr);
    const int id = pool->AddFrame(nv12.data.data(), nv12.width, nv12.height, index == 0, true);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(pool->ObtainFrame(id));
    if (detector->Detect(id, index == 0) && index == 0) {
      detect_index = index;
      detect_id = id;
    }
    pool->ReleaseFrame(id);
  }
  ASSERT_TRUE(done.WaitFor(1));
  ASSERT_EQ(detect_index, 0);

  int count = 0;
  ASSERT_EQ(detector->GetDetectRectsCount(&count), detect_id);
  std::vector<rect> detect(count), adjusted(count);
  ASSERT_EQ(detector->GetDetectRects(detect.data(), adjusted.data(), count), detect_id);
  const std::vector<rect>& faces = truth.at(detect_index);
  EXPECT_EQ(detect.size(), faces.size());
  for (const rect& t : faces) {
    float best = 0.0f;
    for (const rect& d : detect) best = std::max(best, sample::WrappedIou(t, d));
    EXPECT_GE(best, 0.5f) << "person " << t.id;
  }
  for (const rect& d : detect) {
    float best = 0.0f;
    for (const rect& t : faces) best = std::max(best, sample::WrappedIou(t, d));
    EXPECT_GE(best, 0.5f) << "detection at " << d.x << ", " << d.y << " matches no face";
  }
  // The refinement followed each face into the frames queued meanwhile: the adjusted rect lies
  // on that person's path through them. A face kept in the repeated seam strip may walk off the
  // plane's right edge, so only faces inside the panorama are held to it.
  for (size_t i = 0; i < adjusted.size(); ++i) {
    EXPECT_EQ(adjusted[i].id, -1);
    if (detect[i].x >= sample::kSourceWidth) continue;
    float best = 0.0f;
    for (int index = 0; index <= last_index; ++index) {
      for (const rect& t : truth.at(index)) best = std::max(best, sample::WrappedIou(t, adjusted[i]));
    }
    EXPECT_GE(best, 0.5f) << "adjusted " << i << " at " << adjusted[i].x << ", " << adjusted[i].y;
  }

  EXPECT_TRUE(ReleaseIKetrelDetectorObject(detector));
  EXPECT_TRUE(ReleaseIKetrelFrameManagerObject(pool));
}

}  // namespace
