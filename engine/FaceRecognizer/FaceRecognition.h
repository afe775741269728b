#pragma once

// The recognizer's face embedding helper. It holds no network: single-face inference yields no
// features, so matchable 128-value vectors come from the caller. It also offers nearest-reference
// identification and a threshold tuner over reference faces.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

// One reference face.
struct ID_Info {
  int id = -1;
  std::string name;
  std::vector<float> features;
  float norm = 0.0f;  // Euclidean norm of `features`
};

class FaceRecognition {
 public:
  static constexpr float kIdentificationThreshold = 0.55f;
  static constexpr float kKeepThreshold = 0.1f;

  // `resource_folder` is where a model would be looked for; empty means the folder of the running
  // executable. The process's working directory is never changed.
  explicit FaceRecognition(std::string resource_folder = {});

  const std::string& resource_folder() const { return resource_folder_; }
  // Formed for a future network; nothing reads it.
  std::string model_path() const { return resource_folder_ + "/face_recognition.xml"; }

  // Always empty: there is no embedding network.
  std::vector<float> inference_single(const cv::Mat& image);
  // Scales the image as a network would take it and discards the result.
  template <class Box>
  void inference_(const cv::Mat& image, const Box&, const std::vector<ID_Info>&) {
    if (image.empty()) return;
    cv::Mat scaled;
    image.convertTo(scaled, CV_32F, 1.0 / 255.0);
  }

  // Box-list inference over a BGR image; boxes carry corners x1, y1, x2, y2 in pixels. Throws
  // std::logic_error (from get_ids) as soon as there is a box, since its vector is empty.
  template <class Box>
  void inference(const cv::Mat& image, std::vector<Box>& boxes, const std::vector<ID_Info>& references);

  // One similarity per vector; throws std::logic_error for a zero-norm vector or reference.
  std::vector<float> get_ids(const std::vector<std::vector<float>>& vectors, const std::vector<ID_Info>& references,
                             std::vector<std::string>& names, std::vector<int>& ids) const;
  void get_id(const std::vector<float>& vector, const std::vector<ID_Info>& references, std::string& name, int& id,
              float& similarity) const;

  float auto_id_threahold(const std::vector<ID_Info>& references, int mode) const;
  static void statistics(const std::vector<float>& values, float& mean, float& deviation);

  const std::vector<std::vector<float>>& box_features() const { return box_features_; }
  const std::vector<float>& similarities() const { return similarities_; }
  const std::vector<std::string>& names() const { return names_; }
  const std::vector<int>& ids() const { return ids_; }

 private:
  // Best reference above the identification threshold; the first of equal maxima stays.
  float best_reference(const std::vector<float>& vector, const std::vector<ID_Info>& references,
                       const ID_Info*& chosen) const;

  std::string resource_folder_;
  std::vector<std::vector<float>> box_features_;
  std::vector<float> similarities_;
  std::vector<std::string> names_;
  std::vector<int> ids_;
  float id_threshold_ = kIdentificationThreshold;
  float keep_threshold_ = kKeepThreshold;
};

template <class Box>
void FaceRecognition::inference(const cv::Mat& image, std::vector<Box>& boxes,
                                const std::vector<ID_Info>& references) {
  box_features_.clear();
  box_features_.reserve(boxes.size());
  for (const Box& box : boxes) {
    const cv::Rect area(static_cast<int>(box.x1), static_cast<int>(box.y1), static_cast<int>(box.x2 - box.x1),
                        static_cast<int>(box.y2 - box.y1));
    const cv::Rect inside = area & cv::Rect(0, 0, image.cols, image.rows);
    if (inside.area() > 0) {
      cv::Mat gray, scaled;
      cv::cvtColor(image(inside), gray, cv::COLOR_BGR2GRAY);
      gray.convertTo(scaled, CV_32F, 1.0 / 255.0);
    }
    box_features_.emplace_back();
  }
  names_.clear();
  ids_.clear();
  std::vector<float> similarities = get_ids(box_features_, references, names_, ids_);
  std::vector<Box> kept_boxes;
  std::vector<float> kept_similarities;
  std::vector<std::string> kept_names;
  std::vector<int> kept_ids;
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (!(similarities[i] > keep_threshold_)) continue;
    kept_boxes.push_back(boxes[i]);
    kept_similarities.push_back(similarities[i]);
    kept_names.push_back(names_[i]);
    kept_ids.push_back(ids_[i]);
  }
  boxes = std::move(kept_boxes);
  similarities_ = std::move(kept_similarities);
  names_ = std::move(kept_names);
  ids_ = std::move(kept_ids);
}
