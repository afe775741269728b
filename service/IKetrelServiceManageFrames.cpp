// The processing queue: a frame's hand-in and copy on the caller's thread, then its detection,
// tracking and layout steps on the queue.
#include "IKetrelServiceManage.h"

#include <algorithm>
#include <cstring>
#include <shared_mutex>

#include "IDetector.h"
#include "IKetrelServiceManageInternal.h"

using namespace service_manage;

template <typename F>
void IKetrelServiceManage::TimeStage(const char* stage, F&& step) {
  if (!deps_.stage_time) return step();
  const auto start = std::chrono::steady_clock::now();
  step();
  deps_.stage_time(stage, std::chrono::steady_clock::now() - start);
}

void IKetrelServiceManage::imageProcessWithPixelBuffer(const ServicePixelBuffer& frame, Callback complete) {
  MainQueue* main = deps_.main_queue;
  auto refuse = [&](const std::string& why) {
    SystemLog("imageProcessWithPixelBuffer refused: " + why);
    if (complete && main) main->Post(std::move(complete));
  };
  if (released_.load() || !processQueue || m_video_width <= 0) return refuse("the service is not set up");
  if (!frame.IsCompleteNV12() || frame.width != m_video_width || frame.height != m_video_height) {
    return refuse(Format("frame %d x %d is not complete NV12 of the source size %d x %d", frame.width, frame.height,
                         m_video_width.load(), m_video_height.load()));
  }
  if (frame_in_flight_.exchange(true, std::memory_order_acq_rel)) {
    return refuse("the previous frame is still in flight");
  }
  const FrameIntake intake = IntakeFrame(frame);
  const bool posted = processQueue->Post([this, intake, complete = std::move(complete)]() mutable {
    processQueuedFrame(std::move(complete), intake);
  });
  if (!posted) frame_in_flight_ = false;
}

namespace {

// The frame's first byte when it already is one packed NV12 block (rows of exactly its width,
// the UV plane right behind the Y plane), as the pool reads it; else null.
const std::uint8_t* PackedNV12Block(const ServicePixelBuffer& frame) {
  const auto w = static_cast<std::size_t>(frame.width);
  const auto h = static_cast<std::size_t>(frame.height);
  if (frame.y_stride != w || frame.uv_stride != w || frame.uv.data() != frame.y.data() + w * h) return nullptr;
  return frame.y.data();
}

}  // namespace

IKetrelServiceManage::FrameIntake IKetrelServiceManage::IntakeFrame(const ServicePixelBuffer& frame) {
  // The pool's own copy and scale is the copy on the caller's thread: a packed frame goes into
  // the pool directly, so no whole-frame copy precedes it. Release frees the pool under the
  // exclusive engine lock, and one frame in flight keeps AddFrame on one thread at a time.
  FrameIntake intake;
  std::shared_lock engine(engine_mutex_);
  const std::shared_ptr<RectManager> manager = Manager();
  if (released_.load() || !manager || !m_frame_manager) return intake;
  intake.detect = DecideDetect(manager.get(), intake.timed);
  intake.track = manager->HasRectTracked();
  const std::uint8_t* nv12 = PackedNV12Block(frame);
  // The translated run's face detector reads the copy buffer after this call has returned.
  if (nv12 == nullptr || runningWithRosetta()) {
    TimeStage("copy", [&] { YUVBufferCopyWithPixelBuffer(frame); });
    nv12 = detectBuffer.data();
  }
  TimeStage("pool", [&] {
    // The detector needs the gray plane of a detection frame too, tracked regions or not.
    intake.id = m_frame_manager->AddFrame(nv12, m_video_width, m_video_height, intake.detect,
                                          intake.track || intake.detect);
    m_frame_manager->ObtainFrame(intake.id);
  });
  intake.ready = true;
  return intake;
}

void IKetrelServiceManage::YUVBufferCopyWithPixelBuffer(const ServicePixelBuffer& frame) {
  const auto w = static_cast<std::size_t>(frame.width);
  const auto h = static_cast<std::size_t>(frame.height);
  if (detectBuffer.size() != w * h * 3 / 2) detectBuffer.assign(w * h * 3 / 2, 0);
  std::uint8_t* y = detectBuffer.data();
  std::uint8_t* uv = y + w * h;
  for (std::size_t row = 0; row < h; ++row) std::memcpy(y + row * w, frame.y.data() + row * frame.y_stride, w);
  for (std::size_t row = 0; row < h / 2; ++row) std::memcpy(uv + row * w, frame.uv.data() + row * frame.uv_stride, w);
}

void IKetrelServiceManage::processQueuedFrame(Callback complete, FrameIntake intake) {
  if (intake.ready && !released_.load() && m_rect_manager_inst && m_frame_manager) {
    const int id = intake.id;
    TimeStage("detect", [&] { detectFrame(intake.detect, id, intake.timed); });
    TimeStage("track", [&] { trackFrame(intake.track, id); });
    TimeStage("layout", [&] { drawLayout(); });
    m_frame_manager->ReleaseFrame(id);
  }
  frame_in_flight_.store(false, std::memory_order_release);
  if (complete && deps_.main_queue) deps_.main_queue->Post(std::move(complete));
}

bool IKetrelServiceManage::do_detect() {
  bool timed = false;
  return DecideDetect(Manager().get(), timed);
}

bool IKetrelServiceManage::DecideDetect(RectManager* manager, bool& timed) {
  timed = false;
  const int64_t now = deps_.clock->Now().count();
  const int64_t elapsed_ms = (now - m_auto_detect_interval_.load()) / 1000;
  if (m_one_click_detect.load()) {
    m_force_do_detect = false;
    return true;
  }
  if (m_force_do_detect.exchange(false)) return true;
  if (!m_enable_auto_detect.load() && !(manager && manager->HasDetectRectTracked())) return false;
  if (elapsed_ms < m_detect_interval_ms.load()) return false;
  // The timer restarts when the detector takes a frame (detectFrame), not here: a request the
  // busy detector skips stays due, and the interval counts from the detection that ran.
  timed = true;
  return true;
}

IKetrelServiceManage::DetectionCounts IKetrelServiceManage::detectionCounts() const {
  return {detections_requested_.load(), detections_run_.load(), detections_skipped_.load()};
}


void IKetrelServiceManage::detectFrame(bool do_detect, int frame_id, bool timed) {
  if (!detector_wrapper_inst) return;
  if (do_detect) {
    if (runningWithRosetta()) {
      deps_.face_detector->detect(Nv12View::Packed(detectBuffer.data(), m_video_width, m_video_height));
    }
    ++detections_requested_;
    if (detector_wrapper_inst->Detect(frame_id, true)) {
      ++detections_run_;
      m_auto_detect_interval_ = deps_.clock->Now().count();
      if (auto callback = observers_->Get(&Observers::detect)) callback();
      if (m_one_click_detect.load()) {
        if (auto callback = observers_->Get(&Observers::detect_once)) callback();
        m_one_click_detect = false;
      }
      ++img_id;
      Console("[ketrel] detector add frame");
    } else {
      // The previous detection is still running (or the pool lost the frame): the request stays
      // pending and the next frame asks again; a one-click request is kept, a forced one renewed.
      ++detections_skipped_;
      if (!timed && !m_one_click_detect.load()) m_force_do_detect = true;
      Console(Format("[ketrel] detection skipped on frame %d, asked again on the next frame", frame_id));
    }
  } else {
    detector_wrapper_inst->Detect(frame_id, false);
  }

  if (runningWithRosetta()) {
    std::vector<DetectorRect> faces;
    if (deps_.face_detector->TakeResult(faces)) {
      std::vector<rect> rects(faces.size());
      for (std::size_t i = 0; i < faces.size(); ++i) {
        rects[i] = {static_cast<float>(faces[i].x), static_cast<float>(faces[i].y),
                    static_cast<float>(faces[i].width), static_cast<float>(faces[i].height), -1};
      }
      detector_wrapper_inst->SetDetectRects(rects.data(), static_cast<int>(rects.size()));
    }
  }

  int n = 0;
  const int r = detector_wrapper_inst->GetDetectRectsCount(&n);
  n = std::max(n, 0);
  raw_.assign(static_cast<std::size_t>(n), rect{});
  refined_.assign(static_cast<std::size_t>(n), rect{});
  detector_wrapper_inst->GetDetectRects(raw_.data(), refined_.data(), n);
  if (r <= 0) return;
  rects_updated = true;
  rects_merged_ = false;
  for (int i = 0; i < n; ++i) {
    const int id = NewRegionId();
    raw_[static_cast<std::size_t>(i)].id = id;
    refined_[static_cast<std::size_t>(i)].id = id;
  }
  orig_detect_rect = raw_;
  adjust_detect_rects = refined_;
  if (m_enable_auto_detect.load()) {
    m_rect_manager_inst->SetDetectedRects(adjust_detect_rects);
    rects_merged_ = true;
  } else if (m_rect_manager_inst->HasDetectRectTracked()) {
    m_rect_manager_inst->SetDetectedRects_replace_tracking(adjust_detect_rects);
    rects_merged_ = true;
  }
}

void IKetrelServiceManage::trackFrame(bool do_track, int frame_id) {
  RectManager* manager = m_rect_manager_inst.get();
  if (!manager) return;
  const bool changed = manager->ValidateTrackedRect();
  if (do_track) {
    if (m_tracker_correlation) m_tracker_correlation->Track(frame_id);
    if (m_tracker_opticalflow) m_tracker_opticalflow->Track(frame_id);
  }
  if (changed || rects_updated) {
    if (rects_updated) {
      // One merge per result: the detection step may have merged it already. Detections are
      // in source pixels, like the manager's regions.
      if (!rects_merged_) manager->SetDetectedRects(adjust_detect_rects);
      rects_updated = false;
    }
    temp_track_rect = resize_to_process(manager->GetTrackedDetectRects());
    if (m_tracker_correlation) {
      m_tracker_correlation->SetTrackRects(temp_track_rect.data(), static_cast<int>(temp_track_rect.size()));
    }
    temp_track_rect = resize_to_process(manager->GetTrackedManualRects());
    if (m_tracker_opticalflow) {
      m_tracker_opticalflow->SetTrackRects(temp_track_rect.data(), static_cast<int>(temp_track_rect.size()));
    }
    return;
  }
  TrackerResultsToManager(m_tracker_correlation);
  TrackerResultsToManager(m_tracker_opticalflow);
}

void IKetrelServiceManage::TrackerResultsToManager(IKETREL_TRACKER* tracker) {
  if (!tracker) return;
  int n = 0;
  tracker->GetTrackRectsCount(&n);
  if (n < 0) return;
  temp_track_rect.assign(static_cast<std::size_t>(n), rect{});
  tracker->GetTrackRects(temp_track_rect.data(), n);
  m_rect_manager_inst->SetTrackedRects(resize_to_rectmanager(temp_track_rect));
}

std::vector<rect> IKetrelServiceManage::resize_to_rectmanager(std::vector<rect> rects) const {
  if (m_process_scale == 1.0f) return rects;
  for (rect& r : rects) {
    Console(Format("[ketrel]1 rect(%f, %f, %f, %f)", r.x, r.y, r.width, r.height));
    r.x *= m_process_scale, r.y *= m_process_scale, r.width *= m_process_scale, r.height *= m_process_scale;
    Console(Format("[ketrel]1 rect(%f, %f, %f, %f)", r.x, r.y, r.width, r.height));
  }
  return rects;
}

std::vector<rect> IKetrelServiceManage::resize_to_process(std::vector<rect> rects) const {
  if (m_process_scale == 1.0f) return rects;
  const float inverse = 1.0f / m_process_scale;
  for (rect& r : rects) {
    Console(Format("[ketrel]3 rect(%f, %f, %f, %f)", r.x, r.y, r.width, r.height));
    r.x *= inverse, r.y *= inverse, r.width *= inverse, r.height *= inverse;
    Console(Format("[ketrel]4 rect(%f, %f, %f, %f)", r.x, r.y, r.width, r.height));
  }
  return rects;
}
