/*
 * Declares the tuning counterpart of Layout_Impl: a thin object that holds a handler by reference
 * and forwards each setting to it, so that settings live in the handler and outlast this object.
 */
#pragma once

#include <vector>

#include "IKETREL_LAYOUT_SETTING.h"

// Only a reference is held, so the full type is needed just in the source file.
class BufferLayoutHandler;

// Stateless front end of the shared layout handler's tuning.
class Layout_Setting_Impl : public IKETREL_LAYOUT_SETTING {
 public:
  Layout_Setting_Impl();
  // The handler is borrowed and must outlive this object.
  explicit Layout_Setting_Impl(BufferLayoutHandler& handler) : handler_(handler) {}
  ~Layout_Setting_Impl() override = default;

  void EnableShowScaleFactor(bool enable) override;
  void SetROIGroupThreshold(int first, int second) override;
  void SetStableROITolerance(int min, int max) override;
  void EnableGridModeAnimation(bool enable) override;
  void SetGridModeAnimationSpeed(int frames) override;
  void SetBeamformingHightlightLimitTime(int ms) override;
  void SetSpeakerClearTime(int ms) override;
  void SetEnlargeScaleLimit(float limit) override;
  void AlwaysApplyTransitionAnimationForSpeakerMode(bool enable) override;
  void SetMinSrcHeightScale(float scale) override;
  void SetAnimationUpdateWeight(float weight) override;
  void SetTransitionAnimationFrameNumber(int frames) override;
  void EnableNameTag(bool enable) override;
  void SetEffectInst(void* effect) override;
  void SetEffectType(int type) override;
  void SetEffectDefaultFilter(FilterType type, float value) override;

 private:
  // The one member the methods use; it cannot be rebound after construction.
  BufferLayoutHandler& handler_;
  // Kept to match the layout object's shape; they stay empty.
  std::vector<rect> tracked_;
  std::vector<rect> untracked_;
};
