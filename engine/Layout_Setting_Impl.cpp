/*
 * Passes tuning values on to a BufferLayoutHandler, one handler call per method. Arguments arrive
 * there unchanged and nothing is remembered here, so range checks, locking and the moment a value
 * takes effect are the handler's matter.
 */
#include "Layout_Setting_Impl.h"

#include "LayoutHandler/BufferLayoutHandler.h"

// Takes the same instance as Layout_Impl's default constructor, which is how these settings reach
// the frames laid out through that class. Binding to a different handler on one side only would
// separate the two.
Layout_Setting_Impl::Layout_Setting_Impl() : Layout_Setting_Impl(LayoutHandlerInstance()) {}

void Layout_Setting_Impl::EnableShowScaleFactor(bool enable) { handler_.EnableShowScaleFactor(enable); }
void Layout_Setting_Impl::SetROIGroupThreshold(int first, int second) { handler_.SetROIGroupThreshold(first, second); }
void Layout_Setting_Impl::SetStableROITolerance(int min, int max) { handler_.SetStableROITolerance(min, max); }
void Layout_Setting_Impl::EnableGridModeAnimation(bool enable) { handler_.EnableGridModeAnimation(enable); }
void Layout_Setting_Impl::SetGridModeAnimationSpeed(int frames) { handler_.SetGridModeAnimationSpeed(frames); }
void Layout_Setting_Impl::SetBeamformingHightlightLimitTime(int ms) { handler_.SetBeamformingHightlightLimitTime(ms); }
void Layout_Setting_Impl::SetSpeakerClearTime(int ms) { handler_.SetSpeakerClearTime(ms); }
void Layout_Setting_Impl::SetEnlargeScaleLimit(float limit) { handler_.SetEnlargeScaleLimit(limit); }
void Layout_Setting_Impl::AlwaysApplyTransitionAnimationForSpeakerMode(bool enable) {
  handler_.AlwaysApplyTransitionAnimationForSpeakerMode(enable);
}
void Layout_Setting_Impl::SetMinSrcHeightScale(float scale) { handler_.SetMinSrcHeightScale(scale); }
void Layout_Setting_Impl::SetAnimationUpdateWeight(float weight) { handler_.SetAnimationUpdateWeight(weight); }
void Layout_Setting_Impl::SetTransitionAnimationFrameNumber(int frames) {
  handler_.SetTransitionAnimationFrameNumber(frames);
}
void Layout_Setting_Impl::EnableNameTag(bool enable) { handler_.EnableNameTag(enable); }
// The untyped pointer is handed on as it is; this object neither keeps nor frees it.
void Layout_Setting_Impl::SetEffectInst(void* effect) { handler_.SetEffectInst(effect); }
void Layout_Setting_Impl::SetEffectType(int type) { handler_.SetEffectType(type); }
void Layout_Setting_Impl::SetEffectDefaultFilter(FilterType type, float value) {
  handler_.SetEffectDefaultFilter(type, value);
}
