// The application's observers, the display mode and fit pattern, the detection switches, and
// the small window's border and mirror switches.
#include "IKetrelServiceManage.h"

#include <shared_mutex>

#include "IKetrelServiceManageInternal.h"

namespace {

constexpr unsigned kEverythingHiddenMask = 0xFFFFC3F8u;
constexpr unsigned kIgnoreEditingMask = 0xFFFFE3F8u;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Observers

void IKetrelServiceManage::addDetectObservable(Callback callback) { observers_->Set(&Observers::detect, std::move(callback)); }
void IKetrelServiceManage::addDetectOnceObservable(Callback callback) {
  observers_->Set(&Observers::detect_once, std::move(callback));
}
void IKetrelServiceManage::addLayoutObservable(LayoutCallback callback) {
  observers_->Set(&Observers::layout,
                  callback ? std::make_shared<const LayoutCallback>(std::move(callback)) : nullptr);
}
void IKetrelServiceManage::addRecognizeObservable(Callback callback) {
  observers_->Set(&Observers::recognize, std::move(callback));
}

// ---------------------------------------------------------------------------------------------
// Modes, detection and display

void IKetrelServiceManage::EnableBeamforming(bool enable) {
  std::shared_lock engine(engine_mutex_);
  enable_beamforming = enable;
  if (layout_wrapper_inst) layout_wrapper_inst->EnableBeamforming(enable);
}
void IKetrelServiceManage::SetBeamformingHightlightTime(int ms) {
  std::shared_lock engine(engine_mutex_);
  if (layout_setting_wrapper_inst) layout_setting_wrapper_inst->SetBeamformingHightlightLimitTime(ms);
}
void IKetrelServiceManage::SetSpeakerClearTime(int ms) {
  std::shared_lock engine(engine_mutex_);
  if (layout_setting_wrapper_inst) layout_setting_wrapper_inst->SetSpeakerClearTime(ms);
}
void IKetrelServiceManage::SetAngleTolerance(int degrees) {
  std::shared_lock engine(engine_mutex_);
  if (layout_wrapper_inst) layout_wrapper_inst->SetAngleTolerance(degrees);
}

void IKetrelServiceManage::setDisplayMode(int64_t display_id) {
  std::shared_lock engine(engine_mutex_);
  auto manager = Manager();
  if (!manager) return;
  current_mode = display_id;
  static constexpr int kEngineModes[] = {0, 1, 3, 7, 5, 9, 2, 6, 8};  // display ids 10..18
  if (display_id < 10 || display_id > 18) return;
  const int mode = kEngineModes[display_id - 10];
  if (layout_wrapper_inst) layout_wrapper_inst->SetDisplayMode(mode);
  manager->SetDisplayMode(mode);
}

void IKetrelServiceManage::enableAutoDetect(bool enable, int interval_ms) {
  m_auto_detect_interval_ = deps_.clock->Now().count();
  m_detect_interval_ms = interval_ms;
  m_enable_auto_detect = enable;
  m_force_do_detect = enable;
}

void IKetrelServiceManage::detectOnce() {
  m_one_click_detect = true;
  if (auto manager = Manager()) manager->ClearPrevDetectResults();
}

void IKetrelServiceManage::setFitMode(int64_t mode) {
  std::shared_lock engine(engine_mutex_);
  const int pattern = mode == 12 ? 3 : mode == 11 ? 2 : 1;
  m_focusmode_policy = pattern;
  if (layout_wrapper_inst) layout_wrapper_inst->SetFocusModePattern(pattern);
}

void IKetrelServiceManage::enableDrawRect(bool enable) {
  std::shared_lock engine(engine_mutex_);
  if (layout_wrapper_inst) layout_wrapper_inst->SetSubwindowRectVisible(enable ? FlagMask() : kEverythingHiddenMask);
}

void IKetrelServiceManage::StartIgnoreAreaEditing() {
  std::shared_lock engine(engine_mutex_);
  if (auto manager = Manager()) manager->StartIgnoreAreaEditing();
  if (layout_wrapper_inst) layout_wrapper_inst->SetSubwindowRectVisible(kIgnoreEditingMask);
}

void IKetrelServiceManage::EndIgnoreAreaEditing(bool commit) {
  std::shared_lock engine(engine_mutex_);
  if (auto manager = Manager()) manager->EndIgnoreAreaEditing(commit);
  if (layout_wrapper_inst) layout_wrapper_inst->SetSubwindowRectVisible(FlagMask());
}

bool IKetrelServiceManage::IsRectFocusedInPIPMode(int rect_id) {
  std::shared_lock engine(engine_mutex_);
  int focused = -1;
  return layout_wrapper_inst && layout_wrapper_inst->GetDataInt(0, &focused) && focused == rect_id;
}

void IKetrelServiceManage::setMirror(bool mirror) {
  std::shared_lock engine(engine_mutex_);
  if (auto manager = Manager()) manager->SetMirror(mirror);
  if (layout_wrapper_inst) layout_wrapper_inst->EnableMirror(mirror);
  m_enable_mirror = mirror;
}
