/*
 * Checks how the face detector's settings are read from a model folder, and how that folder is
 * found. The folder tests write a settings file, or none, and call FaceModelSettings::FromFolder,
 * which gives either settings or nothing plus an error text. Keys the file leaves out take
 * defaults, and these differ from the ones used when there is no file. The named model files are
 * never created, so reading settings must not depend on them. The last test works on the process
 * environment instead.
 */
#include "ObjectDetector/Imp/FaceModelSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ObjectDetector/Decoding/ModelLocation.h"

namespace {

namespace fs = std::filesystem;
using ketrel::decoding::kModelDirectoryVariable;
using ketrel::decoding::ModelDirectory;

// The folder name holds the process id, so test processes running side by side stay apart. Tests
// in one process reuse the same name, so TearDown must empty it, or an old settings file would
// spoil the test that expects none.
class ModelFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("corvalle-models-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // FromFolder reads it. A second call replaces the first text.
  void WriteSettings(const std::string& text) { std::ofstream(folder_ / FaceModelSettings::kSettingsFileName) << text; }
  fs::path folder_;
};

TEST_F(ModelFolder, WithoutASettingsFileTheShippedBlazeFaceIsUsed) {
  std::string error;
  const auto settings = FaceModelSettings::FromFolder(folder_.string(), error);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->layout, FaceModelSettings::Layout::kBlazeFace);
  EXPECT_EQ(settings->model_file, (folder_ / FaceModelSettings::kDefaultModel).string());
  EXPECT_EQ(settings->tensor_order, FaceModelSettings::TensorOrder::kNHWC);
  EXPECT_TRUE(settings->rgb);
  EXPECT_GT(settings->tile_size, settings->tile_overlap);
  EXPECT_EQ(settings->threads, 1);
  EXPECT_TRUE(settings->require_upright_face);
}

TEST_F(ModelFolder, ASettingsFilePointsAtAPriorBoxModel) {
  // Tensor order, scale, tile size and threads are left out on purpose, so the checks below also
  // pin their defaults.
  WriteSettings("%YAML:1.0\nmodel: retina.onnx\nlayout: priorbox\ninput_width: 960\ninput_height: 512\n"
                "mean: [104, 117, 123]\nchannel_order: BGR\n");
  std::string error;
  const auto settings = FaceModelSettings::FromFolder(folder_.string(), error);
  ASSERT_TRUE(settings) << error;
  EXPECT_EQ(settings->layout, FaceModelSettings::Layout::kPriorBox);
  EXPECT_EQ(settings->model_file, (folder_ / "retina.onnx").string());
  EXPECT_EQ(settings->input_width, 960);
  EXPECT_EQ(settings->input_height, 512);
  EXPECT_EQ(settings->tensor_order, FaceModelSettings::TensorOrder::kNCHW);
  EXPECT_FALSE(settings->rgb);
  EXPECT_EQ(settings->mean, cv::Scalar(104, 117, 123));
  EXPECT_DOUBLE_EQ(settings->scale, 1.0);
  EXPECT_EQ(settings->tile_size, 0);
  EXPECT_EQ(settings->threads, 1);
}

TEST_F(ModelFolder, TheNetworkThreadCountIsASetting) {
  WriteSettings("%YAML:1.0\nmodel: m.onnx\nthreads: 3\n");
  std::string error;
  const auto settings = FaceModelSettings::FromFolder(folder_.string(), error);
  ASSERT_TRUE(settings) << error;
  EXPECT_EQ(settings->threads, 3);
  EXPECT_TRUE(settings->require_upright_face);
}

TEST_F(ModelFolder, TheUprightFaceRuleCanBeSwitchedOff) {
  WriteSettings("%YAML:1.0\nmodel: m.onnx\nrequire_upright_face: 0\n");
  std::string error;
  const auto without_rule = FaceModelSettings::FromFolder(folder_.string(), error);
  ASSERT_TRUE(without_rule) << error;
  EXPECT_FALSE(without_rule->require_upright_face);
}

TEST_F(ModelFolder, MalformedSettingsAreRefusedWithTheReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // The thread cases sit just outside the accepted range, 1 to 64 at most. An overlap of 40 is
  // refused for a tile of 64 although 24 pixels would remain, so being smaller than the tile is
  // not enough.
  for (const Case c : {Case{"%YAML:1.0\nlayout: priorbox\n", "no model"},
                       Case{"%YAML:1.0\nmodel: m.onnx\nlayout: yolo\n", "unknown layout yolo"},
                       Case{"%YAML:1.0\nmodel: m.onnx\nmean: [1, 2]\n", "three values"},
                       Case{"%YAML:1.0\nmodel: m.onnx\ntile_size: 64\ntile_overlap: 64\n", "out of range"},
                       Case{"%YAML:1.0\nmodel: m.onnx\ntile_size: 1\n", "out of range"},
                       Case{"%YAML:1.0\nmodel: m.onnx\ntile_size: 64\ntile_overlap: 40\n", "out of range"},
                       Case{"%YAML:1.0\nmodel: m.onnx\ninput_width: 100000\n", "out of range"},
                       Case{"%YAML:1.0\nmodel: m.onnx\nthreads: 0\n", "out of range"},
                       Case{"%YAML:1.0\nmodel: m.onnx\nthreads: 65\n", "out of range"},
                       Case{"%YAML:1.0\nmodel: [\n", ""}}) {
    WriteSettings(c.text);
    std::string error;
    EXPECT_FALSE(FaceModelSettings::FromFolder(folder_.string(), error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(ModelLocation, TheVariableOverridesTheFolderBesideTheLibrary) {
  ::unsetenv(kModelDirectoryVariable);
  const std::string beside = ModelDirectory();
  EXPECT_TRUE(beside.ends_with("/share/corvalle/models")) << beside;
  EXPECT_TRUE(fs::path(beside).is_absolute());
  ::setenv(kModelDirectoryVariable, "/opt/faces", 1);
  // The variable is looked up on each call, not remembered: the same function gave the default
  // folder just before.
  EXPECT_EQ(ModelDirectory(), "/opt/faces");
  ::unsetenv(kModelDirectoryVariable);
}

}  // namespace
