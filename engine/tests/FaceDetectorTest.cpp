#include "ObjectDetector/Imp/FaceDetector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include "CapturingLogSink.h"
#include "LogHelper/LogMessage.h"
#include "ObjectDetector/DetectorGeometry.h"
#include "SamplePanorama.h"

namespace {

const std::string kModels = std::string(CORVALLE_DATA_DIR) + "/models";

FaceModelSettings SinglePass() {
  FaceModelSettings settings = FaceModelSettings::BlazeFaceDefaults(kModels);
  settings.tile_size = 0;
  return settings;
}

TEST(FaceDetector, FindsTheFixtureFaceInOneLetterboxedPass) {
  cv::Mat astronaut = cv::imread(std::string(CORVALLE_DATA_DIR) + "/fixtures/astronaut.png", cv::IMREAD_COLOR);
  ASSERT_FALSE(astronaut.empty());
  FaceDetector detector(SinglePass());
  ASSERT_TRUE(detector.Init(2, 0.6f));
  std::vector<rect> faces;
  ASSERT_TRUE(detector.Do(faces, astronaut, false));
  ASSERT_EQ(faces.size(), 1u);
  // The face lies in the upper middle of the portrait; a box in image pixels, not input pixels.
  EXPECT_GT(faces[0].x, 150);
  EXPECT_LT(faces[0].x + faces[0].width, 300);
  EXPECT_GT(faces[0].width, 80);
  EXPECT_EQ(faces[0].id, -1);
}

TEST(FaceDetector, EmptyImageGivesNoFaceAndBadImagesAreRefused) {
  FaceDetector detector(FaceModelSettings::BlazeFaceDefaults(kModels));
  ASSERT_TRUE(detector.Init(2, 0.6f));
  std::vector<rect> faces{rect{}};
  EXPECT_TRUE(detector.Do(faces, cv::Mat::zeros(1024, 1920, CV_8UC3), true));
  EXPECT_TRUE(faces.empty());
  EXPECT_FALSE(detector.Do(faces, cv::Mat(), true));
  EXPECT_FALSE(detector.Do(faces, cv::Mat::zeros(64, 64, CV_8UC1), true));
}

TEST(FaceDetector, InitFailsWithAClearLineWhenTheModelDoesNotFit) {
  CapturingLogSink sink;
  LogMessage::AddLogSink(&sink);
  FaceModelSettings missing = SinglePass();
  missing.model_file = kModels + "/no_such_model.onnx";
  EXPECT_FALSE(FaceDetector(missing).Init(2, 0.6f));
  EXPECT_TRUE(sink.Contains("face model not found"));

  // The shipped network takes NHWC; an NCHW blob fails in its first pass.
  FaceModelSettings nchw = SinglePass();
  nchw.tensor_order = FaceModelSettings::TensorOrder::kNCHW;
  EXPECT_FALSE(FaceDetector(nchw).Init(2, 0.6f));
  EXPECT_TRUE(sink.Contains("cannot run"));

  // Its outputs are BlazeFace's, not the prior-box layout's.
  FaceModelSettings prior_box = FaceModelSettings::PriorBoxDefaults(SinglePass().model_file, 256, 256);
  prior_box.tensor_order = FaceModelSettings::TensorOrder::kNHWC;
  prior_box.rgb = true;
  EXPECT_FALSE(FaceDetector(prior_box).Init(2, 0.6f));
  EXPECT_TRUE(sink.Contains("do not fit the prior-box layout"));
  LogMessage::AddLogSink(nullptr);
}

// Every true face of the sample panorama is found with an overlap of at least 0.5 in panorama
// pixels, nothing else is found, and the face across the seam comes out once.
TEST(FaceDetector, FindsEveryFaceOfTheSamplePanoramaThroughTheWorkingImage) {
  const auto truth = sample::ReadTruth();
  ASSERT_FALSE(truth.empty()) << "no ground truth in " << CORVALLE_SAMPLE_DIR;
  cv::VideoCapture clip(sample::ClipPath());
  ASSERT_TRUE(clip.isOpened());
  FaceDetector detector(FaceModelSettings::BlazeFaceDefaults(kModels));
  ASSERT_TRUE(detector.Init(2, 0.6f));
  const float inverse_scale = static_cast<float>(sample::kSourceWidth) / sample::kWorkingWidth;

  cv::Mat frame;
  for (int index = 0; clip.read(frame); ++index) {
    if (index % 29 != 0) continue;  // first, middle and last frames
    SCOPED_TRACE("frame " + std::to_string(index));
    std::vector<rect> faces;
    ASSERT_TRUE(detector.Do(faces, sample::WorkingImage(frame), true));
    _remove_redundant_rect(faces);
    for (rect& f : faces) {
      f.x *= inverse_scale;
      f.y *= inverse_scale;
      f.width *= inverse_scale;
      f.height *= inverse_scale;
    }
    for (const rect& t : truth.at(index)) {
      float best = 0.0f;
      for (const rect& f : faces) best = std::max(best, sample::WrappedIou(t, f));
      EXPECT_GE(best, 0.5f) << "person " << t.id;
    }
    for (const rect& f : faces) {
      float best = 0.0f;
      for (const rect& t : truth.at(index)) best = std::max(best, sample::WrappedIou(t, f));
      EXPECT_GE(best, 0.5f) << "detection at " << f.x << ", " << f.y << " matches no face";
    }
    EXPECT_EQ(faces.size(), truth.at(index).size());
  }
}

}  // namespace

namespace {

const std::string kStandIns = CORVALLE_TEST_MODEL_DIR;

TEST(FaceDetectorPriorBox, PicksOutputsByShapeAndMapsTheLetterboxBack) {
  FaceDetector detector(FaceModelSettings::PriorBoxDefaults(kStandIns + "/prior_box_640.onnx", 640, 640));
  ASSERT_TRUE(detector.Init(2, 0.6f));
  // 1920 x 1024 into 640 x 640: ratio 3, the input's rows below 341 stay zero.
  std::vector<rect> faces;
  ASSERT_TRUE(detector.Do(faces, cv::Mat(1024, 1920, CV_8UC3, cv::Scalar(40, 80, 120)), true));
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_NEAR(faces[0].x, 300.0f, 0.01f);
  EXPECT_NEAR(faces[0].y, 150.0f, 0.01f);
  EXPECT_NEAR(faces[0].width, 300.0f, 0.01f);
  EXPECT_NEAR(faces[0].height, 300.0f, 0.01f);
  EXPECT_EQ(faces[0].id, -1);

  // The image already of the input's size goes through unscaled.
  ASSERT_TRUE(detector.Do(faces, cv::Mat::zeros(640, 640, CV_8UC3), false));
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_NEAR(faces[0].x, 100.0f, 0.01f);
  EXPECT_NEAR(faces[0].width, 100.0f, 0.01f);

  // A threshold above the face's score leaves an empty list, still a success.
  FaceDetector strict(FaceModelSettings::PriorBoxDefaults(kStandIns + "/prior_box_640.onnx", 640, 640));
  ASSERT_TRUE(strict.Init(2, 0.9f));
  ASSERT_TRUE(strict.Do(faces, cv::Mat::zeros(640, 640, CV_8UC3), false));
  EXPECT_TRUE(faces.empty());
}

TEST(FaceDetectorPriorBox, APriorCountOtherThanTheOutputsFailsInit) {
  CapturingLogSink sink;
  LogMessage::AddLogSink(&sink);
  FaceDetector detector(FaceModelSettings::PriorBoxDefaults(kStandIns + "/prior_box_wrong_count.onnx", 640, 640));
  EXPECT_FALSE(detector.Init(2, 0.6f));
  EXPECT_TRUE(sink.Contains("need (1, 16800, 2) and (1, 16800, 4)"));
  std::vector<rect> faces;
  EXPECT_FALSE(detector.Do(faces, cv::Mat::zeros(640, 640, CV_8UC3), false));
  LogMessage::AddLogSink(nullptr);
}

TEST(FaceDetectorPriorBox, InferenceAndAsyncInferenceGiveTheSameBoxes) {
  FaceDetector detector(FaceModelSettings::PriorBoxDefaults(kStandIns + "/prior_box_640.onnx", 640, 640));
  ASSERT_TRUE(detector.Init(2, 0.6f));
  const cv::Mat input = cv::Mat::zeros(640, 640, CV_8UC3);
  detector.inference(input);
  ASSERT_EQ(detector.boxes().size(), 1u);
  const auto expected = detector.boxes()[0];

  detector.async_infer(input, true);  // starts
  EXPECT_TRUE(detector.boxes().empty());
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (detector.boxes().empty() && std::chrono::steady_clock::now() < give_up) {
    detector.async_infer(input, false);
    std::this_thread::yield();
  }
  ASSERT_EQ(detector.boxes().size(), 1u);
  EXPECT_FLOAT_EQ(detector.boxes()[0].x1, expected.x1);
  EXPECT_FLOAT_EQ(detector.boxes()[0].score, expected.score);
}

}  // namespace
