/*
 * Holds the progress screen's state as plain values, which the flow's type numbers and the two
 * progress setters change. Nothing is drawn here; the owner reads the fields after each call.
 */
#include "Controller/ProgressModel.h"

#include <algorithm>

void ProgressModel::show(int value) {
  spinnerVisible = false;
  shownValue = value;
}

void ProgressModel::startAudioProgress() {
  spinnerAnimating = true;
  barDeterminate = true;
  show(iUacProgress);
  message = "Audio firmware is starting to update";
}

void ProgressModel::showAudioUpdating() {
  show(iUacProgress);
  message = "Audio firmware is updating";
}

void ProgressModel::startCameraProgress() {
  // After an audio phase the spinner and bar are already set up.
  if (iUacProgress == 0) {
    spinnerAnimating = true;
    barDeterminate = true;
  }
  show(iUvcProgress);
  message = "Camera firmware is starting to update";
}

void ProgressModel::resetProgress(const std::string& text) {
  barDeterminate = true;
  show(0);
  message = text;
}

void ProgressModel::setUacProgress(int value) {
  iUacProgress = value;
  // Lifts the camera value too, so the camera phase opens where audio ended.
  iUvcProgress = value;
  show(value);
}

void ProgressModel::setUvcProgress(int value) {
  // With audio at 60, a camera value of 40 shows 60 and 75 shows 75.
  iUvcProgress = std::max(value, iUacProgress);
  show(iUvcProgress);
}

void ProgressModel::showType(int type) {
  switch (type) {
    case 1: startCameraProgress(); break;
    case 2: showAudioUpdating(); break;
    case 3: startAudioProgress(); break;
    case 4: showCameraDownloading(); break;
    default: showCameraUpdating(); break;
  }
}
