#pragma once

#include <QString>

#include "Controller/PlayerManagerInterface.h"

class PlayerManager;

// The file source as the engineering panel and the file player window drive it: the source's own
// observables and transport, and its open panel, a Qt file dialog shown as a sheet on the window:
// one file of the video types in video mode, one or more of the image types in image mode (the
// source's allowed types). Main thread; the source outlives this object (a choice made after it
// is gone opens nothing).
class PlayerManagerWindowSource final : public PlayerManagerInterface {
 public:
  explicit PlayerManagerWindowSource(PlayerManager& player) : player_(player) {}

  // The panel's filter for the mode's types: "Videos (*.mp4 *.MP4 *.mov *.MOV)".
  static QString nameFilter(PlayerMode mode);

  std::shared_ptr<Observable<PlayerMode>> mode() override;
  std::shared_ptr<Observable<bool>> setupComplete() override;
  std::shared_ptr<Observable<double>> currentTime() override;
  std::shared_ptr<Observable<PlayerStatus>> status() override;
  std::string fileName() const override;
  double duration() const override;
  std::size_t imageCount() const override;
  int currentIndex() const override;
  bool hasValidAsset() const override;
  void openFile(QWidget* window) override;
  void play() override;
  void pause() override;
  void stepForward() override;
  void stepBackward() override;

 private:
  PlayerManager& player_;
};
