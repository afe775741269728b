#pragma once

#include <string>

// What the progress screen shows, and the rule for its two progress values: after the audio
// phase every camera value shown is at least the last audio value.
class ProgressModel {
 public:
  void startAudioProgress();
  void showAudioUpdating();
  void startCameraProgress();
  void showCameraDownloading() { resetProgress("Camera firmware is downloading"); }
  void showCameraUpdating() { resetProgress("Camera firmware is updating"); }
  void resetProgress(const std::string& message);
  void setUacProgress(int value);
  void setUvcProgress(int value);
  // The progress flow's message types (1 camera starting, 2 audio updating, 3 audio starting,
  // 4 downloading, any other camera updating).
  void showType(int type);

  int iUvcProgress = 0;
  int iUacProgress = 0;
  int shownValue = 0;        // the value label and the bar
  std::string message;
  bool spinnerVisible = true;
  bool spinnerAnimating = false;
  bool barDeterminate = false;

 private:
  void show(int value);
};
