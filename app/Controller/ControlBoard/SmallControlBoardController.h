#pragma once

#include <QWidget>
#include <vector>

#include "Controller/ControlBoard/ControlBoardServices.h"

class CustomButton;
class PageArrowButton;

// The compact window's column of display-mode buttons: the modes the settings offer, three a
// page with a previous and a next arrow, the current mode marked, the same press mapping as the
// side board. While no camera is connected every button is dimmed and none is marked. The list
// is rebuilt on every change of the connection. Main thread only.
//
// The column is 40 x 128: the previous arrow (15 high), three 30-point buttons, the next arrow
// (15 high), 2 points between each; a hidden arrow keeps its place, so the buttons never move.
// A taller or wider view centres the column.
class SmallControlBoardController : public QWidget {
 public:
  static constexpr int kButtonSide = 30;
  static constexpr int kColumnWidth = 40;
  static constexpr int kColumnHeight = 128;
  static constexpr int kArrowHeight = 15;
  static constexpr int kGap = 2;

  // Builds the views and runs viewDidLoad().
  SmallControlBoardController(const ControlBoardServices& services, QWidget* parent = nullptr);
  ~SmallControlBoardController() override;

  void viewDidLoad();
  void initlayout();
  void setShouldAudioFit(bool shouldAudioFit);  // then initlayout()
  void updateDisplayModeArray();
  void layoutCurrentPage();
  void updateDisplayModeButtons();
  void setupDefaultMode();
  void showSimpleUI(bool show);

  void buttonPressed(CustomButton* sender);
  void onClickPrev();
  void onClickNext();
  void onSwitchAudioFit();
  void onSwitchBodyFit();

  // The button ids in page order followed by placeholders (-1); one entry per button, so the
  // combined speaker button counts once.
  std::vector<int> displayModeArray;
  std::vector<CustomButton*> displayModeButtons;
  bool shouldAudioFit = false;
  int currentPageIndex = 0;
  int perPageCount = 3;
  int maxPage = 0;

  QWidget* displayStackView0 = nullptr;
  PageArrowButton* preButton = nullptr;
  PageArrowButton* nextButton = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutColumn();
  void bindConnectMode();
  bool isConnected() const;

  ControlBoardServices services_;
};
