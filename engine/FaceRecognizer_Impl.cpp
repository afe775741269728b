#include "FaceRecognizer_Impl.h"

#include <algorithm>
#include <exception>

#include "FaceRecognizer/FaceLog.h"

namespace {

std::vector<float> CopyFeatures(const float* features, int32_t count) {
  if (!features || count <= 0) return {};
  return std::vector<float>(features, features + count);
}

// Nothing thrown inside may cross the library boundary.
template <class Body, class Result>
Result Guarded(const char* operation, Result fallback, Body body) {
  try {
    return body();
  } catch (const std::exception& e) {
    KETREL_LOGF(ERROR, "%s failed: %s", operation, e.what());
  } catch (...) {
    KETREL_LOGF(ERROR, "%s failed", operation);
  }
  return fallback;
}

template <class Body>
void Guarded(const char* operation, Body body) {
  Guarded(operation, 0, [&] {
    body();
    return 0;
  });
}

}  // namespace

FaceRecognizer_Impl::~FaceRecognizer_Impl() { Guarded("~FaceRecognizer_Impl", [&] { recognizer_.Stop(); }); }

bool FaceRecognizer_Impl::Initialize(const char* folder) {
  if (!folder) {
    KETREL_LOGF(ERROR, "parameters are nullptr");
    return false;
  }
  return Guarded("Initialize", false, [&] { return recognizer_.Run(folder); });
}

void FaceRecognizer_Impl::Stop() {
  Guarded("Stop", [&] { recognizer_.Stop(); });
}

void FaceRecognizer_Impl::SetRecognizeCallback(RecognizeCallback* callback) {
  recognizer_.SetRecognizeCallback(callback);
}

void FaceRecognizer_Impl::Inference(const uint8_t* crop, int32_t width, int32_t height, int32_t frame_id,
                                    int32_t faces_in_frame, int32_t rect_id, int32_t guess_person_id,
                                    bool recognize_only) {
  Guarded("Inference", [&] {
    recognizer_.InferenceFace(crop, width, height, frame_id, faces_in_frame, rect_id, guess_person_id, recognize_only);
  });
}

void FaceRecognizer_Impl::Inference(const float* features, int32_t feature_count, const uint8_t* crop,
                                    int32_t width, int32_t height, int32_t frame_id, int32_t faces_in_frame,
                                    int32_t rect_id, int32_t guess_person_id, bool recognize_only) {
  Guarded("Inference", [&] {
    recognizer_.InferenceFace(CopyFeatures(features, feature_count), crop, width, height, frame_id, faces_in_frame,
                              rect_id, guess_person_id, recognize_only);
  });
}

void FaceRecognizer_Impl::RegisterFaceAsPerson(const uint8_t* crop, int32_t width, int32_t height,
                                               const PersonInfo& info) {
  Guarded("RegisterFaceAsPerson", [&] { recognizer_.RegisterFaceAsPerson(crop, width, height, info); });
}

void FaceRecognizer_Impl::RegisterFaceAsPerson(const float* features, int32_t feature_count, const uint8_t* crop,
                                               int32_t width, int32_t height, const PersonInfo& info) {
  Guarded("RegisterFaceAsPerson", [&] {
    recognizer_.RegisterFaceAsPerson(CopyFeatures(features, feature_count), crop, width, height, info);
  });
}

void FaceRecognizer_Impl::MergeFaceToPerson(const uint8_t* crop, int32_t width, int32_t height, int32_t person_id) {
  Guarded("MergeFaceToPerson", [&] { recognizer_.MergeFaceToPerson(crop, width, height, person_id); });
}

void FaceRecognizer_Impl::MergeFaceToPerson(const float* features, int32_t feature_count, const uint8_t* crop,
                                            int32_t width, int32_t height, int32_t person_id) {
  Guarded("MergeFaceToPerson", [&] {
    recognizer_.MergeFaceToPerson(CopyFeatures(features, feature_count), crop, width, height, person_id);
  });
}

void FaceRecognizer_Impl::GetPersonInfo(int32_t person_id, PersonInfo& info) {
  Guarded("GetPersonInfo", [&] { recognizer_.GetPersonInfo(person_id, info); });
}

void FaceRecognizer_Impl::GetFaceInfo(int32_t face_id, FaceInfo& info) {
  Guarded("GetFaceInfo", [&] { recognizer_.GetFaceInfo(face_id, info); });
}

int32_t FaceRecognizer_Impl::GetAllPersonInfosCount(int32_t* count) {
  return Guarded("GetAllPersonInfosCount", 0, [&] {
    std::lock_guard lock(snapshot_mutex_);
    person_snapshot_.clear();
    recognizer_.GetAllPersonInfos(person_snapshot_);
    const auto size = static_cast<int32_t>(person_snapshot_.size());
    if (count) *count = size;
    return size;
  });
}

void FaceRecognizer_Impl::GetAllPersonInfosContent(PersonInfo* infos, int32_t n) {
  if (!infos || n < 1) return;
  std::lock_guard lock(snapshot_mutex_);
  const size_t copied = std::min(static_cast<size_t>(n), person_snapshot_.size());
  std::copy_n(person_snapshot_.begin(), copied, infos);
}

int32_t FaceRecognizer_Impl::GetAllFaceInfosCountByPerson(int32_t* count, int32_t person_id) {
  return Guarded("GetAllFaceInfosCountByPerson", 0, [&] {
    std::lock_guard lock(snapshot_mutex_);
    face_snapshot_.clear();
    recognizer_.GetAllFaceInfosOfPerson(face_snapshot_, person_id);
    const auto size = static_cast<int32_t>(face_snapshot_.size());
    if (count) *count = size;
    return size;
  });
}

void FaceRecognizer_Impl::GetAllFaceInfosContentByPerson(FaceInfo* infos, int32_t n) {
  if (!infos || n < 1) return;
  std::lock_guard lock(snapshot_mutex_);
  const size_t copied = std::min(static_cast<size_t>(n), face_snapshot_.size());
  std::copy_n(face_snapshot_.begin(), copied, infos);
}

bool FaceRecognizer_Impl::UpdatePersonInfo(int32_t person_id, const PersonInfo& info) {
  return Guarded("UpdatePersonInfo", false, [&] { return recognizer_.UpdatePersonInfo(person_id, info); });
}

bool FaceRecognizer_Impl::DeletePerson(int32_t person_id) {
  return Guarded("DeletePerson", false, [&] { return recognizer_.DeletePerson(person_id); });
}

bool FaceRecognizer_Impl::DeleteFace(int32_t face_id) {
  return Guarded("DeleteFace", false, [&] { return recognizer_.DeleteFace(face_id); });
}

bool FaceRecognizer_Impl::DeleteFaces(const int32_t* face_ids, int32_t count) {
  return Guarded("DeleteFaces", false, [&] {
    std::lock_guard lock(snapshot_mutex_);
    face_ids_.clear();
    if (face_ids && count > 0) face_ids_.assign(face_ids, face_ids + count);
    return recognizer_.DeleteFaces(face_ids_);
  });
}

void FaceRecognizer_Impl::RemoveUnnamedPerson() {
  Guarded("RemoveUnnamedPerson", [&] { recognizer_.RemoveUnnamedPerson(); });
}

bool FaceRecognizer_Impl::ChangePersonThumbnailFace(int32_t person_id, int32_t face_id) {
  return Guarded("ChangePersonThumbnailFace", false,
                 [&] { return recognizer_.ChangePersonThumbnailFace(person_id, face_id); });
}

bool FaceRecognizer_Impl::MergePerson(int32_t person_id, int32_t target_person_id) {
  return Guarded("MergePerson", false, [&] { return recognizer_.MergePerson(person_id, target_person_id); });
}

bool FaceRecognizer_Impl::CorrectFace(int32_t face_id, int32_t person_id) {
  return Guarded("CorrectFace", false, [&] { return recognizer_.UpdateFacePerson(face_id, person_id); });
}

bool FaceRecognizer_Impl::SetPersonHidden(int32_t person_id, bool hidden) {
  return Guarded("SetPersonHidden", false, [&] { return recognizer_.SetPersonHidden(person_id, hidden); });
}

bool FaceRecognizer_Impl::ClearDatabase() {
  return Guarded("ClearDatabase", false, [&] { return recognizer_.ClearDatabase(); });
}
