/*
 * Follows rectangles from one gray frame to the next with sparse optical flow. UpdateFrame hands
 * two gray planes to UpdateImages, which finds corners inside each rectangle on the older plane,
 * runs one flow call over the corners of all objects together and deals the surviving points back
 * to their owners. DominantMotion reduces an object's motions to one vector and MoveObject applies
 * it to the rectangle. The moved rectangle is where the next search starts, so updates must come
 * in frame order, and Init must come first because its flag fixes the panorama width.
 */
#include "ObjectTracker/Imp/OpticalFlowTracker.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "FrameManager/VideoFrame.h"
#include "LogHelper/LogMessage.h"
#include "LogHelper/LogUtilities.h"
#include "SaturatingCast.h"

namespace {

// Limit for a whole rectangle: one split at the seam shares it between its two parts.
constexpr int kCornersPerRect = 100;
// In pixels per update. The test is strict, so a motion of exactly 1.0 still counts as standing
// still.
constexpr double kMovingMagnitude = 1.0;
constexpr double kInlierDeviations = 2.0;
constexpr size_t kMinTrackedPointsForSuccess = 5;

// The per-point lines cost more than the flow itself when nobody reads them.
bool VerboseLinesWanted() {
  return LogMessage::GetCurrentLogSink() != nullptr || LogMessage::MinDebugSeverity() <= LS_VERBOSE;
}

// The function name is fixed, so lines written by UpdateImages are logged under UpdateFrame.
#define KETREL_UPDATE_LOG(sev) LogMessage(__FILE__, "UpdateFrame", __LINE__, LS_##sev).stream()

}  // namespace

OpticalFlowTrackerParameter::OpticalFlowTrackerParameter() {
  points.reserve(kCornersPerRect);
  motions.reserve(kCornersPerRect);
  magnitudes.reserve(kCornersPerRect);
}

bool OpticalFlowTracker::AddTracker(rect r, int id) {
  OpticalFlowTrackerParameter object;
  object.rect = cv::Rect2f(r.x, r.y, r.width, r.height);
  object.id = id;
  objects_.push_back(std::move(object));
  return true;
}

// AddTracker does not check for duplicate ids, so one call drops only the oldest match; an unknown
// id also gives true.
bool OpticalFlowTracker::RemoveTracker(int id) {
  const auto it = std::find_if(objects_.begin(), objects_.end(),
                               [id](const OpticalFlowTrackerParameter& o) { return o.id == id; });
  if (it != objects_.end()) objects_.erase(it);
  return true;
}

// A false return for too few points still fills the outputs; only a bad index leaves them
// untouched. The points counted are those that survived the last flow, so an object that has not
// been through one yet gives false.
bool OpticalFlowTracker::GetTrackingObj(size_t index, rect& r, double& confidence, int& id) {
  if (index >= objects_.size()) return false;
  const OpticalFlowTrackerParameter& object = objects_[index];
  r.x = object.rect.x;
  r.y = object.rect.y;
  r.width = object.rect.width;
  r.height = object.rect.height;
  confidence = 100.0;
  id = object.id;
  return object.points.size() >= kMinTrackedPointsForSuccess;
}

bool OpticalFlowTracker::Init(Ketrel_Track_Mode mode, bool is_360) {
  mode_ = mode;
  is_360_ = is_360;
  return true;
}

std::vector<OpticalFlowTracker::SearchArea> OpticalFlowTracker::SearchAreas(const cv::Rect2f& r,
                                                                            int panorama_width,
                                                                            int count) {
  const int x0 = SaturatingInt(r.x);
  const int y0 = r.y <= 0.0f ? 0 : SaturatingInt(r.y);
  const int x1 = SaturatingInt(r.x + r.width);
  const int w = SaturatingInt(r.width);
  const int h = SaturatingInt(r.height);
  const int W = panorama_width;
  // A rect under one pixel wide cannot be shared out (and is refused before it gets here), nor
  // can one that lies further than a panorama width off it, whose negation could overflow.
  if (w < 1 || x0 < -W || x1 > 2 * W) return {};
  const auto share = [&](int part) {
    return SaturatingInt(static_cast<float>(part) / static_cast<float>(w) * count);
  };
  if (x0 < 0) {
    return {{cv::Rect(W + x0, y0, -x0, h), share(-x0)}, {cv::Rect(0, y0, x1, h), share(x1)}};
  }
  // The part past the right edge continues at column 0. With a width of 1760, x 1700, rect width
  // 100 and count 100, the searches are columns 1700 to 1759 with 60 corners and 0 to 39 with 40.
  if (x1 > W) {
    return {{cv::Rect(x0, y0, W - x0, h), share(W - x0)},
            {cv::Rect(0, y0, x1 - W, h), share(x1 - W)}};
  }
  return {{cv::Rect(x0, y0, w, h), count}};
}

bool OpticalFlowTracker::_get_good_features(const cv::Mat& gray, cv::Rect area,
                                            std::vector<cv::Point2f>& points, int count) {
  // Taking a submatrix that reaches outside the image would throw, so the area is clipped first.
  area &= cv::Rect(0, 0, gray.cols, gray.rows);
  if (area.empty()) return false;
  // goodFeaturesToTrack reads a count of 0 as "no limit"; a sliver's share must stay a limit.
  const int limit = std::max(1, count);
  std::vector<cv::Point2f> corners;
  cv::goodFeaturesToTrack(gray(area), corners, limit, 0.01, 3.0, cv::noArray(), 3, 3, false, 0.04);
  // Corners come back relative to the submatrix: with an area at (1700, 200), corner (5, 7)
  // becomes (1705, 207) in the full image, which is what the flow call needs.
  for (const cv::Point2f& corner : corners)
    points.emplace_back(corner.x + static_cast<float>(area.x), corner.y + static_cast<float>(area.y));
  return !corners.empty();
}

// Appends to object.points, so the caller clears them first. A part without corners is no error;
// UpdateImages judges by the points collected.
bool OpticalFlowTracker::_supply_corners(const cv::Mat& gray, OpticalFlowTrackerParameter& object,
                                         int count) const {
  for (const SearchArea& search : SearchAreas(object.rect, PanoramaWidth(), count))
    _get_good_features(gray, search.area, object.points, search.count);
  return true;
}

cv::Point2f OpticalFlowTracker::DominantMotion(const OpticalFlowTrackerParameter& object,
                                               int& cluster_0_size, int& cluster_1_size) {
  cluster_0_size = 0;
  cluster_1_size = 0;
  const size_t n = object.motions.size();
  double sum = 0.0;
  int moving = 0;
  for (double magnitude : object.magnitudes) {
    if (magnitude > kMovingMagnitude) {
      sum += magnitude;
      ++moving;
    }
  }
  // Also catches an object without any tracked point, so n is at least 1 in the division below.
  if (moving == 0) return {0.0f, 0.0f};
  const double mean = sum / moving;
  double squares = 0.0;
  for (double magnitude : object.magnitudes)
    if (magnitude > kMovingMagnitude) squares += (magnitude - mean) * (magnitude - mean);
  // The divisor is every tracked point, not only the moving ones.
  const double sd = std::sqrt(squares / static_cast<double>(n));
  if (sd == 0.0) return {0.0f, 0.0f};

  cv::Mat inliers(0, 2, CV_32F);
  for (size_t j = 0; j < n; ++j) {
    const double magnitude = object.magnitudes[j];
    // Magnitudes 0.5, 3 and 5 give a mean of 4 over the two moving points and a deviation of
    // sqrt(2 / 3), about 0.82. Both moving points lie about 1.22 deviations out, under the limit
    // of 2, and are kept; 0.5 is skipped as still.
    if (magnitude > kMovingMagnitude && std::abs(magnitude - mean) / sd < kInlierDeviations) {
      const float row[2] = {object.motions[j].x, object.motions[j].y};
      // push_back copies the row, so the matrix may wrap a local array; the const_cast is there
      // because the constructor takes a non-const pointer.
      inliers.push_back(cv::Mat(1, 2, CV_32F, const_cast<float*>(row)));
    }
  }
  // kmeans rejects fewer samples than clusters.
  if (inliers.rows < 2) return {0.0f, 0.0f};

  cv::Mat labels;
  cv::Mat centres;
  try {
    cv::kmeans(inliers, 2, labels,
               cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 10, 1.0), 5,
               cv::KMEANS_PP_CENTERS, centres);
  } catch (const cv::Exception&) {
    return {0.0f, 0.0f};
  }
  // Label numbers carry no order, so the larger cluster has to be found by counting. On a tie
  // cluster 1 is chosen.
  for (int i = 0; i < labels.rows; ++i) (labels.at<int>(i) == 0 ? cluster_0_size : cluster_1_size)++;
  const int chosen = cluster_0_size > cluster_1_size ? 0 : 1;
  return {centres.at<float>(chosen, 0), centres.at<float>(chosen, 1)};
}

void OpticalFlowTracker::MoveObject(OpticalFlowTrackerParameter& object, cv::Point2f motion,
                                    int panorama_width, int rows, bool is_360) {
  const float W = static_cast<float>(panorama_width);
  cv::Rect2f& r = object.rect;
  // On a 1760 wide panorama, x 10 moved by -25 gives -15 and wraps to 1745.
  r.x += motion.x;
  if (r.x < 0.0f) {
    if (is_360) {
      r.x += W;
      if (r.x > W) r.x -= W;
    } else {
      r.x = 0.0f;
    }
  } else if (r.x > W) {
    r.x = is_360 ? r.x - W : W - r.width;
  }

  const float H = static_cast<float>(rows);
  // The carry keeps the rectangle at the edge until the overshoot is undone. With 880 rows, height
  // 100 and y 770, a move of 20 puts the bottom at 890: y becomes 780 and 10 is carried. A
  // following move of -4 gives 786, which is held at 780 again with 6 carried. The carry must be
  // added before it is reset, since the edge checks below set it anew.
  r.y += motion.y + object.vertical_carry;
  object.vertical_carry = 0.0f;
  if (r.y + r.height > H) {
    object.vertical_carry = r.y + r.height - H;
    r.y -= object.vertical_carry;
  }
  if (r.y < 0.0f) {
    object.vertical_carry = r.y;
    r.y = 0.0f;
  }
}

bool OpticalFlowTracker::UpdateImages(const cv::Mat& current, const cv::Mat& previous,
                                      bool is_360) {
  if (previous.empty()) return true;
  if (current.empty() || current.type() != CV_8UC1 || previous.type() != CV_8UC1 ||
      current.size() != previous.size())
    return false;

  // The rectangles still hold their positions on the previous frame here, so that is the image to
  // search.
  for (OpticalFlowTrackerParameter& object : objects_) {
    object.points.clear();
    _supply_corners(previous, object, kCornersPerRect);
  }

  all_points_.clear();
  owners_.clear();
  char buffer[kLogBufferSize];
  for (size_t i = 0; i < objects_.size(); ++i) {
    OpticalFlowTrackerParameter& object = objects_[i];
    GenerateDebugLogString(buffer, sizeof(buffer), "tracker %d, corner count: %d\n",
                           static_cast<int>(i), static_cast<int>(object.points.size()));
    KETREL_UPDATE_LOG(VERBOSE) << buffer;
    // Joining the points lets one flow call, with its image pyramids, serve all objects. Two
    // objects with 3 and 2 corners give owners 0, 0, 0, 1, 1, which maps each flow result back to
    // its object.
    all_points_.insert(all_points_.end(), object.points.begin(), object.points.end());
    owners_.insert(owners_.end(), object.points.size(), static_cast<int>(i));
    object.points.clear();
    object.motions.clear();
    object.magnitudes.clear();
  }
  if (all_points_.empty()) return false;

  try {
    cv::calcOpticalFlowPyrLK(
        previous, current, all_points_, next_points_, status_, errors_, cv::Size(31, 31), 3,
        cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 20, 0.03), 0, 0.001);
  } catch (const cv::Exception& e) {
    KETREL_UPDATE_LOG(WARNING) << "optical flow failed: " << e.what();
    return false;
  }

  // A status of 0 marks a point whose flow was not found. The others replace the corners with
  // their positions on the current frame, keeping points, motions and magnitudes parallel.
  for (size_t j = 0; j < status_.size() && j < all_points_.size(); ++j) {
    const int owner = owners_[j];
    if (!status_[j] || owner < 0 || static_cast<size_t>(owner) >= objects_.size()) continue;
    OpticalFlowTrackerParameter& object = objects_[static_cast<size_t>(owner)];
    const cv::Point2f motion = next_points_[j] - all_points_[j];
    object.motions.push_back(motion);
    object.points.push_back(next_points_[j]);
    object.magnitudes.push_back(std::sqrt(static_cast<double>(motion.x) * motion.x +
                                          static_cast<double>(motion.y) * motion.y));
  }

  static const char* const kRule = "//////////////////////////////////////////////\n";
  KETREL_UPDATE_LOG(VERBOSE) << kRule;
  for (size_t i = 0; i < objects_.size() && VerboseLinesWanted(); ++i) {
    for (size_t j = 0; j < objects_[i].motions.size(); ++j) {
      GenerateDebugLogString(buffer, sizeof(buffer), "m_trackers %d mv %d -> %f -- %f\n",
                             static_cast<int>(i), static_cast<int>(j), objects_[i].motions[j].x,
                             objects_[i].motions[j].y);
      KETREL_UPDATE_LOG(VERBOSE) << buffer;
    }
  }
  KETREL_UPDATE_LOG(VERBOSE) << kRule;

  for (OpticalFlowTrackerParameter& object : objects_) {
    int cluster_0_size = 0;
    int cluster_1_size = 0;
    const cv::Point2f motion = DominantMotion(object, cluster_0_size, cluster_1_size);
    GenerateDebugLogString(
        buffer, sizeof(buffer),
        "total corner size = %d, cluster_0_size = %d, cluster_1_size = %d, avg mv = (%f, %f).\n",
        static_cast<int>(object.points.size()), cluster_0_size, cluster_1_size, motion.x, motion.y);
    KETREL_UPDATE_LOG(VERBOSE) << buffer;
    // The width follows the flag given to Init while wrapping follows the argument, so both calls
    // must be given the same flag.
    MoveObject(object, motion, PanoramaWidth(), current.rows, is_360);
  }
  return true;
}

bool OpticalFlowTracker::UpdateFrame(std::shared_ptr<VideoFrame> current,
                                     std::shared_ptr<VideoFrame> previous, bool is_360) {
  if (!current) return false;
  if (!previous) return true;
  return UpdateImages(current->gray_frame(), previous->gray_frame(), is_360);
}
