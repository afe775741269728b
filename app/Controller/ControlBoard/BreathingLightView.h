#pragma once

#include <QWidget>
#include <chrono>

#include "Controller/ControlBoard/TimedAnimation.h"

class ImageView;
class Scheduler;

// The detection lamp: an "off" lamp with an "on" lamp above it that is normally transparent.
// blink() lights it over 0.3 s and dims it again over the next 0.2 s; a blink during a blink
// starts again from the lamp's alpha at that moment.
class BreathingLightView : public QWidget {
 public:
  static constexpr std::chrono::microseconds kLightUp{300000};
  static constexpr std::chrono::microseconds kDimDown{200000};

  BreathingLightView(Scheduler& scheduler, QWidget* parent = nullptr);
  ~BreathingLightView() override;

  // Replaces every subview by a fresh pair of lamp images over the bounds ("icon_light_off",
  // then "icon_light_on" at alpha 0 on top).
  void setupLights();
  // Does nothing before setupLights().
  void blink();

  ImageView* imageView_1 = nullptr;
  ImageView* imageView_2 = nullptr;

 private:
  TimedAnimation animation_;
};
