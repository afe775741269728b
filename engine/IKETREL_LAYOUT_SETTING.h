#pragma once

#include "KetrelLayoutTypes.h"

// Tuning of the shared layout engine (see IKETREL_LAYOUT).
class IKETREL_LAYOUT_SETTING {
 public:
  virtual ~IKETREL_LAYOUT_SETTING() = default;

  virtual void EnableShowScaleFactor(bool enable) = 0;
  virtual void SetROIGroupThreshold(int first, int second) = 0;
  virtual void SetStableROITolerance(int min, int max) = 0;
  virtual void EnableGridModeAnimation(bool enable) = 0;
  virtual void SetGridModeAnimationSpeed(int frames) = 0;
  virtual void SetBeamformingHightlightLimitTime(int ms) = 0;
  virtual void SetSpeakerClearTime(int ms) = 0;
  virtual void SetEnlargeScaleLimit(float limit) = 0;
  virtual void AlwaysApplyTransitionAnimationForSpeakerMode(bool enable) = 0;
  virtual void SetMinSrcHeightScale(float scale) = 0;
  virtual void SetAnimationUpdateWeight(float weight) = 0;
  virtual void SetTransitionAnimationFrameNumber(int frames) = 0;
  virtual void EnableNameTag(bool enable) = 0;
  virtual void SetEffectInst(void* effect) = 0;
  virtual void SetEffectType(int type) = 0;
  virtual void SetEffectDefaultFilter(FilterType type, float value) = 0;
};
