#include "ObjectDetector/Imp/FaceDetector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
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
// pixels, nothing else is found, and the face across the seam comes out once: on the first
// frame, where every tile is looked at, and on every fourth frame after it, where only the
// changes are looked at again, through fewer network passes than the tiles they touch.
TEST(FaceDetector, FindsEveryFaceOfTheSamplePanoramaThroughTheWorkingImage) {
  const auto truth = sample::ReadTruth();
  ASSERT_FALSE(truth.empty()) << "no ground truth in " << CORVALLE_SAMPLE_DIR;
  cv::VideoCapture clip(sample::ClipPath());
  ASSERT_TRUE(clip.isOpened());
  FaceDetector detector(FaceModelSettings::BlazeFaceDefaults(kModels));
  ASSERT_TRUE(detector.Init(2, 0.6f));
  const float inverse_scale = static_cast<float>(sample::kSourceWidth) / sample::kWorkingWidth;

  int forwards = 0, touched = 0;
  cv::Mat frame;
  for (int index = 0; clip.read(frame); ++index) {
    if (index % 4 != 0) continue;
    SCOPED_TRACE("frame " + std::to_string(index));
    std::vector<rect> faces;
    ASSERT_TRUE(detector.Do(faces, sample::WorkingImage(frame), true));
    if (index > 0 && index < 4 * FaceDetector::kRefreshEvery) {
      forwards += detector.last_forwards();
      touched += detector.last_tiles_touched();
    }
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
  EXPECT_GT(touched, 0);
  EXPECT_LT(forwards, touched);
}

// Faces whose pixels did not change are kept without a network pass; where the picture changed
// it is looked at again, so a face that left is gone; a slow change counts once it adds up; a
// refresh now and then looks at all tiles.
TEST(FaceDetector, UnchangedFacesAreKeptAndChangesAreLookedAtAgain) {
  cv::VideoCapture clip(sample::ClipPath());
  cv::Mat panorama;
  ASSERT_TRUE(clip.read(panorama));
  const cv::Mat image = sample::WorkingImage(panorama)(cv::Rect(0, 0, 1920, sample::kWorkingHeight)).clone();
  FaceDetector detector(FaceModelSettings::BlazeFaceDefaults(kModels));
  ASSERT_TRUE(detector.Init(2, 0.6f));
  std::vector<rect> first, again;
  ASSERT_TRUE(detector.Do(first, image, true));
  const int all_tiles = detector.last_forwards();
  ASSERT_GT(all_tiles, 0);
  ASSERT_FALSE(first.empty());

  ASSERT_TRUE(detector.Do(again, image, true));
  EXPECT_EQ(detector.last_forwards(), 0);
  ASSERT_EQ(again.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(again[i].x, first[i].x);

  // Paint the wall over the first face: only windows over the patch run, and it is not found.
  const rect gone = first[0];
  cv::Mat painted = image.clone();
  const cv::Rect face(static_cast<int>(gone.x) - 4, static_cast<int>(gone.y) - 4, static_cast<int>(gone.width) + 8,
                      static_cast<int>(gone.height) + 8);
  painted(face & cv::Rect(0, 0, painted.cols, painted.rows)).setTo(image.at<cv::Vec3b>(2, 2));
  std::vector<rect> after;
  ASSERT_TRUE(detector.Do(after, painted, true));
  EXPECT_GT(detector.last_forwards(), 0);
  EXPECT_LE(detector.last_forwards(), 4) << "a face-sized patch takes at most two windows a side";
  EXPECT_EQ(after.size(), first.size() - 1);
  for (const rect& f : after) EXPECT_LT(sample::Iou(f, gone), 0.1f) << "the painted-over face is still reported";

  // A change of 4 levels a detection is too small to see once, but adds up against the pixels
  // as the network last looked at them.
  cv::Mat fading = painted.clone();
  const cv::Rect patch(static_cast<int>(first[1].x), static_cast<int>(first[1].y), 40, 40);
  fading(patch) += cv::Scalar::all(4);
  ASSERT_TRUE(detector.Do(after, fading, true));
  EXPECT_EQ(detector.last_forwards(), 0);
  fading(patch) += cv::Scalar::all(4);
  ASSERT_TRUE(detector.Do(after, fading, true));
  EXPECT_GT(detector.last_forwards(), 0);

  for (int i = 0; i < FaceDetector::kRefreshEvery - 5; ++i) ASSERT_TRUE(detector.Do(after, fading, true));
  EXPECT_EQ(detector.last_forwards(), 0);
  ASSERT_TRUE(detector.Do(after, fading, true));
  EXPECT_EQ(detector.last_forwards(), all_tiles) << "the refresh looks at every tile";
}

// The two fixture faces turned by `degrees` about their centre (head-and-shoulders crops), at
// face widths of 20, 28, 40 and 56 px along a row of the working image's height.
cv::Mat TiltedFaces(double degrees) {
  FaceModelSettings single = SinglePass();
  single.require_upright_face = false;
  FaceDetector portrait(single);
  cv::Mat row(sample::kWorkingHeight, 1920, CV_8UC3, cv::Scalar(130, 135, 140));
  if (!portrait.Init(2, 0.6f)) return row;
  int x = 20;
  for (const char* name : {"astronaut.png", "camera.png"}) {
    const cv::Mat image = cv::imread(std::string(CORVALLE_DATA_DIR) + "/fixtures/" + name, cv::IMREAD_COLOR);
    std::vector<rect> found;
    if (image.empty() || !portrait.Do(found, image, false) || found.empty()) return row;
    const rect face = found[0];
    const cv::Point2f centre(face.x + face.width / 2, face.y + face.height / 2);
    cv::Mat turned;
    cv::warpAffine(image, turned, cv::getRotationMatrix2D(centre, degrees, 1.0), image.size(), cv::INTER_LINEAR,
                   cv::BORDER_REPLICATE);
    const int side = static_cast<int>(face.width * 2.6f);
    const cv::Point corner(static_cast<int>(centre.x) - side / 2, static_cast<int>(centre.y) - side / 2);
    const cv::Rect crop = cv::Rect(corner, cv::Size(side, side)) & cv::Rect(0, 0, image.cols, image.rows);
    for (const float width : {20.0f, 28.0f, 40.0f, 56.0f}) {
      cv::Mat person;
      cv::resize(turned(crop), person, cv::Size(), width / face.width, width / face.width, cv::INTER_AREA);
      person.copyTo(row(cv::Rect(x, 120, person.cols, person.rows)));
      x += 230;
    }
  }
  return row;
}

// A head tilted as far as people tilt theirs stays a face; one lying on its side, which the
// network still finds, is not one of a seated room.
TEST(FaceDetector, TiltedHeadsAreFacesAndLyingOnesAreNot) {
  FaceModelSettings settings = FaceModelSettings::BlazeFaceDefaults(kModels);
  settings.reuse_unchanged_tiles = false;
  FaceDetector detector(settings);
  ASSERT_TRUE(detector.Init(2, 0.6f));
  settings.require_upright_face = false;
  FaceDetector without_rule(settings);
  ASSERT_TRUE(without_rule.Init(2, 0.6f));
  std::vector<rect> faces;
  for (const double degrees : {-40.0, 40.0}) {
    ASSERT_TRUE(detector.Do(faces, TiltedFaces(degrees), true));
    EXPECT_GE(faces.size(), 8u) << "tilted by " << degrees << " degrees";
  }
  for (const double degrees : {90.0, 180.0}) {
    const cv::Mat row = TiltedFaces(degrees);
    ASSERT_TRUE(without_rule.Do(faces, row, true));
    EXPECT_GE(faces.size(), 4u) << "the network finds faces turned by " << degrees << " degrees";
    ASSERT_TRUE(detector.Do(faces, row, true));
    EXPECT_LE(faces.size(), 1u) << "turned by " << degrees << " degrees";
  }
}

// Scenes with no person in them, laid into the working image as a panorama of other things:
// textures (brick, gravel, grass), a microscope slide, a star field, a cup of coffee (whose
// shine gave faces lying on their side), and generated ones (a board of traces and pads, a
// blurred building front, whose windows gave faces of 90-150 px). None of them may give a face.
cv::Mat FaceFreeRow(const std::vector<cv::Mat>& scenes) {
  cv::Mat row(sample::kWorkingHeight, 1920, CV_8UC3, cv::Scalar(120, 120, 120));
  int x = 0;
  for (const cv::Mat& scene : scenes) {
    if (x >= row.cols) break;
    cv::Mat scaled;
    const double k = static_cast<double>(row.rows) / scene.rows;
    cv::resize(scene, scaled, cv::Size(std::max(1, static_cast<int>(scene.cols * k)), row.rows), 0, 0, cv::INTER_AREA);
    const int width = std::min(scaled.cols, row.cols - x);
    scaled(cv::Rect(0, 0, width, row.rows)).copyTo(row(cv::Rect(x, 0, width, row.rows)));
    x += width;
  }
  return row;
}

// The scene at half its height, twice, one above the other on the row's gray.
cv::Mat HalfSizeTwice(const cv::Mat& scene) {
  cv::Mat half, both(scene.rows, scene.cols / 2, CV_8UC3, cv::Scalar(120, 120, 120));
  cv::resize(scene, half, cv::Size(scene.cols / 2, scene.rows / 2), 0, 0, cv::INTER_AREA);
  half.copyTo(both(cv::Rect(0, 0, half.cols, half.rows)));
  half.copyTo(both(cv::Rect(0, both.rows - half.rows, half.cols, half.rows)));
  return both;
}

cv::Mat CircuitBoard(cv::RNG& rng) {
  cv::Mat board(600, 900, CV_8UC3, cv::Scalar(40, 90, 30));
  for (int i = 0; i < 160; ++i) {
    const cv::Point a(rng.uniform(0, 900), rng.uniform(0, 600));
    const cv::Point b = rng.uniform(0, 2) ? cv::Point(a.x + rng.uniform(-300, 300), a.y) : cv::Point(a.x, a.y + rng.uniform(-200, 200));
    cv::line(board, a, b, cv::Scalar(70, 170, 200), rng.uniform(2, 6));
    cv::circle(board, a, rng.uniform(4, 10), cv::Scalar(180, 200, 210), cv::FILLED);
  }
  for (int i = 0; i < 25; ++i) {
    const cv::Rect chip(rng.uniform(0, 820), rng.uniform(0, 540), rng.uniform(30, 90), rng.uniform(20, 60));
    cv::rectangle(board, chip, cv::Scalar(25, 25, 25), cv::FILLED);
    for (int p = chip.x + 4; p < chip.x + chip.width - 2; p += 8) {
      cv::rectangle(board, cv::Rect(p, chip.y - 5, 3, 5), cv::Scalar(200, 200, 200), cv::FILLED);
      cv::rectangle(board, cv::Rect(p, chip.y + chip.height, 3, 5), cv::Scalar(200, 200, 200), cv::FILLED);
    }
  }
  return board;
}

cv::Mat BlurredBuilding(cv::RNG& rng) {
  cv::Mat front(600, 900, CV_8UC3, cv::Scalar(150, 160, 170));
  for (int y = 30; y < 580; y += 70) {
    for (int x = 30; x < 880; x += 60) {
      const int shade = rng.uniform(40, 110);
      cv::rectangle(front, cv::Rect(x, y, 36, 46), cv::Scalar(shade + 30, shade + 10, shade), cv::FILLED);
      cv::line(front, cv::Point(x + 18, y), cv::Point(x + 18, y + 46), cv::Scalar(200, 200, 200), 2);
    }
  }
  cv::GaussianBlur(front, front, cv::Size(0, 0), 6.0);
  return front;
}

TEST(FaceDetector, FaceFreeScenesGiveNoFace) {
  const std::string fixtures = std::string(CORVALLE_DATA_DIR) + "/fixtures/";
  std::vector<cv::Mat> images;
  for (const char* name : {"brick.png", "gravel.png", "grass.png", "ihc.png", "hubble_deep_field.jpg", "coffee.png"}) {
    cv::Mat image = cv::imread(fixtures + name, cv::IMREAD_COLOR);
    ASSERT_FALSE(image.empty()) << name << " is missing (run scripts/setup)";
    images.push_back(image);
  }
  cv::RNG rng(20);
  const cv::Mat board = CircuitBoard(rng), building = BlurredBuilding(rng);
  const std::vector<std::vector<cv::Mat>> rows = {
      {images[0], images[1], images[2], board},
      {images[3], images[4], board},
      {building, board, building},
      {images[5], HalfSizeTwice(images[5]), HalfSizeTwice(images[5]), HalfSizeTwice(images[5])},
  };
  FaceDetector detector(FaceModelSettings::BlazeFaceDefaults(kModels));
  ASSERT_TRUE(detector.Init(2, 0.6f));
  std::vector<rect> faces;
  for (size_t i = 0; i < rows.size(); ++i) {
    const cv::Mat row = FaceFreeRow(rows[i]);
    cv::imwrite(std::string(CORVALLE_TEST_OUTPUT_DIR) + "/face_free_" + std::to_string(i) + ".png", row);
    ASSERT_TRUE(detector.Do(faces, row, true));
    for (const rect& f : faces) ADD_FAILURE() << "scene row " << i << ": a face at " << f.x << ", " << f.y << " size " << f.width << " x " << f.height;
  }
  // Without the upright rule the coffee row does give faces: the row tests the rule.
  FaceModelSettings any_shape = FaceModelSettings::BlazeFaceDefaults(kModels);
  any_shape.require_upright_face = false;
  FaceDetector without_rule(any_shape);
  ASSERT_TRUE(without_rule.Init(2, 0.6f));
  ASSERT_TRUE(without_rule.Do(faces, FaceFreeRow(rows.back()), true));
  EXPECT_FALSE(faces.empty());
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
