// Draws the layout views' two images into the folder given as the only argument:
//   img_thumbnail_default.png  640 x 360, a neutral person outline on slate (drawn where a
//                              region shows no camera picture);
//   lookup.png                 512 x 512 identity colour table: 64 blue levels as 8 x 8 tiles
//                              of 64 x 64, red across and green down each tile.

#include <cstdio>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

cv::Mat Thumbnail() {
  cv::Mat image(360, 640, CV_8UC4, cv::Scalar(74, 62, 52, 255));  // B, G, R, A
  const cv::Scalar figure(150, 138, 128, 255);
  cv::circle(image, {320, 140}, 58, figure, cv::FILLED, cv::LINE_AA);
  cv::ellipse(image, {320, 330}, {130, 110}, 0, 180, 360, figure, cv::FILLED, cv::LINE_AA);
  return image;
}

cv::Mat Lookup() {
  cv::Mat image(512, 512, CV_8UC4);
  for (int y = 0; y < 512; ++y) {
    for (int x = 0; x < 512; ++x) {
      const int blue = (y / 64) * 8 + x / 64;
      const int red = x % 64;
      const int green = y % 64;
      auto level = [](int v) { return static_cast<uchar>((v * 255 + 31) / 63); };
      image.at<cv::Vec4b>(y, x) = {level(blue), level(green), level(red), 255};
    }
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_layout_images <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  if (!cv::imwrite((folder / "img_thumbnail_default.png").string(), Thumbnail()) ||
      !cv::imwrite((folder / "lookup.png").string(), Lookup())) {
    std::fprintf(stderr, "make_layout_images: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
