// The layout step of each frame, the region-pair queries it uses, and the talker direction and
// panorama offset it hands the layout.
#include "IKetrelServiceManage.h"

#include <algorithm>
#include <shared_mutex>

#include "IKetrelServiceManageInternal.h"
#include "RoiPairConversion.h"
#include "SaturatingCast.h"

using namespace service_manage;

void IKetrelServiceManage::ApplyPendingReinit() {
  if (!reinit.load(std::memory_order_acquire)) return;
  const int w = m_reinit_width.load();
  const int h = m_reinit_height.load();
  if ((w != m_relayout_width || h != m_relayout_height) && w != 0 && h != 0) {
    Console(Format("Size changed, re-init layout handler and render (%d, %d) -> (%d, %d).", m_relayout_width,
                   m_relayout_height, w, h));
    m_relayout_width = w;
    m_relayout_height = h;
    m_scale_panorama = static_cast<float>(w) / static_cast<float>(m_video_width);
    // One rule for every output size in force, as setup uses it.
    m_enable_relayout = Is16By9(w, h);
    if (layout_wrapper_inst) {
      layout_wrapper_inst->ReInitialize(m_is_360_fov != 0, m_video_width, m_video_height, w, h, m_sub_video_width,
                                        m_sub_video_height, false);
      std::string logo, voice, pin;
      {
        std::lock_guard lock(icon_mutex_);
        logo = defaultLogoPath, voice = voiceIndicatorIconPath, pin = pinIconPath_;
      }
      layout_wrapper_inst->SetDefaultLogo(IconPath(logo).c_str());
      layout_wrapper_inst->SetVoiceIndicatorIcon(IconPath(voice).c_str());
      layout_wrapper_inst->SetPinIcon(IconPath(pin).c_str());
      if (m_is_360_fov == 0 && m_enable_relayout) {
        layout_wrapper_inst->SetDisplayBannerDragIcon(IconPath(kViewMoveIcon).c_str(), drag_icon_target_size,
                                                      drag_icon_target_size, positions);
        std::lock_guard lock(rect_lock_);
        rect icon;
        if (layout_wrapper_inst->GetDisplayBannerDragIconRect(&icon, 4) && m_editview_scale_panorama != 0.0f) {
          const float inverse = 1.0f / m_editview_scale_panorama;
          m_180_move_icon_rect = {icon.x * inverse, icon.y * inverse, icon.width * inverse, icon.height * inverse,
                                  icon.id};
        }
      }
    }
    relayout_buffer_size = static_cast<unsigned>(static_cast<uint64_t>(w) * h * 3 / 2);
  }
  reinit = false;
}

void IKetrelServiceManage::SendNameTags(IKETREL_LAYOUT& layout) {
  // The layout keeps each region's tag until told otherwise, so an unchanged person is not
  // sent again: re-sending every tag every frame cost a third of the layout step.
  // A region may be listed more than once; the layout keeps the last of them, so that one is
  // what is compared and sent.
  tag_ids_seen_.clear();
  for (auto entry = tags.rbegin(); entry != tags.rend(); ++entry) {
    const int region_id = entry->first;
    if (std::find(tag_ids_seen_.begin(), tag_ids_seen_.end(), region_id) != tag_ids_seen_.end()) continue;
    tag_ids_seen_.push_back(region_id);
    const roi_conversion::NameTagText text = roi_conversion::TagText(entry->second);
    const std::array<std::string_view, 3> tag{text.name, text.company, text.title};
    auto [sent, added] = sent_tags_.try_emplace(region_id);
    std::array<std::string, 3>& last = sent->second;
    if (!added && last[0] == tag[0] && last[1] == tag[1] && last[2] == tag[2]) continue;
    for (std::size_t i = 0; i < tag.size(); ++i) last[i].assign(tag[i]);
    layout.SetNameTag(region_id, last[0].c_str(), last[1].c_str(), last[2].c_str());
  }
}

void IKetrelServiceManage::drawLayout() {
  RectManager* manager = m_rect_manager_inst.get();
  IKETREL_LAYOUT* layout = layout_wrapper_inst;
  if (!manager || !layout) return;
  const int mode = layout->GetDisplayMode();
  const bool focus_manual = mode == 1 && m_focusmode_policy.load() == 1;
  untracked_.clear();
  tracked_.clear();
  if (focus_manual) {
    std::lock_guard lock(rect_lock_);
    layout->SetFixedRect(1, m_focus_manual_rect);
  } else {
    if (mode == 7) {
      std::lock_guard lock(rect_lock_);
      layout->SetFixedRect(7, m_pip_manual_rect);
    }
    manager->GetUntrackedRects(untracked_);
    manager->GetTrackedDisplayRects(tracked_);
  }
  manager->GetIgnoreAreas(obstacles_);
  ApplyPendingReinit();

  std::shared_ptr<LayoutResult> result = layout_results_->Take();
  manager->GetPinnedIds(pins_);
  rect rubber_band;
  if (manager->GetTempRect(rubber_band)) {
    if (manager->IsIgnoreAreaEditing()) {
      obstacles_.push_back(rubber_band);
    } else if (!(layout->GetDisplayMode() == 1 && m_focusmode_policy.load() == 1)) {
      untracked_.push_back(rubber_band);
    }
  }
  layout->SetRects(tracked_.data(), static_cast<int>(tracked_.size()), untracked_.data(),
                   static_cast<int>(untracked_.size()));
  layout->SetObstacleRects(obstacles_.data(), static_cast<int>(obstacles_.size()));
  layout->SetPinIds(static_cast<int>(pins_.size()), pins_.data());
  layout->SetBasePositionSrcXOffset(offset_.load());
  // This frame's list alone, in the memory of the last one.
  manager->CopyAllTagPairs(tags);
  SendNameTags(*layout);
  bool has = false;
  int mid = -1;
  manager->GetLatestManulRectId(has, mid);
  if (has) layout->SetManualRect(mid);
  int tid = -1;
  layout->SetDraggingRect(manager->GetTransformRectId(tid) ? tid : -1);

  if (m_enable_relayout.load()) {
    if (enable_beamforming.load()) {
      const float a = m_direction.load();
      if (a > 360.0f) Console(Format("[ketrel] AddVOADirection receives invalid angle = %f.", a));
      int angle = static_cast<int>((static_cast<int64_t>(SaturatingInt(a)) + m_voice_angle_offset.load()) % 360);
      // Both sides, so the engine always gets (-180, 180].
      if (angle > 180) angle -= 360;
      if (angle <= -180) angle += 360;
      layout->SetVADAndDOA(m_is_voice.load(), angle);
    }
    DoBufferLayout_ROIPairs();
    for (int type = 1; type <= 3; ++type) {
      int count = -11;
      GetROIPairCount(type, &count);
      if (count > 0 && FetchROIPairs(type, count)) {
        const auto list = static_cast<LayoutResult::List>(LayoutResult::kMain1 + type - 1);
        for (const roi_pair& pair : pairs_) result->Add(list, pair, tags);
      }
    }
  }
  if (draw_sub_video.load()) {
    SetSrcToSubwindow_ROIPairs(m_video_width, m_video_height, m_sub_video_width, m_sub_video_height);
    for (int type : {1, 3}) {
      int count = -11;
      GetSubwindowROIPairCount(type, &count);
      if (count > 0 && FetchSubwindowROIPairs(type, count)) {
        const LayoutResult::List list = type == 1 ? LayoutResult::kSmall1 : LayoutResult::kSmall3;
        for (const roi_pair& pair : pairs_) result->Add(list, pair, tags);
      }
    }
  }
  if (!deps_.main_queue) return;
  deps_.main_queue->Post([observers = observers_, results = layout_results_, result = std::move(result)]() mutable {
    if (auto callback = observers->Get(&Observers::layout)) (*callback)(*result);
    results->Give(std::move(result));
  });
}

void IKetrelServiceManage::ConvertPairs(const std::vector<roi_pair>& pairs, LayoutArrays& output,
                                        bool main_picture) const {
  for (const roi_pair& pair : pairs) output.push_back(roi_conversion::Convert(pair, main_picture, tags).dictionary());
}

void IKetrelServiceManage::DoBufferLayout_ROIPairs() {
  std::shared_lock engine(engine_mutex_);
  if (layout_wrapper_inst) layout_wrapper_inst->DoBufferLayout_ROIPairs();
}

void IKetrelServiceManage::SetSrcToSubwindow_ROIPairs(int src_w, int src_h, int subwindow_w, int subwindow_h) {
  std::shared_lock engine(engine_mutex_);
  if (layout_wrapper_inst) layout_wrapper_inst->SetSrcToSubwindow_ROIPairs(src_w, src_h, subwindow_w, subwindow_h);
}

bool IKetrelServiceManage::GetROIPairCount(int64_t type, int* size) {
  std::shared_lock engine(engine_mutex_);
  if (!layout_wrapper_inst || type < 1 || type > 3 || !size) return false;
  return layout_wrapper_inst->GetROIPairCount(static_cast<Ketrel_ROIPairType>(type), size);
}

bool IKetrelServiceManage::GetROIPairs(int64_t type, int size, LayoutArrays& output) {
  if (!FetchROIPairs(type, size)) return false;
  ConvertPairs(pairs_, output, true);
  return true;
}

bool IKetrelServiceManage::FetchROIPairs(int64_t type, int size) {
  std::shared_lock engine(engine_mutex_);
  if (!layout_wrapper_inst || type < 1 || type > 3 || size < 0) return false;
  pairs_.assign(static_cast<std::size_t>(size), roi_pair{});
  return layout_wrapper_inst->GetROIPairs(static_cast<Ketrel_ROIPairType>(type), size, pairs_.data());
}

bool IKetrelServiceManage::GetSubwindowROIPairCount(int64_t type, int* size) {
  std::shared_lock engine(engine_mutex_);
  if (!layout_wrapper_inst || (type != 1 && type != 3) || !size) return false;
  return layout_wrapper_inst->GetSubwindowROIPairCount(static_cast<Ketrel_ROIPairType>(type), size);
}

bool IKetrelServiceManage::GetSubwindowROIPairs(int64_t type, int size, LayoutArrays& output) {
  if (!FetchSubwindowROIPairs(type, size)) return false;
  ConvertPairs(pairs_, output, false);
  return true;
}

bool IKetrelServiceManage::FetchSubwindowROIPairs(int64_t type, int size) {
  std::shared_lock engine(engine_mutex_);
  if (!layout_wrapper_inst || type < 1 || type > 3 || size < 0) return false;
  pairs_.assign(static_cast<std::size_t>(size), roi_pair{});
  return layout_wrapper_inst->GetSubwindowROIPairs(static_cast<Ketrel_ROIPairType>(type), size, pairs_.data());
}

// ---------------------------------------------------------------------------------------------
// Direction and offset

void IKetrelServiceManage::setAngle(int angle, int enable) {
  m_direction = static_cast<float>(angle);
  m_is_voice = enable == 1;
}

void IKetrelServiceManage::setContentOffset(int d) {
  if (m_is_360_fov != 0 && m_video_width > 0) {
    int64_t value = (static_cast<int64_t>(d) + datumPoint.load()) % m_video_width;
    if (value < 0) value += m_video_width;
    offset_ = static_cast<int>(value);
  }
  if (auto manager = Manager()) manager->SetBasePositionOffset(offset_.load());
}

void IKetrelServiceManage::setDatumPoint() { datumPoint = offset_.load(); }
