#pragma once

#include <QWidget>

class CustomButton;
class PlayerManager;
class QLabel;
class QPushButton;
class Scheduler;

// The file player window: chooses the file, plays and pauses, steps by a frame or an image, and
// shows the file name and times (video) or the image counts (image sequence), the side of the
// current mode only. It subscribes to the file source at its first appearance; a subscription
// whose window is gone does nothing. The open panel is a Qt file dialog shown as a sheet on the
// window: one file of the video types in video mode, one or more of the image types in image
// mode (the source's allowed types); a choice made after the source is gone opens nothing. Main
// thread.
class PlayerController : public QWidget {
 public:
  PlayerController(PlayerManager& player, Scheduler& scheduler, QWidget* parent = nullptr);

  void viewDidAppear();
  void onClickSelectFile(CustomButton* sender);
  void onClickImagePlayButton();
  void onClickVideoPlayButton();
  void onClickForward();
  void onClickBackward();

  QWidget* imageView;
  CustomButton* imagePlayButton;
  QLabel* totalCountLabel;
  QLabel* currentIndexLabel;
  QWidget* videoView;
  CustomButton* videoPlayButton;
  QLabel* totalTimeLabel;
  QLabel* currentTimeLabel;
  QLabel* fileNameLabel;
  CustomButton* selectFileButton;
  QPushButton* forwardButton;
  QPushButton* backwardButton;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void showSetupComplete(bool complete);
  void showStatus(int status);
  void showMode(int mode);
  void openFilePanel();

  PlayerManager& player_;
  bool subscribed_ = false;
};
