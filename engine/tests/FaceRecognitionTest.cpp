// The face embedding helper: no network, nearest-reference identification and threshold tuning.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "FaceRecognizer/FaceRecognition.h"
#include "FaceRecognizer/FaceRecognitionDatabase.h"
#include "FaceTestSupport.h"

using facetest::WithCosineToAxis0;

namespace {

// A box type of the test's own: inference accepts it because it takes the box type as a template
// parameter.
struct Box {
  float x1, y1, x2, y2;
};

// The norm is computed before the features are moved away; afterwards the vector could no longer
// be relied on.
ID_Info Reference(int id, const std::string& name, std::vector<float> features) {
  const float norm = FaceRecognitionDatabase::Norm(features);
  return ID_Info{id, name, std::move(features), norm};
}

TEST(FaceEmbedding, YieldsNoFeaturesAndLeavesTheWorkingDirectory) {
  const auto cwd = std::filesystem::current_path();
  FaceRecognition helper;
  EXPECT_EQ(std::filesystem::current_path(), cwd);
  // On Linux, /proc/self/exe links to the running program, so the default resource folder is the
  // one holding the test binary, wherever the test is started from.
  EXPECT_EQ(std::filesystem::path(helper.resource_folder()),
            std::filesystem::canonical("/proc/self/exe").parent_path());
  EXPECT_TRUE(helper.inference_single(cv::Mat(64, 64, CV_32F, cv::Scalar(0.5))).empty());
  EXPECT_TRUE(helper.inference_single(cv::Mat()).empty());
  EXPECT_EQ(FaceRecognition("/opt/models").model_path(), "/opt/models/face_recognition.xml");
}

TEST(FaceEmbedding, NearestReferenceAboveTheThresholdWins) {
  FaceRecognition helper;
  std::vector<std::string> names;
  std::vector<int> ids;
  const auto query = facetest::Axis(0);
  // With no references the query is unknown, and the similarity returned is the threshold itself,
  // 0.55.
  auto similarities = helper.get_ids({query}, {}, names, ids);
  EXPECT_EQ(names, std::vector<std::string>{"Unknown"});
  EXPECT_EQ(ids, std::vector<int>{-1});
  EXPECT_FLOAT_EQ(similarities[0], 0.55f);

  const std::vector<ID_Info> references = {Reference(1, "weak", WithCosineToAxis0(0.5, 1)),
                                           Reference(2, "best", WithCosineToAxis0(0.8, 2)),
                                           Reference(3, "tie", WithCosineToAxis0(0.8, 3))};
  std::string name;
  int id = 0;
  float similarity = 0;
  helper.get_id(query, references, name, id, similarity);
  EXPECT_EQ(name, "best");  // the first of equal maxima
  EXPECT_EQ(id, 2);
  EXPECT_NEAR(similarity, 0.8f, 1e-6);
  // The reference at 0.5 is the nearest but lies below 0.55, so it is not accepted.
  helper.get_id(query, {references[0]}, name, id, similarity);
  EXPECT_EQ(id, -1);
}

TEST(FaceEmbedding, ZeroVectorsCannotBeCompared) {
  FaceRecognition helper;
  std::vector<std::string> names;
  std::vector<int> ids;
  // A cosine divides by both norms, so a zero vector has none. The query is refused even when
  // there is nothing to compare it with.
  EXPECT_THROW(helper.get_ids({std::vector<float>(128, 0.0f)}, {}, names, ids), std::logic_error);
  EXPECT_THROW(helper.get_ids({facetest::Axis(0)}, {Reference(1, "z", std::vector<float>(128, 0.0f))}, names, ids),
               std::logic_error);
  // Box inference records empty vectors, so any box ends in the same error; no box is fine.
  std::vector<Box> boxes = {{2, 2, 20, 20}};
  const cv::Mat image(32, 32, CV_8UC3, cv::Scalar::all(100));
  EXPECT_THROW(helper.inference(image, boxes, {}), std::logic_error);
  std::vector<Box> none;
  helper.inference(image, none, {});
  EXPECT_TRUE(helper.similarities().empty());
}

// The references share only axis 0, so the cosine of two is the product of their cosines with it:
// 0.9 * 0.9 = 0.81, 0.3 * 0.3 = 0.09 and 0.9 * 0.3 = 0.27. Method 1 takes the middle between the
// two group means: (0.45 + 0.27) / 2 = 0.36.
TEST(FaceEmbedding, ThresholdTuning) {
  FaceRecognition helper;
  EXPECT_FLOAT_EQ(helper.auto_id_threahold({}, 2), 0.55f);
  // Two views each of two people: same-person cosine 0.81, other-person cosine 0.09.
  const std::vector<ID_Info> references = {
      Reference(1, "a", WithCosineToAxis0(0.9, 1)), Reference(2, "a", WithCosineToAxis0(0.9, 2)),
      Reference(3, "b", WithCosineToAxis0(0.3, 3)), Reference(4, "b", WithCosineToAxis0(0.3, 4))};
  // Method 0 keeps the default threshold whatever the references are.
  EXPECT_FLOAT_EQ(helper.auto_id_threahold(references, 0), 0.55f);
  // Same-person pairs: 0.81 (a) and 0.09 (b); other-person pairs: 0.27.
  EXPECT_NEAR(helper.auto_id_threahold(references, 1), ((0.81 + 0.09) / 2 + 0.27) / 2, 1e-5);
  const float split = helper.auto_id_threahold(references, 3);
  EXPECT_GT(split, 0.0f);
  EXPECT_LT(split, 1.0f);
  float mean = 0, deviation = 0;
  // The deviation divides by the count: sqrt((1 + 1) / 2) = 1. Dividing by the count less one
  // would give about 1.41.
  FaceRecognition::statistics({1.0f, 3.0f}, mean, deviation);
  EXPECT_FLOAT_EQ(mean, 2.0f);
  EXPECT_FLOAT_EQ(deviation, 1.0f);
  // An empty list has no mean, and the result is NaN, not zero, so callers must check for it.
  FaceRecognition::statistics({}, mean, deviation);
  EXPECT_TRUE(std::isnan(mean));
}

}  // namespace
