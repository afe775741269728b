// Tuning values for the layout, the region manager and the detector, and the layout's icons.
#include "IKetrelServiceManage.h"

#include <shared_mutex>

#include "IKetrelServiceManageInternal.h"

using namespace service_manage;

void IKetrelServiceManage::SetMaxGridCount(int count) {
  std::shared_lock engine(engine_mutex_);
  if (layout_wrapper_inst) layout_wrapper_inst->SetGridModeGridMaximum(count);
}
void IKetrelServiceManage::SetGridComposeModeMaxCount(int count) {
  std::shared_lock engine(engine_mutex_);
  if (layout_wrapper_inst) layout_wrapper_inst->SetComposeModeGridMaximum(count);
}
void IKetrelServiceManage::SpeakerModeTransitionAlways(bool enable) {
  std::shared_lock engine(engine_mutex_);
  if (layout_setting_wrapper_inst) layout_setting_wrapper_inst->AlwaysApplyTransitionAnimationForSpeakerMode(enable);
}
void IKetrelServiceManage::SetMinSrcHeightScale(float scale) {
  std::shared_lock engine(engine_mutex_);
  if (layout_setting_wrapper_inst) layout_setting_wrapper_inst->SetMinSrcHeightScale(scale);
}
void IKetrelServiceManage::EnableNameTag(bool enable) {
  std::shared_lock engine(engine_mutex_);
  if (layout_setting_wrapper_inst) layout_setting_wrapper_inst->EnableNameTag(enable);
}
void IKetrelServiceManage::SetVideoPanWeight(float weight) {
  std::shared_lock engine(engine_mutex_);
  if (layout_setting_wrapper_inst) layout_setting_wrapper_inst->SetAnimationUpdateWeight(weight);
}
void IKetrelServiceManage::SetTransitionFrameCount(int frames) {
  std::shared_lock engine(engine_mutex_);
  if (layout_setting_wrapper_inst) layout_setting_wrapper_inst->SetTransitionAnimationFrameNumber(frames);
}
void IKetrelServiceManage::EnableROIAutoMerge(bool enable) {
  std::shared_lock engine(engine_mutex_);
  if (layout_wrapper_inst) layout_wrapper_inst->EnableGridModeMerge(enable);
}
void IKetrelServiceManage::SetStableROITolerance(int minimum, int maximum) {
  std::shared_lock engine(engine_mutex_);
  if (layout_setting_wrapper_inst) layout_setting_wrapper_inst->SetStableROITolerance(minimum, maximum);
}
void IKetrelServiceManage::SetFocusModeROIExtendPixel(int pixels) {
  std::shared_lock engine(engine_mutex_);
  if (layout_wrapper_inst) layout_wrapper_inst->SetFocusModeROIExtendPixel(static_cast<unsigned>(pixels));
}
void IKetrelServiceManage::SetPIPEnlargeScaleLimit(float limit) {
  std::shared_lock engine(engine_mutex_);
  if (layout_setting_wrapper_inst) layout_setting_wrapper_inst->SetEnlargeScaleLimit(limit);
}
void IKetrelServiceManage::EnableShowScaleFactor(bool enable) {
  std::shared_lock engine(engine_mutex_);
  if (layout_setting_wrapper_inst) layout_setting_wrapper_inst->EnableShowScaleFactor(enable);
}
void IKetrelServiceManage::SetPIPSmallWindowSize(int64_t size) {
  std::shared_lock engine(engine_mutex_);
  if (layout_wrapper_inst && size >= 1 && size <= 3) layout_wrapper_inst->SetPIPSmallWindowSize(static_cast<int>(size));
}

unsigned IKetrelServiceManage::FlagMask() const {
  unsigned mask = 0xFFFFFFFFu;
  if (!m_draw_normal_rect.load()) mask &= ~(1u << 0);
  if (!m_draw_tracking_rect.load()) mask &= ~(1u << 1);
  if (!m_draw_ignore_rect.load()) mask &= ~(1u << 13);
  return mask;
}

void IKetrelServiceManage::DrawNormalRect(bool draw) {
  std::shared_lock engine(engine_mutex_);
  m_draw_normal_rect = draw;
  if (layout_wrapper_inst) layout_wrapper_inst->SetSubwindowRectVisible(FlagMask());
}
void IKetrelServiceManage::DrawTrackingRect(bool draw) {
  std::shared_lock engine(engine_mutex_);
  m_draw_tracking_rect = draw;
  if (layout_wrapper_inst) layout_wrapper_inst->SetSubwindowRectVisible(FlagMask());
}
void IKetrelServiceManage::DrawIgnoreRect(bool draw) {
  std::shared_lock engine(engine_mutex_);
  m_draw_ignore_rect = draw;
  if (layout_wrapper_inst) layout_wrapper_inst->SetSubwindowRectVisible(FlagMask());
}
void IKetrelServiceManage::EnableEditWindowIgnoreIcon(bool enable) {
  std::shared_lock engine(engine_mutex_);
  if (layout_wrapper_inst) layout_wrapper_inst->SetSubwindowIconVisible(0xFFFFFFFEu | (enable ? 1u : 0u));
}
void IKetrelServiceManage::setEnableDrawRect(bool enable) {
  std::shared_lock engine(engine_mutex_);
  m_enable_sub_window_draw_rect = enable;
  if (layout_wrapper_inst) layout_wrapper_inst->EnableSubwindowRectDisplay(true);
}
void IKetrelServiceManage::SetFaceEnlargeRatio(double ratio) {
  if (auto manager = Manager()) manager->SetFaceEnlargeRatio(ratio);
}
void IKetrelServiceManage::SetDetectResultOverlappingThreshold(float threshold) {
  if (auto manager = Manager()) manager->SetDetectResultOverlappingThreshold(threshold);
}
void IKetrelServiceManage::SetDetectResultUpdateRatio(float ratio) {
  if (auto manager = Manager()) manager->SetDetectResultUpdateRatio(ratio);
}
void IKetrelServiceManage::SetDetectRectDirtyThreshold(int threshold) {
  if (auto manager = Manager()) manager->SetDetectRectDirtyThreshold(threshold);
}
void IKetrelServiceManage::SetMaxDetectRectSideLength(int length) {
  if (auto manager = Manager()) manager->SetMaxDetectRectSideLength(length);
}
void IKetrelServiceManage::SetMinRectSideLength(int length) {
  std::shared_lock engine(engine_mutex_);
  m_min_side_length = length;
  if (auto manager = Manager()) manager->SetMinRectSideLength(length);
  if (detector_wrapper_inst) detector_wrapper_inst->SetMinRectSideLength(length);
}
void IKetrelServiceManage::SetDetectModelType(int type) {
  Console(Format("[backdoor] SetDetectModelType %d", type));
  if (type >= 0 && type <= 2) m_detect_model_type = type;
}
void IKetrelServiceManage::SetTrackerType(int64_t type) { m_tracker_type = (type >= 0 && type <= 2) ? static_cast<int>(type) : 1; }
void IKetrelServiceManage::SetVoiceAngleOffset(int degrees) {
  Console(Format("SetVoiceAngleOffset = %d.", degrees));
  m_voice_angle_offset = degrees;
}

// ---------------------------------------------------------------------------------------------
// Icons

std::string IKetrelServiceManage::IconPath(const std::string& name) const {
  const std::filesystem::path path(name);
  if (path.is_absolute() || deps_.resource_folder.empty()) return name;  // empty: dladdr failed
  return (deps_.resource_folder / path).string();
}

std::string IKetrelServiceManage::pinIconPath() const {
  std::lock_guard lock(icon_mutex_);
  return pinIconPath_;
}

void IKetrelServiceManage::ReplaceIcon(const std::string& path, std::string& field, const char* default_name,
                                       const char* log_name, const std::function<void(const char*)>& load) {
  if (log_name) SystemLog(std::string(log_name) + ":" + path);
  {
    std::lock_guard lock(icon_mutex_);
    field = path.empty() ? default_name : path;
  }
  if (path.empty()) {
    if (log_name) SystemLog(std::string(log_name) + " 2");
    return;
  }
  if (log_name) SystemLog(std::string(log_name) + " 1");
  // Before initManager there is no layout; setup loads the fields then.
  if (!processQueue) return;
  // The loaders share the layout's icons with the frame steps and ReInit: change them between frames.
  auto apply = [this, full = IconPath(path), load] {
    if (layout_wrapper_inst) load(full.c_str());
  };
  if (processQueue->IsCurrent()) {
    processQueue->Post(std::move(apply));
  } else {
    processQueue->PostAndWait(std::move(apply));
  }
}

void IKetrelServiceManage::replaceDefaultLogoPath(const std::string& path) {
  ReplaceIcon(path, defaultLogoPath, kDefaultLogo, "replaceDefaultLogoPath",
              [this](const char* p) { layout_wrapper_inst->SetDefaultLogo(p); });
}
void IKetrelServiceManage::replaceVoiceIndicatorIconPath(const std::string& path) {
  ReplaceIcon(path, voiceIndicatorIconPath, kVoiceIndicatorIcon, nullptr,
              [this](const char* p) { layout_wrapper_inst->SetVoiceIndicatorIcon(p); });
}
void IKetrelServiceManage::replacePinIconPath(const std::string& path) {
  ReplaceIcon(path, pinIconPath_, kPinIcon, nullptr, [this](const char* p) { layout_wrapper_inst->SetPinIcon(p); });
}
void IKetrelServiceManage::replaceAnchorPointSymbolPath(const std::string& path) {
  ReplaceIcon(path, anchorPointSymbolPath, kAnchorPointSymbol, nullptr,
              [this](const char* p) { layout_wrapper_inst->SetAnchorPointSymbol(p); });
}
void IKetrelServiceManage::replaceNormalTagPath(const std::string& path) {
  ReplaceIcon(path, normalTagPath, kNormalTag, "replaceNormalTagPath",
              [this](const char* p) { layout_wrapper_inst->SetNameTagBackground(p, 0); });
}
void IKetrelServiceManage::replaceTrackTagPath(const std::string& path) {
  ReplaceIcon(path, trackTagPath, kTrackTag, "replaceTrackTagPath",
              [this](const char* p) { layout_wrapper_inst->SetNameTagBackground(p, 1); });
}
void IKetrelServiceManage::replaceSpeakTagPath(const std::string& path) {
  ReplaceIcon(path, speakTagPath, kSpeakTag, "replaceSpeakTagPath",
              [this](const char* p) { layout_wrapper_inst->SetNameTagBackground(p, 2); });
}
