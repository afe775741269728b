// Draws the main window's small images into the folder given as the only argument:
//   icon_notification0001.png ... icon_notification0012.png   40 x 40, a bell swinging through
//                              one cycle (the notification bar's animation, one image a tick);
//   icon_notification.png      the bell at rest;
//   icon_editposition.png      40 x 40, a turning arrow around a dot (the base-position panel).
// Shown at 20 x 20, drawn at twice that so they stay sharp.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

const cv::Scalar kInk(232, 226, 243, 255);  // B, G, R, A
const cv::Scalar kAccent(255, 145, 0, 255);

cv::Mat Bell(double degrees, bool dot) {
  cv::Mat image(40, 40, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  cv::Mat bell(40, 40, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  cv::ellipse(bell, {20, 20}, {11, 12}, 0, 180, 360, kInk, cv::FILLED, cv::LINE_AA);
  cv::rectangle(bell, cv::Point(9, 19), cv::Point(31, 27), kInk, cv::FILLED, cv::LINE_AA);
  cv::line(bell, {6, 28}, {34, 28}, kInk, 3, cv::LINE_AA);
  cv::circle(bell, {20, 32}, 3, kInk, cv::FILLED, cv::LINE_AA);
  cv::circle(bell, {20, 7}, 2, kInk, cv::FILLED, cv::LINE_AA);
  const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(20, 6), degrees, 1.0);
  cv::warpAffine(bell, image, turn, image.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 0));
  if (dot) cv::circle(image, {32, 9}, 5, kAccent, cv::FILLED, cv::LINE_AA);
  return image;
}

cv::Mat EditPosition() {
  cv::Mat image(40, 40, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  cv::ellipse(image, {20, 20}, {13, 13}, 0, 40, 320, kInk, 3, cv::LINE_AA);
  const cv::Point tip(30, 10);
  cv::fillConvexPoly(image, std::vector<cv::Point>{tip, {36, 20}, {25, 19}}, kInk, cv::LINE_AA);
  cv::circle(image, {20, 20}, 4, kInk, cv::FILLED, cv::LINE_AA);
  return image;
}

bool Write(const std::filesystem::path& folder, const std::string& name, const cv::Mat& image) {
  const auto path = folder / (name + ".png");
  if (cv::imwrite(path.string(), image)) return true;
  std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  bool ok = true;
  for (int i = 1; i <= 12; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "icon_notification%04d", i);
    ok = Write(folder, name, Bell(18.0 * std::sin(2.0 * M_PI * (i - 1) / 12.0), true)) && ok;
  }
  ok = Write(folder, "icon_notification", Bell(0, false)) && ok;
  ok = Write(folder, "icon_editposition", EditPosition()) && ok;
  return ok ? 0 : 1;
}
