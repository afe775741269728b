#pragma once

#include <mutex>
#include <vector>

#include "FaceRecognizer/FaceRecognizer.h"
#include "IKETREL_FACE_RECOGNIZER.h"

// The recognizer behind the exported interface: forwards to one FaceRecognizer and keeps the
// snapshots that the count and content pairs copy from.
class FaceRecognizer_Impl : public IKETREL_FACE_RECOGNIZER {
 public:
  FaceRecognizer_Impl() = default;
  ~FaceRecognizer_Impl() override;

  bool Initialize(const char* folder) override;
  void Stop() override;
  void SetRecognizeCallback(RecognizeCallback* callback) override;

  void Inference(const uint8_t* crop, int32_t width, int32_t height, int32_t frame_id, int32_t faces_in_frame,
                 int32_t rect_id, int32_t guess_person_id, bool recognize_only) override;
  void Inference(const float* features, int32_t feature_count, const uint8_t* crop, int32_t width, int32_t height,
                 int32_t frame_id, int32_t faces_in_frame, int32_t rect_id, int32_t guess_person_id,
                 bool recognize_only) override;
  void RegisterFaceAsPerson(const uint8_t* crop, int32_t width, int32_t height, const PersonInfo& info) override;
  void RegisterFaceAsPerson(const float* features, int32_t feature_count, const uint8_t* crop, int32_t width,
                            int32_t height, const PersonInfo& info) override;
  void MergeFaceToPerson(const uint8_t* crop, int32_t width, int32_t height, int32_t person_id) override;
  void MergeFaceToPerson(const float* features, int32_t feature_count, const uint8_t* crop, int32_t width,
                         int32_t height, int32_t person_id) override;

  void GetPersonInfo(int32_t person_id, PersonInfo& info) override;
  void GetFaceInfo(int32_t face_id, FaceInfo& info) override;
  int32_t GetAllPersonInfosCount(int32_t* count) override;
  void GetAllPersonInfosContent(PersonInfo* infos, int32_t n) override;
  int32_t GetAllFaceInfosCountByPerson(int32_t* count, int32_t person_id) override;
  void GetAllFaceInfosContentByPerson(FaceInfo* infos, int32_t n) override;

  bool UpdatePersonInfo(int32_t person_id, const PersonInfo& info) override;
  bool DeletePerson(int32_t person_id) override;
  bool DeleteFace(int32_t face_id) override;
  bool DeleteFaces(const int32_t* face_ids, int32_t count) override;
  void RemoveUnnamedPerson() override;
  bool ChangePersonThumbnailFace(int32_t person_id, int32_t face_id) override;
  bool MergePerson(int32_t person_id, int32_t target_person_id) override;
  bool CorrectFace(int32_t face_id, int32_t person_id) override;
  bool SetPersonHidden(int32_t person_id, bool hidden) override;
  bool ClearDatabase() override;

 private:
  FaceRecognizer recognizer_;
  std::mutex snapshot_mutex_;
  std::vector<PersonInfo> person_snapshot_;
  std::vector<FaceInfo> face_snapshot_;
  std::vector<int> face_ids_;
};
