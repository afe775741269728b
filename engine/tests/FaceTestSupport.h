#pragma once

// Shared pieces of the face recognition tests: a temporary store folder, feature vectors with
// chosen cosines, face crops, and a callback that records what the worker tells.

#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <opencv2/core.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "FaceRecognizer/FaceRecognitionDatabase.h"
#include "IKETREL_FACE_RECOGNIZER.h"
#include "TempFolder.h"

namespace facetest {

constexpr int kDims = 128;

// A fresh temporary folder, named the way the face store takes its folder.
class StoreFolder {
 public:
  // With the trailing '/' the store expects.
  std::string prefix() const { return path() + "/"; }
  std::string file(const std::string& name) const { return path() + "/" + name; }
  bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

 private:
  std::string path() const { return folder_.path().string(); }

  ::TempFolder folder_;
};

// The ids of a person's faces, in the store's order.
inline std::vector<int> FaceIdsOf(const FaceRecognitionDatabase& store, int person) {
  std::vector<FaceRecord> faces;
  store.query_faces_by_person(faces, person);
  std::vector<int> ids;
  for (const auto& f : faces) ids.push_back(f.id);
  return ids;
}

// Unit vector along axis `axis`.
inline std::vector<float> Axis(int axis) {
  std::vector<float> v(kDims, 0.0f);
  v[static_cast<size_t>(axis)] = 1.0f;
  return v;
}

// Unit vector whose cosine with Axis(0) is `c`, leaning on its own axis so that two such vectors
// a and b have cosine c_a * c_b.
inline std::vector<float> WithCosineToAxis0(double c, int own_axis) {
  std::vector<float> v(kDims, 0.0f);
  v[0] = static_cast<float>(c);
  v[static_cast<size_t>(own_axis)] = static_cast<float>(std::sqrt(1.0 - c * c));
  return v;
}

// A unit query whose cosines with the unit vectors `stored` are `targets` (Gram-Schmidt over the
// stored vectors, the rest on the last axis). The targets must be reachable.
inline std::vector<float> QueryWithCosines(const std::vector<std::vector<float>>& stored,
                                           const std::vector<double>& targets) {
  std::vector<std::vector<double>> basis;
  std::vector<double> q(kDims, 0.0);
  for (size_t k = 0; k < stored.size(); ++k) {
    std::vector<double> u(stored[k].begin(), stored[k].end());
    for (const auto& b : basis) {
      double d = 0;
      for (int i = 0; i < kDims; ++i) d += u[i] * b[i];
      for (int i = 0; i < kDims; ++i) u[i] -= d * b[i];
    }
    double n = 0;
    for (double x : u) n += x * x;
    n = std::sqrt(n);
    for (double& x : u) x /= n;
    // Cosine so far with stored[k], then the share along the new direction to reach the target.
    double have = 0, along = 0;
    for (int i = 0; i < kDims; ++i) {
      have += q[i] * stored[k][i];
      along += u[i] * stored[k][i];
    }
    const double coefficient = (targets[k] - have) / along;
    for (int i = 0; i < kDims; ++i) q[i] += coefficient * u[i];
    basis.push_back(u);
  }
  double used = 0;
  for (double x : q) used += x * x;
  q[kDims - 1] = std::sqrt(std::max(0.0, 1.0 - used));
  return std::vector<float>(q.begin(), q.end());
}

inline cv::Mat Crop(int width, int height, int shade = 90) { return cv::Mat(height, width, CV_8UC3, cv::Scalar::all(shade)); }

// NV12 bytes of a flat gray crop.
inline std::vector<uint8_t> Nv12(int width, int height, uint8_t luma = 120) {
  std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 3 / 2, 128);
  std::fill(bytes.begin(), bytes.begin() + static_cast<long>(width) * height, luma);
  return bytes;
}

// Runs one statement on the file through its own connection; returns the first column of the
// first row as text ("" when none).
inline std::string Sql(const std::string& db_path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string first;
  if (sqlite3_open(db_path.c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
      int rc = sqlite3_step(stmt);
      if (rc == SQLITE_ROW && sqlite3_column_text(stmt, 0))
        first = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      while (rc == SQLITE_ROW) rc = sqlite3_step(stmt);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return first;
}

// Records every callback; Wait blocks until a predicate over the events holds.
class RecordingCallback : public RecognizeCallback {
 public:
  enum Kind { kRecognize, kRegister, kMerge, kRemoved };
  struct Event {
    Kind kind;
    int32_t a;
    int32_t b;
    int32_t c;
    bool operator==(const Event&) const = default;
  };

  void OnRecognizeDone(int32_t rect_id, int32_t person_id, int32_t face_id) override {
    Add({kRecognize, rect_id, person_id, face_id});
  }
  void OnRegisterDone(int32_t person_id, int32_t face_id) override { Add({kRegister, person_id, face_id, 0}); }
  void OnMergeDone(int32_t person_id, int32_t face_id) override { Add({kMerge, person_id, face_id, 0}); }
  void OnPersonRemoved(int32_t person_id) override { Add({kRemoved, person_id, 0, 0}); }

  // True once `count` events have arrived (generous bound so a stuck worker fails, not hangs).
  bool WaitForCount(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return events_.size() >= count; });
  }
  // Waits for the merge event of `marker`, the end-of-batch marker the tests queue.
  bool WaitForMarker(int32_t marker) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] {
      for (const Event& e : events_)
        if (e.kind == kMerge && e.a == marker) return true;
      return false;
    });
  }
  std::vector<Event> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // The events before the marker merge.
  std::vector<Event> EventsBeforeMarker() {
    std::lock_guard lock(mutex_);
    std::vector<Event> out;
    for (const Event& e : events_) {
      if (e.kind == kMerge && e.b == -1 && e.a <= -1000) break;
      out.push_back(e);
    }
    return out;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

 private:
  void Add(const Event& e) {
    std::lock_guard lock(mutex_);
    events_.push_back(e);
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

}  // namespace facetest
