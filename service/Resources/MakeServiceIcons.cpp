// Draws the service's icon and name-tag images (RGBA PNGs) into the folder given on the command
// line. The layout engine scales each one to its own slot size, so only shape and alpha matter.
//   make_service_icons OUTPUT_FOLDER
#include <cstdio>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// Alpha 0 keeps whatever the shapes don't cover see-through in the PNG.
const cv::Scalar kTransparent(0, 0, 0, 0);
const cv::Scalar kWhite(255, 255, 255, 255);
const cv::Scalar kAccent(60, 170, 255, 255);  // B, G, R, A

// cv::Mat takes rows before columns, hence the swapped arguments. The fill matters because a Mat
// built without one holds undefined pixels.
cv::Mat Canvas(int width, int height) { return cv::Mat(height, width, CV_8UC4, kTransparent); }

// The disc ends at y = 62 + 40 = 102 and the stem starts at 100, so no gap shows between them.
cv::Mat Pin() {
  cv::Mat m = Canvas(160, 160);
  cv::circle(m, {80, 62}, 40, kAccent, cv::FILLED, cv::LINE_AA);
  cv::circle(m, {80, 62}, 16, kWhite, cv::FILLED, cv::LINE_AA);
  cv::line(m, {80, 100}, {80, 150}, kAccent, 10, cv::LINE_AA);
  return m;
}

// The translucent disc must come first: drawing replaces all four channels, alpha included, so the
// strokes on top turn out opaque.
cv::Mat Microphone() {
  cv::Mat m = Canvas(160, 160);
  cv::circle(m, {80, 80}, 76, cv::Scalar(40, 40, 40, 200), cv::FILLED, cv::LINE_AA);
  cv::rectangle(m, cv::Rect(62, 30, 36, 62), kWhite, cv::FILLED, cv::LINE_AA);
  // Image y grows downwards, so 0 to 180 degrees is the lower half; it bottoms out at 84 + 30 =
  // 114, where the stem begins.
  cv::ellipse(m, {80, 84}, {34, 30}, 0, 0, 180, kWhite, 7, cv::LINE_AA);
  cv::line(m, {80, 114}, {80, 132}, kWhite, 7, cv::LINE_AA);
  return m;
}

cv::Mat Dot() {
  cv::Mat m = Canvas(72, 72);
  cv::circle(m, {36, 36}, 30, kWhite, cv::FILLED, cv::LINE_AA);
  cv::circle(m, {36, 36}, 20, kAccent, cv::FILLED, cv::LINE_AA);
  return m;
}

cv::Mat Ignore() {
  cv::Mat m = Canvas(160, 160);
  const cv::Scalar red(40, 40, 230, 255);
  // A 14-pixel stroke reaches 7 pixels past the radius, to 71, and so stays within the 80
  // available.
  cv::circle(m, {80, 80}, 64, red, 14, cv::LINE_AA);
  cv::line(m, {35, 125}, {125, 35}, red, 14, cv::LINE_AA);
  return m;
}

cv::Mat ViewMove() {
  cv::Mat m = Canvas(160, 160);
  cv::rectangle(m, cv::Rect(4, 4, 152, 152), cv::Scalar(40, 40, 40, 180), cv::FILLED);
  // The head length is a fraction of the arrow: 0.3 of 60 is 18 pixels.
  cv::arrowedLine(m, {80, 80}, {20, 80}, kWhite, 8, cv::LINE_AA, 0, 0.3);
  cv::arrowedLine(m, {80, 80}, {140, 80}, kWhite, 8, cv::LINE_AA, 0, 0.3);
  return m;
}

cv::Mat Tag(const cv::Scalar& colour) {
  cv::Mat m = Canvas(300, 100);
  cv::rectangle(m, cv::Rect(0, 0, 300, 100), colour, cv::FILLED);
  // Painted after the background, which would otherwise cover the stripe.
  cv::rectangle(m, cv::Rect(0, 0, 12, 100), kWhite, cv::FILLED);
  return m;
}

cv::Mat Logo() {
  cv::Mat m(360, 640, CV_8UC4, cv::Scalar(48, 40, 32, 255));
  const std::string name = "Corvalle";
  int baseline = 0;
  const cv::Size text = cv::getTextSize(name, cv::FONT_HERSHEY_SIMPLEX, 2.4, 5, &baseline);
  // putText takes the bottom-left corner of the text, so half the text height is added: a height
  // of 50 puts the origin at y = 205, and the text spans 155 to 205 around the centre 180.
  cv::putText(m, name, {(m.cols - text.width) / 2, (m.rows + text.height) / 2}, cv::FONT_HERSHEY_SIMPLEX, 2.4,
              kWhite, 5, cv::LINE_AA);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_service_icons OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::vector<std::pair<std::string, cv::Mat>> images = {
      {"icon-pin@2x.png", Pin()},
      {"icon_misrophone0001.png", Microphone()},
      {"icon_dot.png", Dot()},
      {"icon_ignore_tag.png", Ignore()},
      {"icon-view-move@2x.png", ViewMove()},
      {"tag_name_style0.png", Tag(cv::Scalar(70, 70, 70, 210))},
      {"tag_name_style1.png", Tag(cv::Scalar(150, 110, 40, 220))},
      {"tag_name_style2.png", Tag(cv::Scalar(40, 150, 60, 230))},
      {"img-thumbnail-default@2x.png", Logo()},
  };
  for (const auto& [name, image] : images) {
    const std::string path = folder + "/" + name;
    // imwrite does not create the folder. The first failure ends the run with 1, leaving the
    // images already written.
    if (!cv::imwrite(path, image)) {
      std::fprintf(stderr, "make_service_icons: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
