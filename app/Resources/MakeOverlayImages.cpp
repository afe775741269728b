// Draws the region overlay's icons and name-tag backgrounds into the folder given as the only
// argument (PNG, straight alpha):
//   icon_pin.png         36 x 36  a white push pin
//   icon_microphone.png  48 x 48  a white microphone with sound arcs on its right
//   icon_ignore_tag.png  36 x 36  a red "no entry" ring with a slash
//   icon_view_move.png   64 x 66  a four-way arrow on a dark rounded square
//   icon_dot.png         24 x 24  a white dot in a blue ring
//   tag_name_style_{normal,tracking,speaking}.png  100 x 30  rounded tag backgrounds (slate,
//                        blue, green) with a lighter bar at the left, inside the 10-pixel cap
// Shapes are drawn four times larger and reduced, so edges are smooth.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

constexpr int kOversample = 4;

// A transparent canvas whose colour is `base`, so smoothed edges fade only in alpha.
cv::Mat Draw(int width, int height, cv::Scalar base, const std::function<void(cv::Mat&, int)>& shapes) {
  cv::Mat big(height * kOversample, width * kOversample, CV_8UC4, cv::Scalar(base[0], base[1], base[2], 0));
  shapes(big, kOversample);
  cv::Mat image;
  cv::resize(big, image, cv::Size(width, height), 0, 0, cv::INTER_AREA);
  return image;
}

void RoundedRect(cv::Mat& m, cv::Rect r, int radius, cv::Scalar color) {
  cv::rectangle(m, cv::Rect(r.x + radius, r.y, r.width - 2 * radius, r.height), color, cv::FILLED);
  cv::rectangle(m, cv::Rect(r.x, r.y + radius, r.width, r.height - 2 * radius), color, cv::FILLED);
  for (const cv::Point c : {cv::Point(r.x + radius, r.y + radius), cv::Point(r.x + r.width - radius - 1, r.y + radius),
                            cv::Point(r.x + radius, r.y + r.height - radius - 1),
                            cv::Point(r.x + r.width - radius - 1, r.y + r.height - radius - 1)}) {
    cv::circle(m, c, radius, color, cv::FILLED);
  }
}

const cv::Scalar kWhite(255, 255, 255, 255);

cv::Mat Pin() {
  return Draw(36, 36, kWhite, [](cv::Mat& m, int k) {
    cv::circle(m, {18 * k, 12 * k}, 8 * k, kWhite, cv::FILLED);
    cv::rectangle(m, cv::Rect(10 * k, 18 * k, 16 * k, 3 * k), kWhite, cv::FILLED);
    cv::line(m, {18 * k, 20 * k}, {18 * k, 33 * k}, kWhite, 2 * k);
  });
}

cv::Mat Microphone() {
  return Draw(48, 48, kWhite, [](cv::Mat& m, int k) {
    RoundedRect(m, cv::Rect(17 * k, 6 * k, 12 * k, 22 * k), 6 * k, kWhite);
    cv::ellipse(m, {23 * k, 24 * k}, {11 * k, 11 * k}, 0, 0, 180, kWhite, 2 * k);
    cv::line(m, {23 * k, 35 * k}, {23 * k, 42 * k}, kWhite, 2 * k);
    cv::line(m, {16 * k, 42 * k}, {30 * k, 42 * k}, kWhite, 2 * k);
    cv::ellipse(m, {34 * k, 17 * k}, {6 * k, 8 * k}, 0, -60, 60, kWhite, 2 * k);
    cv::ellipse(m, {36 * k, 17 * k}, {10 * k, 13 * k}, 0, -55, 55, kWhite, 2 * k);
  });
}

cv::Mat IgnoreTag() {
  const cv::Scalar red(40, 40, 225, 255);
  return Draw(36, 36, red, [&](cv::Mat& m, int k) {
    cv::circle(m, {18 * k, 18 * k}, 15 * k, kWhite, cv::FILLED);
    cv::circle(m, {18 * k, 18 * k}, 13 * k, red, 4 * k);
    cv::line(m, {9 * k, 27 * k}, {27 * k, 9 * k}, red, 4 * k);
  });
}

cv::Mat ViewMove() {
  const cv::Scalar dark(40, 40, 40, 180);
  return Draw(64, 66, dark, [&](cv::Mat& m, int k) {
    RoundedRect(m, cv::Rect(4 * k, 4 * k, 56 * k, 58 * k), 10 * k, dark);
    const cv::Point c(32 * k, 33 * k);
    cv::line(m, {c.x, 12 * k}, {c.x, 54 * k}, kWhite, 4 * k);
    cv::line(m, {11 * k, c.y}, {53 * k, c.y}, kWhite, 4 * k);
    const std::vector<std::vector<cv::Point>> heads = {
        {{c.x, 9 * k}, {c.x - 8 * k, 18 * k}, {c.x + 8 * k, 18 * k}},
        {{c.x, 57 * k}, {c.x - 8 * k, 48 * k}, {c.x + 8 * k, 48 * k}},
        {{8 * k, c.y}, {17 * k, c.y - 8 * k}, {17 * k, c.y + 8 * k}},
        {{56 * k, c.y}, {47 * k, c.y - 8 * k}, {47 * k, c.y + 8 * k}}};
    cv::fillPoly(m, heads, kWhite);
  });
}

cv::Mat Dot() {
  const cv::Scalar blue(230, 140, 20, 255);
  return Draw(24, 24, blue, [&](cv::Mat& m, int k) {
    cv::circle(m, {12 * k, 12 * k}, 11 * k, blue, cv::FILLED);
    cv::circle(m, {12 * k, 12 * k}, 7 * k, kWhite, cv::FILLED);
  });
}

cv::Mat TagStyle(cv::Scalar fill) {
  return Draw(100, 30, fill, [&](cv::Mat& m, int k) {
    RoundedRect(m, cv::Rect(0, 0, 100 * k, 30 * k), 6 * k, fill);
    const cv::Scalar bar(fill[0] + (255 - fill[0]) / 2, fill[1] + (255 - fill[1]) / 2, fill[2] + (255 - fill[2]) / 2, 255);
    cv::rectangle(m, cv::Rect(3 * k, 6 * k, 3 * k, 18 * k), bar, cv::FILLED);
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_overlay_images <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const std::vector<std::pair<std::string, cv::Mat>> images = {
      {"icon_pin", Pin()},
      {"icon_microphone", Microphone()},
      {"icon_ignore_tag", IgnoreTag()},
      {"icon_view_move", ViewMove()},
      {"icon_dot", Dot()},
      {"tag_name_style_normal", TagStyle({70, 60, 50, 230})},
      {"tag_name_style_tracking", TagStyle({215, 120, 0, 230})},
      {"tag_name_style_speaking", TagStyle({80, 170, 40, 230})},
  };
  for (const auto& [name, image] : images) {
    if (!cv::imwrite((folder / (name + ".png")).string(), image)) {
      std::fprintf(stderr, "make_overlay_images: cannot write %s into %s\n", name.c_str(), folder.c_str());
      return 1;
    }
  }
  return 0;
}
