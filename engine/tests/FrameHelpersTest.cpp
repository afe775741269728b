#include "ObjectDetector/Imp/FrameHelpers.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameHelpers, ValidateFramePadsToMultiplesOf32AndWrapsTheSeam) {
  const cv::Mat aligned(64, 96, CV_8UC3, cv::Scalar(1, 2, 3));
  EXPECT_EQ(validate_frame(aligned, false).data, aligned.data);  // already aligned: the image itself

  cv::Mat odd(50, 70, CV_8UC1);
  cv::randu(odd, 1, 255);
  const cv::Mat padded = validate_frame(odd, false);
  EXPECT_EQ(padded.size(), cv::Size(96, 64));
  EXPECT_EQ(cv::countNonZero(padded(cv::Rect(0, 0, 70, 50)) != odd), 0);
  EXPECT_EQ(cv::countNonZero(padded(cv::Rect(70, 0, 26, 64))), 0);

  // Twice side by side, cut at 1.1 x width rounded up to 32: the left strip reappears at 70.
  const cv::Mat wrapped = validate_frame(odd, true);
  EXPECT_EQ(wrapped.size(), cv::Size(96, 64));
  EXPECT_EQ(cv::countNonZero(wrapped(cv::Rect(70, 0, 26, 50)) != odd(cv::Rect(0, 0, 26, 50))), 0);
}

TEST(FrameHelpers, DrawPredColoursByConfidenceAndDrawsOnlyClassZero) {
  struct Case {
    int class_id;
    float confidence;
    cv::Vec3b colour;
  };
  for (const Case& c : {Case{0, 0.9f, {255, 178, 50}}, Case{0, 0.3f, {50, 255, 178}}, Case{0, 0.1f, {50, 50, 255}},
                       Case{1, 0.9f, {0, 0, 0}}}) {
    cv::Mat image = cv::Mat::zeros(40, 40, CV_8UC3);
    drawPred(c.class_id, c.confidence, 10, 10, 30, 30, image);
    EXPECT_EQ(image.at<cv::Vec3b>(10, 20), c.colour) << c.confidence;
    EXPECT_EQ(image.at<cv::Vec3b>(20, 20), cv::Vec3b(0, 0, 0));  // outline only
  }
}

}  // namespace
