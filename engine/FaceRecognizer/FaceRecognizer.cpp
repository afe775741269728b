#include "FaceRecognizer/FaceRecognizer.h"

#include <cstring>
#include <exception>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "FaceRecognizer/FaceLog.h"

namespace {

constexpr double kCandidateFloor = 0.55;
constexpr double kGuessAcceptance = 0.7;
constexpr double kSignificanceRatio = 0.9;
constexpr float kNewPersonCeiling = 0.75f;
constexpr double kAddFaceLow = 0.7;
constexpr double kAddFaceHigh = 0.85;
constexpr double kFeatureScale = 0.00392156862745098;

// 128 finite values, not all zero: anything else cannot be matched or stored.
bool HasFeatureWidth(const std::vector<float>& features) { return FaceRecognitionDatabase::IsComparable(features); }

// The fields every register job and every merge job starts from.
FaceRecognizerTask RegisterTask(int32_t width, int32_t height, const PersonInfo& info) {
  FaceRecognizerTask task;
  task.type = FACE_RECOGNIZER_TASK_REGISTER;
  task.width = width;
  task.height = height;
  task.name = FaceRecognizer::ReadText(info.name);
  task.company = FaceRecognizer::ReadText(info.company);
  task.title = FaceRecognizer::ReadText(info.title);
  return task;
}

FaceRecognizerTask MergeTask(int32_t width, int32_t height, int32_t person_id) {
  FaceRecognizerTask task;
  task.type = FACE_RECOGNIZER_TASK_MERGE;
  task.width = width;
  task.height = height;
  task.person_id = person_id;
  return task;
}

}  // namespace

FaceRecognizer::~FaceRecognizer() { Stop(); }

// ---- life cycle ----

bool FaceRecognizer::Run(const std::string& folder) {
  if (worker_.joinable()) {
    KETREL_LOGF(INFO, "FaceRecognizer is already running, restart with db folder: %s", folder.c_str());
    Stop();
  }
  try {
    helper_ = std::make_unique<FaceRecognition>();
  } catch (const std::exception& e) {
    KETREL_LOGF(ERROR, "cannot create face recognition: %s", e.what());
  }
  {
    std::lock_guard lock(store_mutex_);
    try {
      store_ = std::make_unique<FaceRecognitionDatabase>(folder);
      if (!store_->is_open()) {
        KETREL_LOGF(ERROR, "cannot open face database: %s", store_->database_path().c_str());
        store_.reset();
      }
    } catch (const std::exception& e) {
      KETREL_LOGF(ERROR, "cannot create face database: %s", e.what());
      store_.reset();
    }
    state_.store(helper_ && store_ ? kRunning : kNotStarted);
  }
  worker_ = std::thread(&FaceRecognizer::WorkerCycle, this);
  KETREL_LOGF(INFO, "Run FaceRecognizer with db folder: %s\n", folder.c_str());
  return state_.load() == kRunning;
}

void FaceRecognizer::Stop() {
  state_.exchange(kStopped);
  queue_changed_.notify_all();
  if (worker_.joinable()) worker_.join();
  {
    std::lock_guard lock(store_mutex_);
    store_.reset();
  }
  helper_.reset();
  KETREL_LOGF(INFO, "FaceRecognizer is stopped\n");
}

size_t FaceRecognizer::queued_job_count() const {
  std::lock_guard lock(queue_mutex_);
  return queue_.size();
}

// ---- queueing ----

bool FaceRecognizer::QueueJob(FaceRecognizerTask task, const uint8_t* crop, const char* log_text) {
  const bool crop_form = task.image_path.empty();
  if (crop_form && (!crop || task.width <= 0 || task.height <= 0 || task.width % 2 || task.height % 2 ||
                    task.width > kMaxCropSide || task.height > kMaxCropSide)) {
    KETREL_LOGF(WARNING, "invalid face crop %p, size %d x %d, job dropped", static_cast<const void*>(crop), task.width,
                task.height);
    TellRefused(task);
    return false;
  }
  // Its worker has already ended, so a job queued now would only wait for memory to run out.
  if (state_.load() == kNotStarted) {
    KETREL_LOGF(WARNING, "face recognizer is not started: job refused");
    TellRefused(task);
    return false;
  }
  if (crop_form) {
    task.crop = NewAlignedUCHARArray(task.crop_size());
    if (!task.crop) {
      KETREL_LOGF(WARNING, "cannot allocate %zu bytes for a face crop, job dropped", task.crop_size());
      TellRefused(task);
      return false;
    }
    std::memcpy(task.crop.get(), crop, task.crop_size());
  }
  const size_t bytes = task.crop ? task.crop_size() : 0;
  {
    std::lock_guard lock(queue_mutex_);
    if (queue_.size() < kMaxQueuedJobs && queued_crop_bytes_ + bytes <= kMaxQueuedCropBytes) {
      KETREL_LOG(VERBOSE) << log_text;
      queued_crop_bytes_ += bytes;
      queue_.push_back(std::move(task));
      queue_changed_.notify_all();
      return true;
    }
  }
  KETREL_LOGF(WARNING, "face job queue is full: job refused");
  TellRefused(task);
  return false;
}

void FaceRecognizer::TellRefused(const FaceRecognizerTask& task) {
  RecognizeCallback* callback = callback_.load();
  if (!callback) return;
  if (task.type == FACE_RECOGNIZER_TASK_REGISTER) callback->OnRegisterDone(-1, -1);
  if (task.type == FACE_RECOGNIZER_TASK_MERGE) callback->OnMergeDone(task.person_id, -1);
}

void FaceRecognizer::InferenceFace(const uint8_t* crop, int32_t width, int32_t height, int32_t frame_id,
                                   int32_t faces_in_frame, int32_t rect_id, int32_t guess_person_id,
                                   bool recognize_only) {
  InferenceFace(std::vector<float>{}, crop, width, height, frame_id, faces_in_frame, rect_id, guess_person_id,
                recognize_only);
}

void FaceRecognizer::InferenceFace(std::vector<float> features, const uint8_t* crop, int32_t width, int32_t height,
                                   int32_t frame_id, int32_t faces_in_frame, int32_t rect_id,
                                   int32_t guess_person_id, bool recognize_only) {
  FaceRecognizerTask task;
  task.type = FACE_RECOGNIZER_TASK_INFERENCE;
  task.width = width;
  task.height = height;
  task.rect_id = rect_id;
  task.frame_id = frame_id;
  task.faces_in_frame = faces_in_frame;
  task.person_id = guess_person_id;
  task.recognize_only = recognize_only;
  const bool has_features = !features.empty();
  task.features = std::move(features);
  char line[kLogBufferSize];
  GenerateDebugLogString(line, kLogBufferSize,
                         has_features ? "InferenceFace face with rect id: %d, frame: %d with %d faces, has input features"
                                      : "InferenceFace face with rect id: %d, frame: %d with %d faces, no input features",
                         rect_id, frame_id, faces_in_frame);
  QueueJob(std::move(task), crop, line);
}

void FaceRecognizer::RegisterFaceAsPerson(const uint8_t* crop, int32_t width, int32_t height,
                                          const PersonInfo& info) {
  RegisterFaceAsPerson(std::vector<float>{}, crop, width, height, info);
}

void FaceRecognizer::RegisterFaceAsPerson(std::vector<float> features, const uint8_t* crop, int32_t width,
                                          int32_t height, const PersonInfo& info) {
  FaceRecognizerTask task = RegisterTask(width, height, info);
  const bool has_features = !features.empty();
  task.features = std::move(features);
  char line[kLogBufferSize];
  GenerateDebugLogString(line, kLogBufferSize,
                         has_features ? "Register face as new person with input features, name: %s, company: %s, title: %s"
                                      : "Register face as new person with buffer, name: %s, company: %s, title: %s",
                         task.name.c_str(), task.company.c_str(), task.title.c_str());
  QueueJob(std::move(task), crop, line);
}

void FaceRecognizer::RegisterFaceAsPerson(const std::string& image_path, int32_t width, int32_t height,
                                          const PersonInfo& info) {
  FaceRecognizerTask task = RegisterTask(width, height, info);
  task.image_path = image_path;
  char line[kLogBufferSize];
  GenerateDebugLogString(line, kLogBufferSize, "Register face as new person with path, name: %s, company: %s, title: %s",
                         task.name.c_str(), task.company.c_str(), task.title.c_str());
  QueueJob(std::move(task), nullptr, line);
}

void FaceRecognizer::MergeFaceToPerson(const uint8_t* crop, int32_t width, int32_t height, int32_t person_id) {
  MergeFaceToPerson(std::vector<float>{}, crop, width, height, person_id);
}

void FaceRecognizer::MergeFaceToPerson(std::vector<float> features, const uint8_t* crop, int32_t width,
                                       int32_t height, int32_t person_id) {
  FaceRecognizerTask task = MergeTask(width, height, person_id);
  const bool has_features = !features.empty();
  task.features = std::move(features);
  char line[kLogBufferSize];
  GenerateDebugLogString(line, kLogBufferSize,
                         has_features ? "Merge face to person %d with input features" : "Merge face to person %d with buffer",
                         person_id);
  QueueJob(std::move(task), crop, line);
}

void FaceRecognizer::MergeFaceToPerson(const std::string& image_path, int32_t width, int32_t height,
                                       int32_t person_id) {
  FaceRecognizerTask task = MergeTask(width, height, person_id);
  task.image_path = image_path;
  char line[kLogBufferSize];
  GenerateDebugLogString(line, kLogBufferSize, "Merge face to person %d with path", person_id);
  QueueJob(std::move(task), nullptr, line);
}

// ---- worker ----

void FaceRecognizer::WorkerCycle() {
  while (state_.load() == kRunning) {
    FaceRecognizerTask job;
    cv::Mat bgr, gray;
    if (!TakeJob(job, bgr, gray)) break;
    if (bgr.empty()) {
      KETREL_LOGF(WARNING, "no image loaded");
      continue;
    }
    try {
      switch (job.type) {
        case FACE_RECOGNIZER_TASK_REGISTER: RunRegister(job, bgr, TakeFeatures(job, gray)); break;
        case FACE_RECOGNIZER_TASK_MERGE: RunMerge(job, bgr, TakeFeatures(job, gray)); break;
        case FACE_RECOGNIZER_TASK_INFERENCE:
          KETREL_LOGF(VERBOSE,
                      job.features.empty() ? "inference task, rect %d guess person %d, without input features"
                                           : "inference task, rect %d guess person %d, with input features",
                      job.rect_id, job.person_id);
          RunInference(job, bgr, TakeFeatures(job, gray));
          break;
        default: KETREL_LOGF(WARNING, "occur unhandled task, type: %d\n", static_cast<int>(job.type)); break;
      }
    } catch (const std::exception& e) {
      KETREL_LOGF(ERROR, "face task type %d failed: %s", static_cast<int>(job.type), e.what());
    }
  }
  ClearBatch();
  last_frame_id_ = -1;
}

bool FaceRecognizer::TakeJob(FaceRecognizerTask& job, cv::Mat& bgr, cv::Mat& gray) {
  std::unique_lock lock(queue_mutex_);
  while (queue_.empty()) {
    if (state_.load() != kRunning) return false;
    queue_changed_.wait_for(lock, kPollInterval);
  }
  if (state_.load() != kRunning) return false;
  job = std::move(queue_.front());
  queue_.pop_front();
  queued_crop_bytes_ -= job.crop ? job.crop_size() : 0;
  try {
    if (job.crop) {
      const cv::Mat nv12(job.height * 3 / 2, job.width, CV_8UC1, job.crop.get());
      cv::cvtColor(nv12, bgr, cv::COLOR_YUV2BGR_NV12);
      cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
      KETREL_LOGF(VERBOSE, "load image from buffer");
    } else if (!job.image_path.empty()) {
      bgr = cv::imread(job.image_path, cv::IMREAD_COLOR);
      if (!bgr.empty()) {
        cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
        KETREL_LOGF(VERBOSE, "load image from image path, size: %d, %d", bgr.cols, bgr.rows);
      }
    }
  } catch (const std::exception& e) {
    KETREL_LOGF(WARNING, "face image cannot be decoded: %s", e.what());
    bgr.release();
  }
  return true;
}

std::vector<float> FaceRecognizer::TakeFeatures(const FaceRecognizerTask& job, const cv::Mat& gray) {
  if (!job.features.empty()) return job.features;
  cv::Mat scaled;
  gray.convertTo(scaled, CV_32F, kFeatureScale);
  return helper_ ? helper_->inference_single(scaled) : std::vector<float>{};
}

FaceRecognizer::Identical FaceRecognizer::FindIdentical(const SimilarFaces& similar) const {
  Identical identical;
  for (const auto& [face_id, result] : similar) {
    if (result.similarity >= kIdenticalSimilarity) {
      KETREL_LOGF(INFO, "got same face, similarity: %.20f", static_cast<double>(result.similarity));
      identical = {face_id, result.person_id};
    }
  }
  return identical;
}

int FaceRecognizer::RemoveIdenticalLocked(const Identical& identical) {
  store_->delete_face(identical.face_id, true);
  std::vector<FaceRecord> remaining;
  store_->query_faces_by_person(remaining, identical.person_id);
  if (!remaining.empty()) return -1;
  store_->delete_person(identical.person_id);
  return identical.person_id;
}

void FaceRecognizer::RunRegister(const FaceRecognizerTask& job, const cv::Mat& bgr, std::vector<float> features) {
  RecognizeCallback* callback = nullptr;
  if (!HasFeatureWidth(features)) {
    // Without a usable vector nothing can be matched or stored; the caller still hears back.
    KETREL_LOGF(WARNING, "register task features (%zu values) are not %d finite values with a direction: nothing stored",
                features.size(), kFaceFeatureCount);
    if ((callback = callback_.load())) callback->OnRegisterDone(-1, -1);
    return;
  }
  SimilarFaces similar;
  {
    std::lock_guard lock(store_mutex_);
    similar = store_->get_similar_face_list(features);
  }
  const Identical identical = FindIdentical(similar);
  // One transaction: a face that cannot be stored leaves no person behind, and the identical
  // face it replaces is kept.
  PersonRecord record;
  int face_id = -1;
  int removed = -1;
  bool committed = false;
  {
    std::lock_guard lock(store_mutex_);
    if (store_->begin_transaction()) {
      if (identical.face_id != -1) removed = RemoveIdenticalLocked(identical);
      record = store_->insert_unknown_person();
      face_id = record.id == -1 ? -1 : store_->insert_face(bgr, features, similar, record.id, true);
      bool ok = face_id != -1;
      if (ok && !job.name.empty()) {
        record.name = job.name;
        record.company = job.company;
        record.title = job.title;
        ok = store_->update_person(record);
      }
      if (ok) store_->update_person_timestamp(record.id);
      committed = store_->end_transaction(ok);
    }
  }
  if (!committed) {
    KETREL_LOGF(WARNING, "register task could not be stored: nothing kept");
    if ((callback = callback_.load())) callback->OnRegisterDone(-1, -1);
    return;
  }
  if (removed != -1 && (callback = callback_.load())) callback->OnPersonRemoved(removed);
  if ((callback = callback_.load())) callback->OnRegisterDone(record.id, face_id);
}

void FaceRecognizer::RunMerge(const FaceRecognizerTask& job, const cv::Mat& bgr, std::vector<float> features) {
  RecognizeCallback* callback = nullptr;
  const int target = job.person_id;
  if (!HasFeatureWidth(features)) {
    KETREL_LOGF(WARNING, "merge task features (%zu values) are not %d finite values with a direction: nothing stored",
                features.size(), kFaceFeatureCount);
    if ((callback = callback_.load())) callback->OnMergeDone(target, -1);
    return;
  }
  SimilarFaces similar;
  {
    std::lock_guard lock(store_mutex_);
    similar = store_->get_similar_face_list(features);
  }
  Identical identical;
  if (!similar.empty() || target == -1) {
    if (similar.empty()) {
      KETREL_LOGF(INFO, "the face has been in person %d, do nothing", target);
      return;
    }
    identical = FindIdentical(similar);
    if (identical.person_id == target) {
      KETREL_LOGF(INFO, "the face has been in person %d, do nothing", target);
      return;
    }
    bool target_stored = false;
    {
      std::lock_guard lock(store_mutex_);
      PersonRecord unused;
      target_stored = store_->query_person(unused, target);
    }
    // Moving the face away from its person would lose it when the target cannot take it.
    if (!target_stored) {
      if ((callback = callback_.load())) callback->OnMergeDone(target, -1);
      return;
    }
  }
  // One transaction, so a face moved from another person stays there when the target cannot take it.
  int face_id = -1;
  int removed = -1;
  {
    std::lock_guard lock(store_mutex_);
    if (store_->begin_transaction()) {
      if (identical.face_id != -1) removed = RemoveIdenticalLocked(identical);
      face_id = store_->insert_face(bgr, features, similar, target, true);
      if (face_id != -1) store_->update_person_timestamp(target);
      if (!store_->end_transaction(face_id != -1)) face_id = -1, removed = -1;
    }
  }
  if (removed != -1 && (callback = callback_.load())) callback->OnPersonRemoved(removed);
  if ((callback = callback_.load())) callback->OnMergeDone(target, face_id);
}

// ---- frame matching ----

void FaceRecognizer::ClearBatch() {
  batch_rect_ids_.clear();
  batch_guessed_.clear();
  batch_features_.clear();
  batch_images_.clear();
}

void FaceRecognizer::RunInference(const FaceRecognizerTask& job, const cv::Mat& bgr, std::vector<float> features) {
  if (job.frame_id != last_frame_id_) {
    ClearBatch();
    excluded_persons_.clear();
  }
  batch_rect_ids_.push_back(job.rect_id);
  batch_guessed_.push_back(job.person_id);
  batch_features_.push_back(std::move(features));
  batch_images_.push_back(bgr);
  KETREL_LOGF(VERBOSE, "frame face count: %d, queued features size: %d\n", job.faces_in_frame,
              static_cast<int>(batch_features_.size()));
  last_frame_id_ = job.frame_id;
  if (static_cast<int>(batch_features_.size()) < job.faces_in_frame) return;
  MatchFrame(job.recognize_only);
  ClearBatch();
}

void FaceRecognizer::MatchFrame(bool recognize_only) {
  const int n = static_cast<int>(batch_features_.size());
  std::map<int, SimilarFaces> similar;
  std::map<int, Candidates> candidates;
  std::map<int, FaceResult> claims;  // person id -> the face holding it

  // Pass 1: every face claims its best person; a contested person goes to the stronger claim
  // and the other face tries its next person.
  for (int i = 0; i < n; ++i) {
    if (HasFeatureWidth(batch_features_[i])) {
      std::lock_guard lock(store_mutex_);
      similar[i] = store_->get_similar_face_list(batch_features_[i]);
    } else {
      similar[i] = {};
      KETREL_LOGF(WARNING, "face %d features (%zu values) are not %d finite values with a direction: not matched", i,
                  batch_features_[i].size(), kFaceFeatureCount);
    }
    candidates[i] = _calculate_similar_faces(similar[i], i, batch_guessed_[i]);
    const Candidates& mine = candidates[i];
    if (mine.empty()) continue;
    FaceResult best = std::prev(mine.end())->second;
    for (const auto& [similarity, result] : mine)
      if (result.guess_person && static_cast<double>(similarity) > kGuessAcceptance) best = result;
    while (true) {
      auto held = claims.find(best.person_id);
      if (held == claims.end()) {
        claims[best.person_id] = best;
        break;
      }
      excluded_persons_.insert(best.person_id);
      const FaceResult other = held->second;
      const auto strong_guess = [](const FaceResult& r) {
        return r.guess_person && static_cast<double>(r.similarity) > kGuessAcceptance;
      };
      const bool best_wins = strong_guess(best) ? true : strong_guess(other) ? false : !(other.similarity >= best.similarity);
      const FaceResult& winner = best_wins ? best : other;
      const FaceResult loser = best_wins ? other : best;
      held->second = winner;
      best = _calculate_similar_face(candidates[loser.index], loser.index, excluded_persons_);
      if (best.person_id == -1) break;
    }
  }

  // Pass 2: decide for each face what is stored, then tell it.
  for (int i = 0; i < n; ++i) {
    FaceResult claim;
    claim.similarity = 0.0f;
    for (const auto& [person, result] : claims)
      if (result.index == i) claim = result;
    const cv::Mat& image = batch_images_[i];
    if (image.cols != image.rows) continue;
    int person = claim.person_id;
    int face_id = -1;
    const bool usable = HasFeatureWidth(batch_features_[i]);
    const Candidates& mine = candidates[i];
    if (person != -1) {
      const double similarity = static_cast<double>(claim.similarity);
      const bool store_face = usable && image.cols >= FaceRecognitionDatabase::kSmallFaceWidth && !recognize_only &&
                              _check_results_significance(mine) &&
                              _check_results_significance_single(mine, claim.similarity) &&
                              (batch_guessed_[i] == -1 || batch_guessed_[i] == person) && similarity >= kAddFaceLow &&
                              similarity <= kAddFaceHigh;
      if (store_face) {
        std::lock_guard lock(store_mutex_);
        face_id = store_->insert_face(image, batch_features_[i], similar[i], person, false);
      }
    } else if (usable && !recognize_only) {
      bool close_candidate = false;
      for (const auto& [similarity, result] : mine) close_candidate = close_candidate || similarity > kNewPersonCeiling;
      if (!close_candidate) {
        // Together or not at all: an unknown person without a face could never be matched.
        std::lock_guard lock(store_mutex_);
        if (store_->begin_transaction()) {
          const PersonRecord record = store_->insert_unknown_person();
          face_id = record.id == -1 ? -1 : store_->insert_face(image, batch_features_[i], similar[i], record.id, true);
          if (store_->end_transaction(face_id != -1)) person = record.id;
          else face_id = -1;
        }
      }
    }
    bool hidden = false;
    {
      std::lock_guard lock(store_mutex_);
      hidden = store_->is_person_hidden(person);
      if (person != -1) store_->update_person_timestamp(person);
    }
    KETREL_LOGF(VERBOSE, "idx %d get similar face for rect id %d with person(%d), similarity %f, guess person(%d)", i,
                batch_rect_ids_[i], person, static_cast<double>(claim.similarity), batch_guessed_[i]);
    RecognizeCallback* callback = callback_.load();
    if (!hidden && callback) callback->OnRecognizeDone(batch_rect_ids_[i], person, face_id);
  }
}

FaceRecognizer::Candidates FaceRecognizer::_calculate_similar_faces(const SimilarFaces& similar, int index,
                                                                    int guessed_person_id) {
  std::map<int, FaceResult> best_per_person;
  for (const auto& [face_id, result] : similar) {
    if (!(static_cast<double>(result.similarity) > kCandidateFloor)) continue;
    auto kept = best_per_person.find(result.person_id);
    if (kept == best_per_person.end() || result.similarity > kept->second.similarity)
      best_per_person[result.person_id] = result;
  }
  Candidates candidates;
  for (const auto& [person, result] : best_per_person) {
    FaceResult entry;
    entry.face_id = result.face_id;
    entry.person_id = person;
    entry.similarity = result.similarity;
    entry.index = index;
    entry.guess_person = person == guessed_person_id;
    candidates[result.similarity] = entry;
    KETREL_LOGF(VERBOSE, "index %d, person: %d, update max similarity: %f", index, person,
                static_cast<double>(result.similarity));
  }
  return candidates;
}

FaceResult FaceRecognizer::_calculate_similar_face(const Candidates& candidates, int index,
                                                   const std::set<int>& excluded) {
  FaceResult result;
  result.index = index;
  if (candidates.empty() || !_check_results_significance(candidates)) return result;
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    if (excluded.count(it->second.person_id)) continue;
    result.face_id = it->second.face_id;
    result.person_id = it->second.person_id;
    result.similarity = it->second.similarity;
    KETREL_LOGF(VERBOSE, "face id %d, person id: %d, similarity: %f", result.face_id, result.person_id,
                static_cast<double>(result.similarity));
    break;
  }
  return result;
}

bool FaceRecognizer::_check_results_significance(const Candidates& candidates) {
  if (candidates.size() < 2) return true;
  auto highest = candidates.rbegin();
  auto second = std::next(highest);
  return static_cast<double>(highest->first) * kSignificanceRatio > static_cast<double>(second->first);
}

bool FaceRecognizer::_check_results_significance_single(const Candidates& candidates, float similarity) {
  if (candidates.size() < 2) return true;
  const float highest = candidates.rbegin()->first;
  if (highest == similarity) return true;
  KETREL_LOGF(VERBOSE, "similarity 1: %f, similarity 2: %f", static_cast<double>(highest),
              static_cast<double>(similarity));
  return static_cast<double>(highest) * kSignificanceRatio > static_cast<double>(similarity);
}

// ---- store-facing operations ----

void FaceRecognizer::CopyText(char (&field)[kKetrelTextSize], const std::string& text) {
  std::memset(field, 0, kKetrelTextSize);
  std::memcpy(field, text.c_str(), std::min(std::strlen(text.c_str()), static_cast<size_t>(kKetrelTextSize - 1)));
}

std::string FaceRecognizer::ReadText(const char (&field)[kKetrelTextSize]) {
  return std::string(field, strnlen(field, kKetrelTextSize - 1));
}

void FaceRecognizer::ConvertPerson(const PersonRecord& record, PersonInfo& out) const {
  out = PersonInfo{};
  out.person_id = record.id;
  CopyText(out.name, record.name);
  CopyText(out.company, record.company);
  CopyText(out.title, record.title);
  out.timestamp = record.timestamp;
  out.thumbnail_face_id = store_ && record.id != -1 ? store_->query_thumbnail_face_id(record.id) : -1;
  out.is_hidden = record.hidden;
}

void FaceRecognizer::ConvertFace(const FaceRecord& record, FaceInfo& out) const {
  out = FaceInfo{};
  out.face_id = record.id;
  CopyText(out.image_path, store_ ? store_->get_face_image_path(record.id) : std::string());
  out.person_id = record.person_id;
  out.width = record.width;
  out.height = record.height;
}

void FaceRecognizer::GetPersonInfo(int32_t person_id, PersonInfo& out) {
  std::lock_guard lock(store_mutex_);
  PersonRecord record;
  if (store_) store_->query_person(record, person_id);
  ConvertPerson(record, out);
}

void FaceRecognizer::GetFaceInfo(int32_t face_id, FaceInfo& out) {
  std::lock_guard lock(store_mutex_);
  FaceRecord record;
  if (store_) store_->query_face(record, face_id);
  ConvertFace(record, out);
}

void FaceRecognizer::GetAllPersonInfos(std::vector<PersonInfo>& out) {
  std::lock_guard lock(store_mutex_);
  out.clear();
  if (!store_) return;
  std::vector<PersonRecord> persons;
  store_->query_all_person(persons);
  out.resize(persons.size());
  for (size_t i = 0; i < persons.size(); ++i) ConvertPerson(persons[i], out[i]);
}

void FaceRecognizer::GetAllFaceInfosOfPerson(std::vector<FaceInfo>& out, int32_t person_id) {
  std::lock_guard lock(store_mutex_);
  out.clear();
  if (!store_) return;
  std::vector<FaceRecord> faces;
  store_->query_faces_by_person(faces, person_id);
  out.resize(faces.size());
  for (size_t i = 0; i < faces.size(); ++i) ConvertFace(faces[i], out[i]);
}

bool FaceRecognizer::UpdatePersonInfo(int32_t, const PersonInfo& info) {
  PersonRecord record;
  record.id = info.person_id;
  record.name = ReadText(info.name);
  record.company = ReadText(info.company);
  record.title = ReadText(info.title);
  std::lock_guard lock(store_mutex_);
  return store_ && store_->update_person(record);
}

bool FaceRecognizer::DeletePerson(int32_t person_id) {
  std::lock_guard lock(store_mutex_);
  return store_ && store_->delete_person(person_id);
}

bool FaceRecognizer::DeleteFace(int32_t face_id) {
  std::lock_guard lock(store_mutex_);
  return store_ && store_->delete_face(face_id, false);
}

bool FaceRecognizer::DeleteFaces(const std::vector<int>& face_ids) {
  std::lock_guard lock(store_mutex_);
  return store_ && store_->delete_faces(face_ids, false);
}

void FaceRecognizer::RemoveUnnamedPerson() {
  std::lock_guard lock(store_mutex_);
  if (store_) store_->remove_all_unknown_person();
}

bool FaceRecognizer::ChangePersonThumbnailFace(int32_t person_id, int32_t face_id) {
  std::lock_guard lock(store_mutex_);
  return store_ && store_->update_person_thumbnail(person_id, face_id);
}

bool FaceRecognizer::MergePerson(int32_t person_id, int32_t target_person_id) {
  std::lock_guard lock(store_mutex_);
  return store_ && store_->merge_person_to_person(person_id, target_person_id);
}

bool FaceRecognizer::UpdateFacePerson(int32_t face_id, int32_t person_id) {
  std::lock_guard lock(store_mutex_);
  return store_ && store_->update_face_person(face_id, person_id);
}

bool FaceRecognizer::SetPersonHidden(int32_t person_id, bool hidden) {
  std::lock_guard lock(store_mutex_);
  return store_ && store_->update_person_hidden(person_id, hidden);
}

bool FaceRecognizer::ClearDatabase() {
  std::lock_guard lock(store_mutex_);
  return store_ && store_->clear_database();
}
