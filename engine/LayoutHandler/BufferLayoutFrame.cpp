// One layout frame: intake, snapshot, name tags, the display mode's layout, publication; and the
// queries over what was published.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "LayoutHandler/BufferLayoutHandler.h"
#include "LogHelper/LogMessage.h"
#include "LogHelper/LogUtilities.h"

// A macro, so that __func__ and __LINE__ are taken where the message is logged and not inside
// LogInfoAs.
#define LOG_INFO_TEXT(text) LogInfoAs(__func__, __LINE__, text)

namespace {

// Limits the sort, and the long listing that may follow it, to once per interval instead of once
// per frame.
constexpr int64_t kDuplicateCheckIntervalMs = 5000;

void LogInfoAs(const char* function, int line, const char* text) {
  LogMessage(__FILE__, function, line, LS_INFO).stream() << text;
}

}  // namespace

// Runs a complete frame without pictures: the layout is computed and published for the queries,
// but nothing is cleared or drawn.
void BufferLayoutHandler::DoBufferLayout_ROIPairs() { DoBufferLayout(nullptr, nullptr, false); }

// Runs one frame from start to end under frame_mutex_. The settings lock mutex_ is taken only for
// short copies at the start and for publishing at the end, so setters need not wait for the layout
// itself. Where both are held, frame_mutex_ comes first; the reverse order could deadlock.
void BufferLayoutHandler::DoBufferLayout(const uint8_t* in, uint8_t* out, bool draw) {
  std::lock_guard frame_lock(frame_mutex_);
  if (!initialized_) {
    KETREL_LOG(INFO) << "[BufferLayoutHandler] Not initialized.\n";
    // Nothing is published on this path, so the queries keep their earlier answers.
    return;
  }
  {
    // The caller's lists are copied under the lock, and the rest of the frame works on the copies.
    // SetRects can then replace the originals at any moment.
    std::lock_guard lock(mutex_);
    frame_.tracked_rects.clear();
    frame_.untracked_rects.clear();
    frame_.all_rects.clear();
    AddRenderRects(user_tracked_, frame_.tracked_rects);
    AddRenderRects(user_untracked_, frame_.untracked_rects);
  }
  // Must run before the lists are joined, so that all_rects holds no rect that was dropped from
  // its own list.
  ClearInvalidRect(frame_.tracked_rects);
  ClearInvalidRect(frame_.untracked_rects);
  frame_.all_rects.insert(frame_.all_rects.end(), frame_.tracked_rects.begin(), frame_.tracked_rects.end());
  frame_.all_rects.insert(frame_.all_rects.end(), frame_.untracked_rects.begin(), frame_.untracked_rects.end());

  // These steps depend on their order. UpdateRenderConfig needs the finished all_rects for the
  // cell count and fetches the queued name tags, which UpdateNameTagMap then applies before the
  // mode lays out the frame.
  CheckRectIdDuplicate();
  UpdateRenderConfig();
  UpdateNameTagMap();
  RenderLayout_NV12(in, out);
  if (draw) {
    DrawLayout(kDisplayView, 1);
    DrawLayout(kDisplayView, 2);
    DrawLayout(kDisplayView, 3);
  }
  UpdateUserQueryData();
}

// Appends without clearing, so the caller empties the target first. An id of -1 stands for no rect
// and is left out.
void BufferLayoutHandler::AddRenderRects(const std::vector<rect>& from, std::vector<rect>& to) {
  for (const rect& r : from)
    if (r.id != -1) to.push_back(r);
}

void BufferLayoutHandler::ClearInvalidRect(std::vector<rect>& rects) {
  // A NaN or infinite field from the caller would overflow every later float-to-int step.
  std::erase_if(rects, [](const rect& r) {
    // Only sizes of exactly zero are dropped; a negative width or height passes. NaN compares
    // unequal to zero, so it needs the isfinite tests.
    return r.width == 0.0f || r.height == 0.0f || !std::isfinite(r.x) || !std::isfinite(r.y) ||
           !std::isfinite(r.width) || !std::isfinite(r.height);
  });
}

void BufferLayoutHandler::ClearRenderRects() {
  frame_.tracked_rects.clear();
  frame_.untracked_rects.clear();
  frame_.all_rects.clear();
}

// Reports rects that share an id but removes none of them. Sorting brings equal ids together, so
// comparing neighbours is enough: 7, 3, 7 becomes 3, 7, 7.
void BufferLayoutHandler::CheckRectIdDuplicate() {
  const int64_t now = frame_.clock.NowMs();
  // The flag lets the first call through whatever the clock reads. After a check at 1000 ms, a
  // call at 5999 is skipped and one at 6000 runs.
  if (duplicate_checked_ && now - last_duplicate_check_ms_ < kDuplicateCheckIntervalMs) return;
  duplicate_checked_ = true;
  last_duplicate_check_ms_ = now;

  // Sorts a copy, because the order of all_rects must stay as the frame built it. The member keeps
  // its memory between checks.
  duplicate_check_ = frame_.all_rects;
  std::sort(duplicate_check_.begin(), duplicate_check_.end(),
            [](const rect& a, const rect& b) { return a.id < b.id; });
  const auto dup = std::adjacent_find(duplicate_check_.begin(), duplicate_check_.end(),
                                      [](const rect& a, const rect& b) { return a.id == b.id; });
  if (dup == duplicate_check_.end()) return;

  char buffer[kLogBufferSize];
  // Taken outside the lambda, where __func__ would name the lambda's call operator instead of this
  // method.
  const char* function = __func__;
  auto log_list = [&](const std::vector<rect>& rects, const char* name) {
    if (rects.empty()) {
      LogInfoAs(function, __LINE__, "N/A\n");
      return;
    }
    for (size_t i = 0; i < rects.size(); ++i) {
      const rect& r = rects[i];
      GenerateDebugLogString(buffer, kLogBufferSize, "%s[%d] = (%f, %f, %f, %f)\tid = %d\n", name,
                             static_cast<int>(i), r.x, r.y, r.width, r.height, r.id);
      LogInfoAs(function, __LINE__, buffer);
    }
  };
  LOG_INFO_TEXT("\n--------------------------------------------------\n");
  LOG_INFO_TEXT("[Layout] Duplicate rect id is found. Layout may be incorrectly displayed.\n");
  LOG_INFO_TEXT("Tracked:\n");
  log_list(frame_.tracked_rects, "tracked_rects");
  LOG_INFO_TEXT("\nUntracked:\n");
  log_list(frame_.untracked_rects, "untracked_rects");
  LOG_INFO_TEXT("\n");
}

// Takes the frame's snapshot of the settings. The comparisons with the previous frame must come
// before the copy, and the derived values after it.
void BufferLayoutHandler::UpdateRenderConfig() {
  std::lock_guard lock(mutex_);
  frame_.working.clear();

  // The setters only store a value; the state kept by the old mode is dropped here. A mode changed
  // and changed back between two frames therefore causes no reset.
  if (user_.display_mode != frame_.config.display_mode) ClearPreviousRenderData();
  if (user_.focus_pattern != frame_.config.focus_pattern) {
    modes_.Reset(LayoutReset::kFocusPattern, user_);
  }
  // Saved now because the copy below overwrites it, while the resets that depend on it run
  // afterwards.
  const bool previous_beamforming = frame_.config.beamforming;

  // Assigns just the LayoutSettings part of the frame's config. The values computed from it are
  // refreshed below.
  static_cast<LayoutSettings&>(frame_.config) = user_;
  // These three ids last for one frame: the snapshot has them, then they are cleared. A caller
  // must set them again for each frame of a drag or hover.
  user_.dragging_id = -1;
  user_.manual_id = -1;
  user_.hover_id = -1;
  const int W = frame_.geometry.src_w;
  // The second modulo brings negative offsets into [0, W): with W 3840, -100 becomes 3740. The
  // test on W avoids dividing by zero.
  frame_.config.base_x = W > 0 ? ((frame_.config.base_x_offset % W) + W) % W : 0;
  frame_.config.seam_join_distance = W / 20;

  if (frame_.config.beamforming != previous_beamforming) {
    frame_.speakers.Reset(LayoutReset::kBeamforming);
    modes_.Reset(LayoutReset::kBeamforming, user_);
  }
  UpdateGridModePattern();
  // Swapping hands over the whole queue while the lock is held, so the strings can be processed
  // later without blocking AddNameTag.
  frame_name_tags_.clear();
  frame_name_tags_.swap(user_name_tags_);
  UpdatePIPSmallWindowFactor();
}

// One cell per rect, from 1 up to the maximum: no rects give 1, 5 rects with maximum 9 give 5, and
// 12 with maximum 4 give 4.
void BufferLayoutHandler::UpdateGridModePattern() {
  frame_.config.grid_cell_count =
      std::max(1, std::min(frame_.config.grid_maximum, static_cast<int>(frame_.all_rects.size())));
}

void BufferLayoutHandler::UpdatePIPSmallWindowFactor() {
  // Any size other than 2 or 3 gets the smallest factor.
  frame_.config.pip_factor = frame_.config.pip_size == 3 ? 0.4f : frame_.config.pip_size == 2 ? 0.3f : 0.2f;
}

// Called while frame_.config still holds the old mode, so that no mode, speaker or grouping state
// carries over into the new one.
void BufferLayoutHandler::ClearPreviousRenderData() {
  modes_.Reset(LayoutReset::kDisplayMode, user_);
  frame_.speakers.Reset(LayoutReset::kDisplayMode);
  frame_.grouping.ResetGroupMergeSeamCut();
}

void BufferLayoutHandler::UpdateNameTagMap() {
  // Entries are applied in the order they were queued, so the last one for an id wins: an add
  // followed by a remove leaves no tag.
  while (!frame_name_tags_.empty()) {
    NameTagEntry entry = std::move(frame_name_tags_.front());
    frame_name_tags_.pop_front();
    const int id = entry.first;
    std::vector<std::string>& strings = entry.second;
    // An empty name is the removal signal that RemoveNameTag queues. AddNameTag with an empty name
    // has the same effect, even if a company is given.
    if (strings.empty() || strings[0].empty()) {
      frame_.name_lines.erase(id);
      frame_.company_title.erase(id);
      continue;
    }
    std::vector<std::string> lines;
    const std::string& name = strings[0];
    size_t start = 0;
    // Keeps at most two lines: "A\nB\nC" is stored as "A" and "B". A name without a line break
    // gives one line.
    while (lines.size() < 2) {
      const size_t end = name.find('\n', start);
      lines.push_back(name.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    frame_.name_lines[id] = std::move(lines);
    frame_.company_title[id] = {strings.size() > 1 ? strings[1] : std::string(),
                                strings.size() > 2 ? strings[2] : std::string()};
  }
}

// Fills the picture with black: luma 0, and chroma at its neutral value 128. The chroma plane is
// half the luma size, so 1280 x 720 takes 921600 and then 460800 bytes. Widening before the
// multiplication avoids int overflow.
void BufferLayoutHandler::ClearLayout(uint8_t* picture, int w, int h) {
  if (!picture || w <= 0 || h <= 0) return;
  const size_t luma = static_cast<size_t>(w) * static_cast<size_t>(h);
  std::memset(picture, 0, luma);
  std::memset(picture + luma, 128, luma / 2);
}

void BufferLayoutHandler::RenderLayout_NV12(const uint8_t* in, uint8_t* out) {
  if (out) ClearLayout(out, frame_.geometry.out_w, frame_.geometry.out_h);
  frame_.main_set.src = in;
  frame_.main_set.src_width = frame_.geometry.src_w;
  frame_.main_set.src_height = frame_.geometry.src_h;
  frame_.main_set.dst = out;
  frame_.main_set.dst_width = frame_.geometry.out_w;
  frame_.main_set.dst_height = frame_.geometry.out_h;
  frame_.main_set.rois.clear();
  // A borrowed pointer, renewed each frame. ReInit frees the images under frame_mutex_, so it
  // cannot do so while a frame is using them.
  frame_.logo_set.src = images_.default_logo.nv12.get();
  frame_.logo_set.src_width = images_.default_logo.size.x;
  frame_.logo_set.src_height = images_.default_logo.size.y;
  frame_.logo_set.dst = out;
  frame_.logo_set.dst_width = frame_.geometry.out_w;
  frame_.logo_set.dst_height = frame_.geometry.out_h;
  frame_.logo_set.rois.clear();

  // A value without a mode publishes empty display lists.
  if (DisplayModeLayout* mode = modes_.ForMode(frame_.config.display_mode)) mode->Layout();
}

// Copies the results in one locked step, so a query sees the lists of a single frame. The mode
// stored is the one just laid out, which may be older than the one the user has since set.
void BufferLayoutHandler::UpdateUserQueryData() {
  std::lock_guard lock(mutex_);
  pub_display_mode_ = frame_.config.display_mode;
  pub_focus_id_ = modes_.grid_pip.FocusedRectId();
  published_.edit_image = frame_.working.edit_image;
  published_.display_image = frame_.working.display_image;
  published_.display_logo = frame_.working.display_logo;
  published_.edit_border = frame_.working.edit_border;
  published_.display_border = frame_.working.display_border;
}

// ---------------------------------------------------------------- queries

namespace {

// Null means the type has no list. The edit view passes null for logos, so type 2 is reported as
// unsupported there.
const std::vector<roi_pair>* SelectList(Ketrel_ROIPairType type, const std::vector<roi_pair>* image,
                                        const std::vector<roi_pair>* logo, const std::vector<roi_pair>* border) {
  switch (type) {
    case 1: return image;
    case 2: return logo;
    case 3: return border;
    default: return nullptr;
  }
}

// Both helpers read the published lists through a pointer, so the caller must hold mutex_ until
// they return. The function name is passed in so that the log shows the public query.
bool CountOf(const char* function, const std::vector<roi_pair>* list, int* count) {
  if (!count) {
    LogInfoAs(function, __LINE__, "Failed to get data due to null pointer.\n");
    return false;
  }
  if (!list) {
    LogInfoAs(function, __LINE__, "Failed to get data due to unsupported type.\n");
    return false;
  }
  *count = static_cast<int>(list->size());
  return true;
}

bool CopyOf(const char* function, const std::vector<roi_pair>* list, int capacity, roi_pair* out) {
  if (capacity <= 0) return false;
  if (!out) {
    LogInfoAs(function, __LINE__, "Failed to get data due to null pointer.\n");
    return false;
  }
  if (!list) {
    LogInfoAs(function, __LINE__, "Failed to get data due to unsupported type.\n");
    return false;
  }
  // Copies everything or nothing. Capacity is positive by now, so the cast cannot wrap; spare room
  // is allowed and left untouched.
  if (static_cast<size_t>(capacity) < list->size()) {
    LogInfoAs(function, __LINE__, "Failed to get data due to incorrect size.\n");
    return false;
  }
  std::copy(list->begin(), list->end(), out);
  return true;
}

}  // namespace

bool BufferLayoutHandler::GetDisplayViewROIPairCount(Ketrel_ROIPairType type, int* count) {
  std::lock_guard lock(mutex_);
  return CountOf(__func__,
                 SelectList(type, &published_.display_image, &published_.display_logo, &published_.display_border),
                 count);
}

// The count and the pairs are fetched under separate locks, so a new frame may come between them.
// If the list has grown past the capacity this returns false, and the caller can ask for the count
// again.
bool BufferLayoutHandler::GetDisplayViewROIPairs(Ketrel_ROIPairType type, int capacity, roi_pair* out) {
  std::lock_guard lock(mutex_);
  return CopyOf(__func__,
                SelectList(type, &published_.display_image, &published_.display_logo, &published_.display_border),
                capacity, out);
}

bool BufferLayoutHandler::GetEditViewROIPairCount(Ketrel_ROIPairType type, int* count) {
  std::lock_guard lock(mutex_);
  return CountOf(__func__, SelectList(type, &published_.edit_image, nullptr, &published_.edit_border), count);
}

bool BufferLayoutHandler::GetEditViewROIPairs(Ketrel_ROIPairType type, int capacity, roi_pair* out) {
  std::lock_guard lock(mutex_);
  return CopyOf(__func__, SelectList(type, &published_.edit_image, nullptr, &published_.edit_border), capacity, out);
}

// Answers from the last published frame. After switching to mode 7 the query keeps failing until a
// frame has run in that mode. The output is written only on success.
bool BufferLayoutHandler::GetDataInt(Ketrel_QueryData_Int kind, int* out) {
  std::lock_guard lock(mutex_);
  if (!out) {
    LOG_INFO_TEXT("[Layout] Failed to get data. Invalid pointer to output.\n");
    return false;
  }
  if (kind != 0) {
    LOG_INFO_TEXT("[Layout] Failed to get data. Specified data is not supported.\n");
    return false;
  }
  if (pub_display_mode_ != 7) {
    char buffer[kLogBufferSize];
    GenerateDebugLogString(buffer, kLogBufferSize, "[Layout] Failed to get data. Incorrect display mode(%d)\n",
                           pub_display_mode_);
    LOG_INFO_TEXT(buffer);
    return false;
  }
  // No rect is focused, an ordinary state, so this fails without a log entry.
  if (pub_focus_id_ == -1) return false;
  *out = pub_focus_id_;
  return true;
}
