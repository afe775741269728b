/*
 * Checks two helpers of the control board under the fixture's hand-driven scheduler. The image
 * sequence layer is built from generated pixmaps, then time is advanced to see which image is
 * current, when the loop comes round and what stays pending after removal. The save panel helper
 * gets a scripted panel, so its settings and its answer can be read without a dialog.
 */
#include "ControlsFixture.h"
#include "Controller/ControlBoard/ImageSequenceLayer.h"
#include "Controller/ControlBoard/LogSavePanel.h"
#include "Controller/ControlBoard/SavePanel.h"

namespace {

using namespace std::chrono_literals;

using PanelHelpersTest = ControlsFixture;

std::vector<QPixmap> frames(int count) {
  std::vector<QPixmap> images;
  for (int i = 0; i < count; ++i) {
    QPixmap pixmap(8, 8);
    // Hue moves 15 degrees an image, so 24 images go once round the colour circle without a
    // repeat.
    pixmap.fill(QColor::fromHsv(i * 15 % 360, 200, 220));
    images.push_back(pixmap);
  }
  return images;
}

TEST_F(PanelHelpersTest, ImageSequenceLoopLength) {
  struct Case {
    int count;
    std::optional<float> t;
    float duration;
  };
  // The length is count * t / 10 seconds: 24 images at 0.42 give 1.008 s. Ten images without a t
  // last 1 s, and an empty list has length 0 and index -1.
  for (const Case c : {Case{24, 0.42f, 24 * 0.42f / 10}, Case{10, std::nullopt, 1.0f}, Case{0, 0.5f, 0.0f}}) {
    SCOPED_TRACE(c.count);
    auto layer = imageSequenceLayer(scheduler, frames(c.count), c.t);
    EXPECT_FLOAT_EQ(layer->duration(), c.duration);
    EXPECT_EQ(layer->currentImageIndex(), c.count ? 0 : -1);
  }
  EXPECT_NEAR(imageSequenceLayer(scheduler, frames(24), 0.42f)->duration(), 1.008, 1e-6);
}

TEST_F(PanelHelpersTest, ImageSequencePlaysEndlesslyAndStopsWhenRemoved) {
  auto layer = imageSequenceLayer(scheduler, frames(24), 0.42f, QRect(2, 3, 40, 30));
  EXPECT_EQ(layer->geometry(), QRect(2, 3, 40, 30));
  advance(41ms);
  EXPECT_EQ(layer->currentImageIndex(), 0) << "each image shows 42 ms";
  advance(1ms);
  EXPECT_EQ(layer->currentImageIndex(), 1);
  // 24 images of 42 ms make 1008 ms, so the index is back at 1.
  advance(1008ms);
  EXPECT_EQ(layer->currentImageIndex(), 1) << "a whole loop later, the same image";
  layer.reset();
  // A callback left in the scheduler would run for a layer that is gone.
  EXPECT_EQ(scheduler.pending(), 0u);

  auto still = imageSequenceLayer(scheduler, frames(3), 0.0f);
  EXPECT_FALSE(still->isAnimating()) << "a loop of no length does not run";
  EXPECT_FALSE(imageSequenceLayer(scheduler, frames(3), -1.0f)->isAnimating());
}

TEST_F(PanelHelpersTest, ImageSequenceFollowsItsParentsSize) {
  QWidget parent;
  parent.resize(100, 50);
  auto layer = imageSequenceLayer(scheduler, frames(2), 1.0f, QRect(10, 10, 80, 30));
  layer->setParent(&parent);
  parent.show();
  parent.resize(140, 70);
  QApplication::processEvents();
  // The margins are kept, not the size: the parent grows by 40 x 20, and so does the layer, from
  // 80 x 30 to 120 x 50.
  EXPECT_EQ(layer->geometry(), QRect(10, 10, 120, 50));
  saveScreenshot(&parent, "image-sequence");
}

class ScriptedSavePanel : public SavePanel {
 public:
  Response answer = Response::ok;
  std::optional<QString> chosen;
  int runs = 0;
  Response runModal() override {
    ++runs;
    return answer;
  }
  std::optional<QString> url() const override { return chosen; }
};

TEST_F(PanelHelpersTest, SavePanelSuggestsTheLogArchiveAndAnswersTheChoice) {
  // The 59 seconds are cut off, not rounded up: the name says 13_45.
  const QDateTime when(QDate(2024, 5, 1), QTime(13, 45, 59));
  EXPECT_EQ(suggestedLogArchiveName(when), "TarrowinLog_2024_05_01_13_45.zip");

  ScriptedSavePanel panel;
  panel.chosen = "/home/user/logs.zip";
  EXPECT_EQ(showSavePanel(panel, when), std::optional<QString>("/home/user/logs.zip"));
  EXPECT_EQ(panel.title, "Select save path");
  EXPECT_TRUE(panel.canCreateDirectories);
  EXPECT_EQ(panel.nameFieldStringValue, "TarrowinLog_2024_05_01_13_45.zip");
  EXPECT_EQ(panel.allowedFileTypes, QStringList{"zip"});
  EXPECT_EQ(panel.runs, 1);

  // The chosen file is still set here, so the empty result can come only from the cancel.
  panel.answer = SavePanel::Response::cancel;
  EXPECT_EQ(showSavePanel(panel, when), std::nullopt);
  panel.answer = SavePanel::Response::ok;
  panel.chosen.reset();
  EXPECT_EQ(showSavePanel(panel, when), std::nullopt) << "confirmed without a file";
}

}  // namespace
