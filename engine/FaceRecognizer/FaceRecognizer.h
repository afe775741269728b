#pragma once

// The working half of the face recognizer: one worker thread that takes inference, register and
// merge jobs from a first-in first-out queue, writes results to the person and face store and
// tells the caller's callback. Also the store-facing operations of the interface, each under the
// store lock.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FaceRecognizer/FaceRecognition.h"
#include "FaceRecognizer/FaceRecognitionDatabase.h"
#include "FaceRecognizer/FaceRecognizerTask.h"
#include "IKETREL_FACE_RECOGNIZER.h"

class FaceRecognizer {
 public:
  enum State : int32_t { kStopped = 0, kRunning = 2, kNotStarted = 3 };
  static constexpr std::chrono::milliseconds kPollInterval{20};
  static constexpr float kIdenticalSimilarity = 0.999999f;
  // Largest crop side accepted by the queueing operations.
  static constexpr int32_t kMaxCropSide = 8192;
  // The queue holds at most this many jobs and crop bytes; a job past either is refused.
  static constexpr size_t kMaxQueuedJobs = 64;
  static constexpr size_t kMaxQueuedCropBytes = size_t{256} << 20;

  // Ascending similarity to the candidate; persons with exactly equal similarity share a key.
  using Candidates = std::map<float, FaceResult>;
  using SimilarFaces = FaceRecognitionDatabase::SimilarFaces;

  FaceRecognizer() = default;
  ~FaceRecognizer();
  FaceRecognizer(const FaceRecognizer&) = delete;
  FaceRecognizer& operator=(const FaceRecognizer&) = delete;

  // Opens the store on `folder` (an absolute plain prefix ending with '/') and starts the worker.
  // False when the store could not be opened or was refused; the worker then ends at once, queued
  // jobs wait for a later Run and new ones are refused until Stop.
  bool Run(const std::string& folder);
  void Stop();
  bool IsRunning() const { return state_.load() == kRunning; }
  int32_t state() const { return state_.load(); }
  void SetRecognizeCallback(RecognizeCallback* callback) { callback_.store(callback); }
  size_t queued_job_count() const;

  void InferenceFace(const uint8_t* crop, int32_t width, int32_t height, int32_t frame_id, int32_t faces_in_frame,
                     int32_t rect_id, int32_t guess_person_id, bool recognize_only);
  void InferenceFace(std::vector<float> features, const uint8_t* crop, int32_t width, int32_t height,
                     int32_t frame_id, int32_t faces_in_frame, int32_t rect_id, int32_t guess_person_id,
                     bool recognize_only);
  void RegisterFaceAsPerson(const uint8_t* crop, int32_t width, int32_t height, const PersonInfo& info);
  void RegisterFaceAsPerson(std::vector<float> features, const uint8_t* crop, int32_t width, int32_t height,
                            const PersonInfo& info);
  void RegisterFaceAsPerson(const std::string& image_path, int32_t width, int32_t height, const PersonInfo& info);
  void MergeFaceToPerson(const uint8_t* crop, int32_t width, int32_t height, int32_t person_id);
  void MergeFaceToPerson(std::vector<float> features, const uint8_t* crop, int32_t width, int32_t height,
                         int32_t person_id);
  void MergeFaceToPerson(const std::string& image_path, int32_t width, int32_t height, int32_t person_id);

  // Store-facing operations; without a store the queries give blank records and edits false.
  void GetPersonInfo(int32_t person_id, PersonInfo& out);
  void GetFaceInfo(int32_t face_id, FaceInfo& out);
  void GetAllPersonInfos(std::vector<PersonInfo>& out);
  void GetAllFaceInfosOfPerson(std::vector<FaceInfo>& out, int32_t person_id);
  bool UpdatePersonInfo(int32_t person_id, const PersonInfo& info);
  bool DeletePerson(int32_t person_id);
  bool DeleteFace(int32_t face_id);
  bool DeleteFaces(const std::vector<int>& face_ids);
  void RemoveUnnamedPerson();
  bool ChangePersonThumbnailFace(int32_t person_id, int32_t face_id);
  bool MergePerson(int32_t person_id, int32_t target_person_id);
  bool UpdateFacePerson(int32_t face_id, int32_t person_id);
  bool SetPersonHidden(int32_t person_id, bool hidden);
  bool ClearDatabase();

  // Frame matching steps, pure functions of their arguments.
  static Candidates _calculate_similar_faces(const SimilarFaces& similar, int index, int guessed_person_id);
  static FaceResult _calculate_similar_face(const Candidates& candidates, int index, const std::set<int>& excluded);
  static bool _check_results_significance(const Candidates& candidates);
  static bool _check_results_significance_single(const Candidates& candidates, float similarity);

  // Texts: the field is cleared, then at most 1023 characters are copied.
  static void CopyText(char (&field)[kKetrelTextSize], const std::string& text);
  static std::string ReadText(const char (&field)[kKetrelTextSize]);

 private:
  struct Identical {
    int face_id = -1;
    int person_id = -1;
  };

  // Queues the job, or refuses it with a log line: a bad crop (crop forms), a recognizer that
  // could not start, a full queue. A refused register or merge job is told its -1 result at once,
  // on the caller's thread; a refused inference face is only dropped.
  bool QueueJob(FaceRecognizerTask task, const uint8_t* crop, const char* log_text);
  void TellRefused(const FaceRecognizerTask& task);
  void WorkerCycle();
  // Takes the front job and decodes its image; false when the worker is to end.
  bool TakeJob(FaceRecognizerTask& job, cv::Mat& bgr, cv::Mat& gray);
  std::vector<float> TakeFeatures(const FaceRecognizerTask& job, const cv::Mat& gray);
  void RunRegister(const FaceRecognizerTask& job, const cv::Mat& bgr, std::vector<float> features);
  void RunMerge(const FaceRecognizerTask& job, const cv::Mat& bgr, std::vector<float> features);
  void RunInference(const FaceRecognizerTask& job, const cv::Mat& bgr, std::vector<float> features);
  void MatchFrame(bool recognize_only);
  void ClearBatch();
  Identical FindIdentical(const SimilarFaces& similar) const;
  // Removes the identical face, store lock held; the person id that lost its last face, or -1.
  int RemoveIdenticalLocked(const Identical& identical);

  void ConvertPerson(const PersonRecord& record, PersonInfo& out) const;
  void ConvertFace(const FaceRecord& record, FaceInfo& out) const;

  std::unique_ptr<FaceRecognition> helper_;
  std::atomic<RecognizeCallback*> callback_{nullptr};
  std::unique_ptr<FaceRecognitionDatabase> store_;
  std::atomic<int32_t> state_{kStopped};
  std::thread worker_;
  mutable std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::deque<FaceRecognizerTask> queue_;
  size_t queued_crop_bytes_ = 0;
  std::mutex store_mutex_;

  // Frame batch, worker thread only.
  int32_t last_frame_id_ = -1;
  std::vector<int32_t> batch_rect_ids_;
  std::vector<int32_t> batch_guessed_;
  std::vector<std::vector<float>> batch_features_;
  std::vector<cv::Mat> batch_images_;
  std::set<int> excluded_persons_;
};
