#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IKetrelServiceManage.h"
#include "KetrelRoiPair.h"
#include "dispatch/ManualMainQueue.h"

// The vision service as the application drives it: one frame in flight, detection on its
// interval, the layout arrays received on a main queue that this stage drains. It times every
// stage inside the service and writes the main picture's region lists as CSV.
class FacadeStage {
 public:
  FacadeStage(int width, int height, bool is_360, int detect_interval_ms, const std::string& regions_csv);
  ~FacadeStage();

  // Hands in one packed NV12 frame and waits for its completion; the milliseconds it took.
  double Frame(const std::vector<uint8_t>& nv12, int index);
  void SetDisplayMode(int64_t display_id);
  int64_t DisplayMode() const { return display_id_; }

  RectManager& regions() { return *facade_.rectManager(); }
  // "stage median ms" pairs for copy, pool, detect, track and layout.
  std::vector<std::pair<std::string, double>> StageMedians() const;
  std::string regions_csv() const { return regions_csv_; }

 private:
  void WriteRegions(int index, const LayoutResult& result, LayoutResult::List list, int type);

  int width_, height_;
  ManualMainQueue main_;
  mutable std::mutex stage_mutex_;
  std::map<std::string, std::vector<double>> stage_ms_;
  std::ofstream csv_;
  std::string regions_csv_;
  int64_t display_id_ = 10;
  int index_ = 0;
  IKetrelServiceManage facade_;
};
