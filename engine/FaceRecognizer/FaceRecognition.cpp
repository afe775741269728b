#include "FaceRecognizer/FaceRecognition.h"

#include <unistd.h>

#include <cmath>
#include <stdexcept>

#include "FaceRecognizer/FaceRecognitionDatabase.h"

namespace {

const char* const kZeroVectorError =
    "cosine similarity is not defined whenever one or both input vectors are zero-vectors.";

std::string ExecutableFolder() {
  char path[1024] = {};
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return ".";
  std::string text(path, static_cast<size_t>(length));
  const size_t slash = text.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : text.substr(0, slash));
}

float Cosine(const std::vector<float>& a, const std::vector<float>& b, float norm_b, float norm_a) {
  return FaceRecognitionDatabase::Dot(a, b) / (norm_b * norm_a);
}

}  // namespace

FaceRecognition::FaceRecognition(std::string resource_folder)
    : resource_folder_(resource_folder.empty() ? ExecutableFolder() : std::move(resource_folder)) {}

std::vector<float> FaceRecognition::inference_single(const cv::Mat&) { return {}; }

float FaceRecognition::best_reference(const std::vector<float>& vector, const std::vector<ID_Info>& references,
                                      const ID_Info*& chosen) const {
  const float norm = FaceRecognitionDatabase::Norm(vector);
  if (norm == 0.0f) throw std::logic_error(kZeroVectorError);
  float best = id_threshold_;
  chosen = nullptr;
  for (const ID_Info& reference : references) {
    if (reference.norm == 0.0f) throw std::logic_error(kZeroVectorError);
    const float similarity = Cosine(vector, reference.features, reference.norm, norm);
    if (similarity > best) {
      best = similarity;
      chosen = &reference;
    }
  }
  return best;
}

std::vector<float> FaceRecognition::get_ids(const std::vector<std::vector<float>>& vectors,
                                            const std::vector<ID_Info>& references, std::vector<std::string>& names,
                                            std::vector<int>& ids) const {
  std::vector<float> result;
  for (const auto& vector : vectors) {
    const ID_Info* chosen = nullptr;
    result.push_back(best_reference(vector, references, chosen));
    names.push_back(chosen ? chosen->name : "Unknown");
    ids.push_back(chosen ? chosen->id : -1);
  }
  return result;
}

void FaceRecognition::get_id(const std::vector<float>& vector, const std::vector<ID_Info>& references,
                             std::string& name, int& id, float& similarity) const {
  const ID_Info* chosen = nullptr;
  similarity = best_reference(vector, references, chosen);
  name = chosen ? chosen->name : "Unknown";
  id = chosen ? chosen->id : -1;
}

void FaceRecognition::statistics(const std::vector<float>& values, float& mean, float& deviation) {
  double sum = 0.0;
  for (float v : values) sum += v;
  mean = static_cast<float>(sum / static_cast<double>(values.size()));
  double squares = 0.0;
  for (float v : values) squares += static_cast<double>((v - mean) * (v - mean));
  deviation = std::sqrt(static_cast<float>(squares) / static_cast<float>(values.size()));
}

float FaceRecognition::auto_id_threahold(const std::vector<ID_Info>& references, int mode) const {
  if (references.empty()) return kIdentificationThreshold;
  std::vector<float> same, other;
  for (const ID_Info& p : references)
    for (const ID_Info& q : references) {
      if (p.id == q.id) continue;
      const float s = Cosine(p.features, q.features, q.norm, p.norm);
      (p.name == q.name ? same : other).push_back(s);
    }
  float mean_same = 0.0f, mean_other = 0.0f, unused = 0.0f;
  statistics(same, mean_same, unused);
  statistics(other, mean_other, unused);

  const int n = static_cast<int>(references.size());
  auto step = [](float t, double delta) { return static_cast<float>(static_cast<double>(t) + delta); };
  auto below = [](const std::vector<float>& values, float t) {
    int count = 0;
    for (float v : values) count += v < t ? 1 : 0;
    return count;
  };
  auto above = [](const std::vector<float>& values, float t) {
    int count = 0;
    for (float v : values) count += v > t ? 1 : 0;
    return count;
  };

  float f = 0.0f, l = 0.0f, c = 0.0f;
  int smallest = n * n;
  for (float t = 0.05f; t < 1.0f; t = step(t, 0.05)) {
    const int count = below(same, t);
    if (count <= smallest) {
      smallest = count;
      f = t;
    }
  }
  smallest = n * n;
  for (float t = 0.95f; t > 0.0f; t = step(t, -0.05)) {
    const int count = above(other, t);
    if (count <= smallest) {
      smallest = count;
      l = t;
    }
  }
  smallest = n * n;
  for (float t = 0.05f; t < 1.0f; t = step(t, 0.05)) {
    const int count = below(same, t) + above(other, t);
    if (count <= smallest) {
      smallest = count;
      c = t;
    }
  }
  switch (mode) {
    case 0: return kIdentificationThreshold;
    case 1: return (mean_same + mean_other) * 0.5f;
    case 2: return (f + l) * 0.5f;
    default: return c;
  }
}
