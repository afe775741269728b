#pragma once

// The face recognizer: a worker that matches face crops against stored faces and tells a
// callback, and queries and edits of the person and face store. Created and released only through
// CreateIKetrelRecognizerObject and ReleaseIKetrelRecognizerObject.

#include <cstdint>

#include "KetrelRecognizerTypes.h"

// Implemented by the caller; every operation runs on the recognizer's worker thread with no lock
// held, so it may call back into the recognizer. A register or merge job refused when queued is
// told its -1 result at once, on the caller's thread, inside the queueing call.
class RecognizeCallback {
 public:
  virtual ~RecognizeCallback() = default;
  // Once per face of a completed frame (person -1: none; face -1: nothing stored). Not told for
  // hidden persons.
  virtual void OnRecognizeDone(int32_t rect_id, int32_t person_id, int32_t face_id) = 0;
  virtual void OnRegisterDone(int32_t person_id, int32_t face_id) = 0;
  virtual void OnMergeDone(int32_t person_id, int32_t face_id) = 0;
  virtual void OnPersonRemoved(int32_t person_id) = 0;
};

class IKETREL_FACE_RECOGNIZER {
 public:
  virtual ~IKETREL_FACE_RECOGNIZER() = default;

  // `folder` is absolute and ends with '/': the database "fr.db" and the face images go right
  // after it. False when the store cannot be opened there, or the file there is damaged or not a
  // face store (it is then left untouched); the recognizer then refuses new jobs until Stop.
  virtual bool Initialize(const char* folder) = 0;
  virtual void Stop() = 0;
  virtual void SetRecognizeCallback(RecognizeCallback* callback) = 0;

  // Crops are NV12, width x height luma bytes then width x height / 2 interleaved chroma bytes,
  // width and height positive, even and at most 8192. Features are 128 finite values, not all
  // zero; others are stored nowhere. A bad crop, a full queue (64 jobs) or a recognizer that could
  // not start refuses the job with a log line; jobs queued while stopped wait for Initialize.
  virtual void Inference(const uint8_t* crop, int32_t width, int32_t height, int32_t frame_id, int32_t faces_in_frame,
                         int32_t rect_id, int32_t guess_person_id, bool recognize_only) = 0;
  virtual void Inference(const float* features, int32_t feature_count, const uint8_t* crop, int32_t width,
                         int32_t height, int32_t frame_id, int32_t faces_in_frame, int32_t rect_id,
                         int32_t guess_person_id, bool recognize_only) = 0;
  virtual void RegisterFaceAsPerson(const uint8_t* crop, int32_t width, int32_t height, const PersonInfo& info) = 0;
  virtual void RegisterFaceAsPerson(const float* features, int32_t feature_count, const uint8_t* crop, int32_t width,
                                    int32_t height, const PersonInfo& info) = 0;
  virtual void MergeFaceToPerson(const uint8_t* crop, int32_t width, int32_t height, int32_t person_id) = 0;
  virtual void MergeFaceToPerson(const float* features, int32_t feature_count, const uint8_t* crop, int32_t width,
                                 int32_t height, int32_t person_id) = 0;

  // Unknown ids (and every call without a store) give blank records.
  virtual void GetPersonInfo(int32_t person_id, PersonInfo& info) = 0;
  virtual void GetFaceInfo(int32_t face_id, FaceInfo& info) = 0;
  // Count first (written to `count` when it is not null, and returned), then content with an
  // array of that many records.
  virtual int32_t GetAllPersonInfosCount(int32_t* count) = 0;
  virtual void GetAllPersonInfosContent(PersonInfo* infos, int32_t n) = 0;
  virtual int32_t GetAllFaceInfosCountByPerson(int32_t* count, int32_t person_id) = 0;
  virtual void GetAllFaceInfosContentByPerson(FaceInfo* infos, int32_t n) = 0;

  virtual bool UpdatePersonInfo(int32_t person_id, const PersonInfo& info) = 0;
  virtual bool DeletePerson(int32_t person_id) = 0;
  virtual bool DeleteFace(int32_t face_id) = 0;
  virtual bool DeleteFaces(const int32_t* face_ids, int32_t count) = 0;
  virtual void RemoveUnnamedPerson() = 0;
  virtual bool ChangePersonThumbnailFace(int32_t person_id, int32_t face_id) = 0;
  virtual bool MergePerson(int32_t person_id, int32_t target_person_id) = 0;
  virtual bool CorrectFace(int32_t face_id, int32_t person_id) = 0;
  virtual bool SetPersonHidden(int32_t person_id, bool hidden) = 0;
  virtual bool ClearDatabase() = 0;
};
