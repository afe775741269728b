/*
 * Builds the compact control board against the fixture's configuration, connection and display
 * mode, then checks how mode buttons are split into pages of three and how they look and react.
 * Tests set the configuration flags before they first touch Board(), because the controller is
 * built at that moment from the settings then in force. Page() and Shown() read the stack layout
 * directly, so they see the page on display and not the whole displayModeArray. Presses and mode
 * changes are followed by Settle() or Drain() before results held in the fixture, such as modesSet
 * and DisplayMode(), are compared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLayout>
#include <QImage>

#include "BoardFixture.h"
#include "Controller/ControlBoard/CustomButton.h"
#include "Controller/ControlBoard/PageArrowButton.h"
#include "Controller/ControlBoard/SmallControlBoardController.h"
#include "Controller/ControlBoard/ViewAlpha.h"
#include "PixelCount.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

class SmallControlBoardTest : public BoardFixture {
 protected:
  // Builds the controller on first use and returns the same one afterwards, so a test can still
  // change configuration, mode or connection before that. After board.reset() the next call builds
  // a new one.
  SmallControlBoardController& Board() {
    if (!board) {
      board = std::make_unique<SmallControlBoardController>(Services());
      Settle();
    }
    return *board;
  }
  // The tags of the buttons shown on the current page, -1 for a placeholder.
  std::vector<int> Page() {
    std::vector<int> tags;
    QLayout* stack = Board().displayStackView0->layout();
    for (int i = 0; i < stack->count(); ++i) {
      // The cast is unchecked: the layout has to hold nothing but CustomButton widgets, since a
      // spacer or nested layout would give a null widget here.
      auto* button = static_cast<CustomButton*>(stack->itemAt(i)->widget());
      tags.push_back(button->property("placeholder").toBool() ? -1 : button->property("tag").toInt());
    }
    return tags;
  }
  // The index is a slot on the current page, not a position in displayModeArray. With the second
  // page open, slot 1 is entry 1 * 3 + 1 = 4.
  CustomButton* Shown(int index) {
    return static_cast<CustomButton*>(Board().displayStackView0->layout()->itemAt(index)->widget());
  }

  std::unique_ptr<SmallControlBoardController> board;
};

// The page count follows the real buttons, rounded up by threes, and not the padded array. Five
// buttons with two placeholders make seven entries but two pages, so the last -1 lands on no page.
TEST_F(SmallControlBoardTest, PagesOfThreeWithPlaceholders) {
  struct Case {
    std::function<void(ConfigManager&)> set;
    std::vector<int> entries;
    int pages;
  };
  const Case cases[] = {
      {[](ConfigManager& c) { c.gridComposeMode = false; }, {10, -1}, 1},
      {[](ConfigManager& c) { c.focusMode = c.gridMode = c.presentationMode = true; }, {10, 11, 12, 13, -1}, 2},
      {[](ConfigManager& c) { c.focusMode = c.gridMode = c.presentationMode = c.panoramaMode = true; },
       {10, 11, 12, 13, 18, -1, -1},
       2},
      // One combined speaker button: counted once, so no page holds only a placeholder.
      {[](ConfigManager& c) { c.focusMode = c.speakerMode = c.singleSpeakerMode = true; }, {10, 11, 14}, 1},
  };
  for (const auto& c : cases) {
    // The configuration outlives each round, so flags turned on by the previous case are put back
    // before the next one sets its own.
    Config().gridComposeMode = true;
    Config().focusMode = Config().gridMode = Config().presentationMode = Config().panoramaMode = false;
    Config().speakerMode = Config().singleSpeakerMode = false;
    c.set(Config());
    // Dropping the board makes the next Board() call build one from the new flags.
    board.reset();
    EXPECT_EQ(Board().displayModeArray, c.entries);
    EXPECT_EQ(Board().maxPage, c.pages);
    EXPECT_TRUE(Board().preButton->isHidden());
    EXPECT_EQ(Board().nextButton->isHidden(), c.pages == 1);
  }
}

TEST_F(SmallControlBoardTest, PagingAndTheLastPageWithItsPlaceholders) {
  Config().focusMode = Config().gridMode = Config().presentationMode = Config().panoramaMode = true;
  Connect();
  EXPECT_THAT(Page(), ElementsAre(10, 11, 12));
  // Going back from the first page must leave the index at 0, just as going forward from the last
  // page further down must leave it at 1.
  Board().onClickPrev();
  EXPECT_EQ(Board().currentPageIndex, 0);
  Board().onClickNext();
  EXPECT_THAT(Page(), ElementsAre(13, 18, -1));
  EXPECT_DOUBLE_EQ(ViewAlpha::of(Shown(2)), 0.0);
  EXPECT_FALSE(Board().preButton->isHidden());
  EXPECT_TRUE(Board().nextButton->isHidden());
  Board().onClickNext();
  EXPECT_EQ(Board().currentPageIndex, 1);

  SetDisplayMode(12);
  Settle();
  // showSimpleUI() turns to the page that holds the current mode, whatever its argument. Mode 12
  // is entry 2, so page 0 slot 2; mode 18 is entry 4, so page 1 slot 1.
  Board().showSimpleUI(true);
  EXPECT_EQ(Board().currentPageIndex, 0);
  EXPECT_TRUE(Shown(2)->isSelected);
  SetDisplayMode(18);
  Board().showSimpleUI(false);
  EXPECT_EQ(Board().currentPageIndex, 1);
  EXPECT_TRUE(Shown(1)->isSelected);
}

TEST_F(SmallControlBoardTest, DisconnectedButtonsAreDimmedUnmarkedAndIgnored) {
  Config().focusMode = true;
  // Mode 11 has a button in slot 1, yet that button must stay unmarked until the camera connects.
  SetDisplayMode(11);
  Board();
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(Shown(i)->isSelected);
    EXPECT_DOUBLE_EQ(Shown(i)->alphaValue(), 0.3);
  }
  Board().buttonPressed(Shown(0));
  // Draining first lets a mode change that was merely queued show up in modesSet before it is
  // checked.
  Drain();
  EXPECT_TRUE(modesSet.empty());

  Connect();
  EXPECT_TRUE(Shown(1)->isSelected);
  EXPECT_DOUBLE_EQ(Shown(0)->alphaValue(), 1.0);
  EXPECT_DOUBLE_EQ(ViewAlpha::of(Shown(2)), 0.0);  // the placeholder keeps its slot, unseen
}

TEST_F(SmallControlBoardTest, CombinedSpeakerToggleAndGroupCompose) {
  Config().gridComposeMode = false;
  Config().groupComposeMode = true;
  Config().speakerMode = Config().singleSpeakerMode = true;
  SetDisplayMode(14);
  Connect();
  EXPECT_THAT(Board().displayModeArray, ElementsAre(17, 14, -1, -1));
  // The pointer is kept across both presses: the combined button changes its tag in place, 14 to
  // 15 and back, and is not replaced by another widget.
  CustomButton* speaker = Shown(1);
  Board().buttonPressed(speaker);
  Settle();
  EXPECT_EQ(DisplayMode(), 15);
  EXPECT_EQ(speaker->property("tag").toInt(), 15);
  EXPECT_TRUE(speaker->isSelected);
  Board().buttonPressed(speaker);
  Settle();
  EXPECT_EQ(DisplayMode(), 14);
  EXPECT_EQ(speaker->property("tag").toInt(), 14);

  Board().buttonPressed(Shown(0));
  Settle();
  EXPECT_EQ(DisplayMode(), 17);
  EXPECT_TRUE(Shown(0)->isSelected);

  // Cleared so that the press on the placeholder is the sole thing that could fill it.
  modesSet.clear();
  Board().buttonPressed(Shown(2));  // a placeholder
  Drain();
  EXPECT_TRUE(modesSet.empty());
}

TEST_F(SmallControlBoardTest, DefaultModeAndFallbackToCompose) {
  Config().bodyFitMode = true;
  Config().defaultDisplayMode = 80;
  SetDisplayMode(13);  // no button
  Board();
  Connect();
  // Mode 13 has no button with these flags, so connecting moves the mode to 10, the first button.
  EXPECT_EQ(DisplayMode(), 10);
  EXPECT_TRUE(Shown(0)->isSelected);
  // The configured default of 80 ends as mode 90, which is the button in slot 1.
  Board().setupDefaultMode();
  EXPECT_EQ(DisplayMode(), 90);
  EXPECT_TRUE(Shown(1)->isSelected);
}

// Pixels of the arrow colours (light on the board's grey) inside `area`.
int LightPixels(const QImage& image, const QRect& area) {
  return CountPixels(image, area, [](const QColor& c) { return c.red() > 150 && c.green() > 150 && c.blue() > 150; });
}

// The column as the compact window shows it, 40 x 128, on each of three pages: every shown
// button whole inside the column, none over another or over an arrow, and each arrow that leads
// somewhere drawn as a thin chevron (not a box), the other one not drawn.
TEST_F(SmallControlBoardTest, EveryPageShowsWholeButtonsAndDrawnArrowsInTheColumn) {
  Config().focusMode = Config().bodyFitMode = Config().gridMode = Config().presentationMode = true;
  Config().speakerMode = Config().panoramaMode = true;
  Board().resize(SmallControlBoardController::kColumnWidth, SmallControlBoardController::kColumnHeight);
  Board().show();
  Settle();
  SaveScreenshot(&Board(), "compact-board-disconnected");
  SetDisplayMode(11);
  Connect();
  ASSERT_EQ(Board().maxPage, 3);
  const QRect column = Board().rect();
  for (int page = 0; page < Board().maxPage; ++page) {
    SCOPED_TRACE(page);
    if (page > 0) Board().onClickNext();
    ASSERT_EQ(Board().currentPageIndex, page);
    const QImage image = Board().grab().toImage();
    SaveScreenshot(&Board(), QString("compact-board-page-%1").arg(page + 1));

    std::vector<QRect> shown;
    QLayout* stack = Board().displayStackView0->layout();
    for (int i = 0; i < stack->count(); ++i) {
      CustomButton* button = Shown(i);
      if (button->property("placeholder").toBool()) continue;
      // Buttons sit inside the stack view, so their origin is mapped into board coordinates before
      // it is compared with the column and the arrows.
      const QRect frame(button->mapTo(&Board(), QPoint(0, 0)), button->size());
      EXPECT_EQ(frame.size(), QSize(30, 30));
      EXPECT_TRUE(column.contains(frame)) << "button " << i << " at " << frame.y();
      for (const QRect& other : shown) EXPECT_FALSE(frame.intersects(other)) << "button " << i;
      shown.push_back(frame);
    }
    // Seven buttons fill the pages as 3, 3 and 1.
    EXPECT_EQ(shown.size(), page == 2 ? 1u : 3u);
    for (PageArrowButton* arrow : {Board().preButton, Board().nextButton}) {
      // The arrow's geometry is used unmapped against the board's rectangle and image, which holds
      // as long as the arrows are direct children of the board.
      const QRect area = arrow->geometry();
      EXPECT_TRUE(column.contains(area));
      for (const QRect& button : shown) EXPECT_FALSE(area.intersects(button));
      const bool leads = arrow == Board().preButton ? page > 0 : page < Board().maxPage - 1;
      EXPECT_EQ(arrow->isVisible(), leads);
      const int light = LightPixels(image, area);
      if (leads) {
        EXPECT_GT(light, 8) << "the chevron is drawn";
        // A filled box would light the whole area, while a thin chevron stays under a fifth of it:
        // for an area of 20 x 10 that is fewer than 40 pixels.
        EXPECT_LT(light, area.width() * area.height() / 5) << "a chevron, not a box";
      } else {
        EXPECT_EQ(light, 0);
      }
    }
  }
  Board().onClickPrev();
  EXPECT_THAT(Page(), ElementsAre(12, 13, 14));
}

}  // namespace
