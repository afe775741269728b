#pragma once

#include <QWidget>
#include <vector>

#include "Controller/ControlBoard/ControlBoardServices.h"

class CustomButton;
class QToolButton;

// The compact window's column of display-mode buttons: the modes the settings offer, three a
// page with a previous and a next arrow, the current mode marked, the same press mapping as the
// side board. While no camera is connected every button is dimmed and none is marked. The list
// is rebuilt on every change of the connection. Main thread only.
class SmallControlBoardController : public QWidget {
 public:
  static constexpr int kButtonSide = 30;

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
  QToolButton* preButton = nullptr;
  QToolButton* nextButton = nullptr;

 private:
  void bindConnectMode();
  bool isConnected() const;

  ControlBoardServices services_;
};
