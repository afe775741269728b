// The recognition worker: lifecycle, queued jobs, register and merge jobs against a real store.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "CapturingLogSink.h"
#include "FaceRecognizer/FaceRecognizer.h"
#include "FaceTestSupport.h"
#include "LogHelper/LogMessage.h"
#include "SampleSupport.h"

using facetest::Nv12;
using facetest::RecordingCallback;
using facetest::StoreFolder;
using facetest::WithCosineToAxis0;
using Event = RecordingCallback::Event;

namespace {

PersonInfo Info(const std::string& name) {
  PersonInfo info;
  FaceRecognizer::CopyText(info.name, name);
  return info;
}

class WorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogMessage::AddLogSink(&sink_);
    recognizer_.SetRecognizeCallback(&callback_);
  }
  void TearDown() override {
    recognizer_.Stop();
    LogMessage::AddLogSink(nullptr);
  }
  // Named persons with one thumbnail face each, written before the recognizer opens the folder.
  std::vector<int> Seed(const std::vector<std::vector<float>>& faces) {
    FaceRecognitionDatabase store(folder_.prefix());
    std::vector<int> persons;
    for (size_t i = 0; i < faces.size(); ++i) {
      const int person = store.insert_person("Seed" + std::to_string(i), "", "").id;
      FaceRecognitionDatabase::SimilarFaces none;
      store.insert_face(facetest::Crop(80, 80), faces[i], none, person, true);
      persons.push_back(person);
    }
    return persons;
  }
  // Queues a job that the worker answers at once without touching the store; waiting for it
  // means every job queued before it is done.
  void Drain() {
    const std::vector<uint8_t> crop = Nv12(8, 8);
    recognizer_.MergeFaceToPerson(std::vector<float>{1.0f}, crop.data(), 8, 8, marker_);
    ASSERT_TRUE(callback_.WaitForMarker(marker_));
    --marker_;
  }
  std::vector<Event> EventsBeforeDrain() { return callback_.EventsBeforeMarker(); }
  void Register(const std::vector<float>& features, const std::string& name) {
    recognizer_.RegisterFaceAsPerson(features, crop_.data(), 80, 80, Info(name));
  }
  void Merge(const std::vector<float>& features, int target) {
    recognizer_.MergeFaceToPerson(features, crop_.data(), 80, 80, target);
  }
  int FaceCount(int person) {
    std::vector<FaceInfo> faces;
    recognizer_.GetAllFaceInfosOfPerson(faces, person);
    return static_cast<int>(faces.size());
  }

  StoreFolder folder_;
  CapturingLogSink sink_;
  RecordingCallback callback_;
  FaceRecognizer recognizer_;
  std::vector<uint8_t> crop_ = Nv12(80, 80);
  int marker_ = -1000;
};

TEST_F(WorkerTest, RegisteringAnIdenticalFaceReplacesItsOnlyPerson) {
  const auto v = WithCosineToAxis0(0.6, 1);
  const int old_person = Seed({v})[0];
  ASSERT_TRUE(recognizer_.Run(folder_.prefix()));
  Register(v, "New");
  ASSERT_TRUE(callback_.WaitForCount(2));
  const auto events = callback_.Events();
  EXPECT_EQ(events[0], (Event{RecordingCallback::kRemoved, old_person, 0, 0}));
  ASSERT_EQ(events[1].kind, RecordingCallback::kRegister);
  const int person = events[1].a;
  const int face = events[1].b;
  EXPECT_NE(person, old_person);
  PersonInfo info;
  recognizer_.GetPersonInfo(person, info);
  EXPECT_STREQ(info.name, "New");
  EXPECT_EQ(info.thumbnail_face_id, face);
  EXPECT_GT(info.timestamp, 0);
  recognizer_.GetPersonInfo(old_person, info);
  EXPECT_EQ(info.person_id, -1);
  EXPECT_TRUE(sink_.Contains("got same face, similarity"));
  EXPECT_TRUE(folder_.exists("face_" + std::to_string(face) + ".png"));
}

TEST_F(WorkerTest, RegisterWithoutNameMakesAnUnknownPerson) {
  ASSERT_TRUE(recognizer_.Run(folder_.prefix()));
  Register(WithCosineToAxis0(0.6, 1), "");
  ASSERT_TRUE(callback_.WaitForCount(1));
  PersonInfo info;
  recognizer_.GetPersonInfo(callback_.Events()[0].a, info);
  EXPECT_STREQ(info.name, "Unknown_1");
  EXPECT_EQ(FaceCount(info.person_id), 1);
}

TEST_F(WorkerTest, MergeMovesAFaceOnlyWhenItBelongsElsewhere) {
  const auto in_target = WithCosineToAxis0(0.5, 1);
  const auto elsewhere = WithCosineToAxis0(0.5, 2);
  const auto persons = Seed({in_target, elsewhere, WithCosineToAxis0(0.5, 3)});
  const int target = persons[0], other = persons[1], spare = persons[2];
  ASSERT_TRUE(recognizer_.Run(folder_.prefix()));

  Merge(in_target, target);               // already there
  Merge(WithCosineToAxis0(0.5, 9), -1);   // no target, no identical face
  Merge(elsewhere, 4242);                 // target not stored: must not lose the face
  Drain();
  EXPECT_EQ(EventsBeforeDrain(), (std::vector<Event>{{RecordingCallback::kMerge, 4242, -1, 0}}));
  EXPECT_TRUE(sink_.Contains("the face has been in person " + std::to_string(target) + ", do nothing"));
  EXPECT_TRUE(sink_.Contains("the face has been in person -1, do nothing"));
  EXPECT_EQ(FaceCount(target), 1);
  EXPECT_EQ(FaceCount(other), 1);

  callback_.Clear();
  Merge(elsewhere, spare);
  Drain();
  const auto events = EventsBeforeDrain();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], (Event{RecordingCallback::kRemoved, other, 0, 0}));
  EXPECT_EQ(events[1].kind, RecordingCallback::kMerge);
  EXPECT_EQ(events[1].a, spare);
  EXPECT_EQ(FaceCount(spare), 2);
  PersonInfo info;
  recognizer_.GetPersonInfo(spare, info);
  EXPECT_EQ(info.thumbnail_face_id, events[1].b);
  recognizer_.GetPersonInfo(other, info);
  EXPECT_EQ(info.person_id, -1);
}

TEST_F(WorkerTest, JobsWithoutUsableFeaturesNeverReachTheStore) {
  const int person = Seed({WithCosineToAxis0(0.5, 1)})[0];
  ASSERT_TRUE(recognizer_.Run(folder_.prefix()));
  recognizer_.RegisterFaceAsPerson(crop_.data(), 80, 80, Info("NoFeatures"));
  recognizer_.MergeFaceToPerson(crop_.data(), 80, 80, person);
  recognizer_.InferenceFace(crop_.data(), 80, 80, 1, 1, 7, -1, false);
  Register(std::vector<float>(127, 0.5f), "Short");
  recognizer_.InferenceFace(std::vector<float>(129, 0.5f), crop_.data(), 80, 80, 2, 1, 8, -1, false);
  Drain();
  EXPECT_EQ(EventsBeforeDrain(), (std::vector<Event>{{RecordingCallback::kRegister, -1, -1, 0},
                                                     {RecordingCallback::kMerge, person, -1, 0},
                                                     {RecordingCallback::kRecognize, 7, -1, -1},
                                                     {RecordingCallback::kRegister, -1, -1, 0},
                                                     {RecordingCallback::kRecognize, 8, -1, -1}}));
  std::vector<PersonInfo> persons;
  recognizer_.GetAllPersonInfos(persons);
  EXPECT_EQ(persons.size(), 1u);
  EXPECT_EQ(FaceCount(person), 1);
}

TEST_F(WorkerTest, PathJobsLoadTheirFile) {
  const std::string image = folder_.file("probe.png");
  ASSERT_TRUE(cv::imwrite(image, facetest::Crop(64, 48)));
  ASSERT_TRUE(recognizer_.Run(folder_.prefix()));
  recognizer_.RegisterFaceAsPerson(image, 64, 48, Info("FromFile"));
  recognizer_.MergeFaceToPerson(folder_.file("missing.png"), 64, 48, 1);
  Drain();
  EXPECT_TRUE(sink_.Contains("load image from image path, size: 64, 48"));
  EXPECT_TRUE(sink_.Contains("no image loaded"));
  // The file has no features of its own, so nothing is registered; the unreadable one is dropped.
  EXPECT_EQ(EventsBeforeDrain(), (std::vector<Event>{{RecordingCallback::kRegister, -1, -1, 0}}));
}

TEST_F(WorkerTest, BadCropsAreRefusedWhenQueued) {
  const PersonInfo info = Info("x");
  recognizer_.RegisterFaceAsPerson(nullptr, 80, 80, info);
  recognizer_.RegisterFaceAsPerson(crop_.data(), 81, 80, info);
  recognizer_.RegisterFaceAsPerson(crop_.data(), 0, 80, info);
  recognizer_.MergeFaceToPerson(crop_.data(), 80, -2, 4);
  recognizer_.MergeFaceToPerson(crop_.data(), 80, 100000, 5);
  recognizer_.InferenceFace(crop_.data(), 100000, 80, 1, 1, 1, -1, false);
  recognizer_.InferenceFace(nullptr, 80, 80, 1, 1, 2, -1, false);
  EXPECT_EQ(recognizer_.queued_job_count(), 0u);
  EXPECT_TRUE(sink_.Contains("invalid face crop"));
  // The register and merge callers still hear back; inference faces are only dropped.
  EXPECT_EQ(callback_.Events(), (std::vector<Event>{{RecordingCallback::kRegister, -1, -1, 0},
                                                    {RecordingCallback::kRegister, -1, -1, 0},
                                                    {RecordingCallback::kRegister, -1, -1, 0},
                                                    {RecordingCallback::kMerge, 4, -1, 0},
                                                    {RecordingCallback::kMerge, 5, -1, 0}}));
}

TEST_F(WorkerTest, QueueIsBoundedAndANotStartedRecognizerRefusesJobs) {
  const auto v = WithCosineToAxis0(0.6, 1);
  for (size_t i = 0; i < FaceRecognizer::kMaxQueuedJobs + 3; ++i) Register(v, "Waiting");
  recognizer_.InferenceFace(v, crop_.data(), 80, 80, 1, 1, 9, -1, false);
  EXPECT_EQ(recognizer_.queued_job_count(), FaceRecognizer::kMaxQueuedJobs);
  EXPECT_TRUE(sink_.Contains("face job queue is full"));
  EXPECT_EQ(callback_.Events(), std::vector<Event>(3, Event{RecordingCallback::kRegister, -1, -1, 0}));

  callback_.Clear();
  EXPECT_FALSE(recognizer_.Run(folder_.file("missing/")));
  Merge(v, 3);
  EXPECT_TRUE(sink_.Contains("face recognizer is not started: job refused"));
  EXPECT_EQ(callback_.Events(), (std::vector<Event>{{RecordingCallback::kMerge, 3, -1, 0}}));
  EXPECT_EQ(recognizer_.queued_job_count(), FaceRecognizer::kMaxQueuedJobs);
  recognizer_.Stop();
}

TEST_F(WorkerTest, FailedFaceInsertKeepsNoRegisteredPerson) {
  ASSERT_TRUE(recognizer_.Run(folder_.prefix()));
  facetest::Sql(folder_.file("fr.db"),
                "CREATE TRIGGER no_insert BEFORE INSERT ON face BEGIN SELECT RAISE(ABORT, 'refused'); END");
  Register(WithCosineToAxis0(0.6, 1), "Named");
  Drain();
  EXPECT_EQ(EventsBeforeDrain(), (std::vector<Event>{{RecordingCallback::kRegister, -1, -1, 0}}));
  std::vector<PersonInfo> persons;
  recognizer_.GetAllPersonInfos(persons);
  EXPECT_TRUE(persons.empty());
  EXPECT_EQ(facetest::Sql(folder_.file("fr.db"), "SELECT COUNT(*) FROM person"), "0");
}

TEST_F(WorkerTest, FeaturesWithoutAFiniteDirectionStoreNothing) {
  const int person = Seed({WithCosineToAxis0(0.5, 1)})[0];
  ASSERT_TRUE(recognizer_.Run(folder_.prefix()));
  std::vector<float> nan = WithCosineToAxis0(0.5, 2), inf = nan;
  nan[3] = std::numeric_limits<float>::quiet_NaN();
  inf[3] = std::numeric_limits<float>::infinity();
  const std::vector<float> zero(128, 0.0f);
  int rect = 0;
  for (const auto& bad : {nan, inf, zero}) {
    Register(bad, "Named");
    Merge(bad, person);
    // Twice: each used to make a new unknown person.
    for (int frame = 0; frame < 2; ++frame)
      recognizer_.InferenceFace(bad, crop_.data(), 80, 80, 100 + rect, 1, rect, -1, false), ++rect;
  }
  Drain();
  std::vector<Event> expected;
  for (int k = 0; k < 3; ++k) {
    expected.push_back({RecordingCallback::kRegister, -1, -1, 0});
    expected.push_back({RecordingCallback::kMerge, person, -1, 0});
    expected.push_back({RecordingCallback::kRecognize, 2 * k, -1, -1});
    expected.push_back({RecordingCallback::kRecognize, 2 * k + 1, -1, -1});
  }
  EXPECT_EQ(EventsBeforeDrain(), expected);
  std::vector<PersonInfo> persons;
  recognizer_.GetAllPersonInfos(persons);
  EXPECT_EQ(persons.size(), 1u);
  EXPECT_EQ(FaceCount(person), 1);
}

TEST_F(WorkerTest, LifecycleKeepsQueuedJobsForTheNextRun) {
  Register(WithCosineToAxis0(0.6, 1), "Queued");
  EXPECT_EQ(recognizer_.queued_job_count(), 1u);
  EXPECT_FALSE(recognizer_.IsRunning());

  // A folder that cannot hold a database: not started, the job waits.
  EXPECT_FALSE(recognizer_.Run(folder_.file("missing/")));
  EXPECT_EQ(recognizer_.state(), FaceRecognizer::kNotStarted);
  recognizer_.Stop();
  EXPECT_EQ(recognizer_.queued_job_count(), 1u);

  ASSERT_TRUE(recognizer_.Run(folder_.prefix()));
  EXPECT_TRUE(recognizer_.IsRunning());
  ASSERT_TRUE(callback_.WaitForCount(1));
  EXPECT_EQ(callback_.Events()[0].kind, RecordingCallback::kRegister);
  EXPECT_NE(callback_.Events()[0].b, -1);

  // Running again without a stop restarts on the new folder with one worker.
  StoreFolder second;
  ASSERT_TRUE(recognizer_.Run(second.prefix()));
  Drain();
  std::vector<PersonInfo> persons;
  recognizer_.GetAllPersonInfos(persons);
  EXPECT_TRUE(persons.empty());

  recognizer_.Stop();
  EXPECT_EQ(recognizer_.state(), FaceRecognizer::kStopped);
  PersonInfo info;
  recognizer_.GetPersonInfo(1, info);
  EXPECT_EQ(info.person_id, -1);
  EXPECT_FALSE(recognizer_.DeletePerson(1));
  ASSERT_TRUE(recognizer_.Run(folder_.prefix()));
  recognizer_.Stop();  // right after Run
  EXPECT_FALSE(recognizer_.IsRunning());
}

TEST_F(WorkerTest, StoredFaceImageIsTheDecodedCrop) {
  const cv::Mat photo = cv::imread(CORVALLE_DATA_DIR "/fixtures/astronaut.png", cv::IMREAD_COLOR);
  ASSERT_FALSE(photo.empty());
  const cv::Mat face = photo(cv::Rect(170, 60, 96, 96)).clone();
  const std::vector<uint8_t> nv12 = sample::BgrToNv12(face);
  ASSERT_TRUE(recognizer_.Run(folder_.prefix()));
  recognizer_.RegisterFaceAsPerson(WithCosineToAxis0(0.6, 1), nv12.data(), 96, 96, Info("Astronaut"));
  ASSERT_TRUE(callback_.WaitForCount(1));
  FaceInfo info;
  recognizer_.GetFaceInfo(callback_.Events()[0].b, info);
  EXPECT_EQ(info.width, 96);
  EXPECT_EQ(info.height, 96);
  const cv::Mat stored = cv::imread(info.image_path, cv::IMREAD_COLOR);
  ASSERT_EQ(stored.size(), face.size());
  // Chroma is shared by 2 x 2 pixels, so the crop comes back close, not exact.
  EXPECT_LT(cv::norm(stored, face, cv::NORM_L1) / (96.0 * 96 * 3), 4.0);
}

// A callback that reads the store from inside the callback, as a caller may.
class ReadingCallback : public RecordingCallback {
 public:
  explicit ReadingCallback(FaceRecognizer& recognizer) : recognizer_(recognizer) {}
  void OnRegisterDone(int32_t person_id, int32_t face_id) override {
    PersonInfo info;
    recognizer_.GetPersonInfo(person_id, info);
    name_ = info.name;
    RecordingCallback::OnRegisterDone(person_id, face_id);
  }
  std::string name_;

 private:
  FaceRecognizer& recognizer_;
};

TEST_F(WorkerTest, CallbacksMayCallBackIntoTheRecognizer) {
  ReadingCallback reading(recognizer_);
  recognizer_.SetRecognizeCallback(&reading);
  ASSERT_TRUE(recognizer_.Run(folder_.prefix()));
  Register(WithCosineToAxis0(0.6, 1), "Inside");
  ASSERT_TRUE(reading.WaitForCount(1));
  EXPECT_EQ(reading.name_, "Inside");
  recognizer_.Stop();
  recognizer_.SetRecognizeCallback(&callback_);
}

}  // namespace
