// Frame face matching: the faces of one frame are matched together against stored persons,
// with query vectors built to have chosen cosines with each stored person's face.
#include <gtest/gtest.h>

#include "FaceRecognizer/FaceRecognizer.h"
#include "FaceTestSupport.h"

using facetest::Nv12;
using facetest::QueryWithCosines;
using facetest::RecordingCallback;
using facetest::StoreFolder;
using facetest::WithCosineToAxis0;

namespace {

constexpr int kNone = -1;       // no person told
constexpr int kNewPerson = -2;  // a new unknown person made from the face

struct FaceSpec {
  std::vector<double> cosines;  // with persons A, B, C
  int guess = kNone;            // index of the guessed person
  int width = 80;
  int height = 80;
};

struct Told {
  int rect;
  int person;  // index of A, B, C; kNone or kNewPerson
  bool stored;
};

struct MatchCase {
  const char* name;
  std::vector<FaceSpec> faces;
  std::vector<Told> told;
  bool recognize_only = false;
};

// Stored faces of A, B and C share some direction (cosine 0.49 between any two), so a query can
// be close to two of them at once.
const std::vector<std::vector<float>> kStored = {WithCosineToAxis0(0.7, 1), WithCosineToAxis0(0.7, 2),
                                                 WithCosineToAxis0(0.7, 3)};

// Seeds a store with persons A, B and C, one face for each, then runs a recognizer on the same
// folder. persons_[i], kStored[i] and cosines[i] belong to the same person, so the tests can speak
// in indexes while the recognizer works with database ids.
class MatchingTest : public ::testing::TestWithParam<MatchCase> {
 protected:
  void SetUp() override {
    FaceRecognitionDatabase store(folder_.prefix());
    for (size_t i = 0; i < kStored.size(); ++i) {
      persons_.push_back(store.insert_person(std::string(1, static_cast<char>('A' + i)), "", "").id);
      FaceRecognitionDatabase::SimilarFaces none;
      store.insert_face(facetest::Crop(80, 80), kStored[i], none, persons_.back(), true);
    }
    recognizer_.SetRecognizeCallback(&callback_);
    ASSERT_TRUE(recognizer_.Run(folder_.prefix()));
  }
  void TearDown() override { recognizer_.Stop(); }

  // Hands over one face of a frame said to hold faces_in_frame faces. The guess is an index here
  // and becomes a database id, or -1 for no guess.
  void Queue(const FaceSpec& face, int frame, int faces_in_frame, int rect, bool recognize_only) {
    const std::vector<uint8_t> crop = Nv12(face.width, face.height);
    recognizer_.InferenceFace(QueryWithCosines(kStored, face.cosines), crop.data(), face.width, face.height, frame,
                              faces_in_frame, rect, face.guess == kNone ? -1 : persons_[face.guess], recognize_only);
  }
  // Queues a merge numbered -1000 behind the faces and waits until that marker comes back through
  // the callback. The events recorded before it are then the answer to the faces queued so far.
  std::vector<RecordingCallback::Event> Drain() {
    const std::vector<uint8_t> crop = Nv12(8, 8);
    recognizer_.MergeFaceToPerson(std::vector<float>{1.0f}, crop.data(), 8, 8, -1000);
    EXPECT_TRUE(callback_.WaitForMarker(-1000));
    return callback_.EventsBeforeMarker();
  }
  int StoredFaceCount() {
    int total = 0;
    std::vector<PersonInfo> persons;
    recognizer_.GetAllPersonInfos(persons);
    for (const auto& p : persons) {
      std::vector<FaceInfo> faces;
      recognizer_.GetAllFaceInfosOfPerson(faces, p.person_id);
      total += static_cast<int>(faces.size());
    }
    return total;
  }

  // Members are destroyed from the bottom up, so the recognizer goes before the callback it points
  // to and the folder it works in.
  StoreFolder folder_;
  RecordingCallback callback_;
  FaceRecognizer recognizer_;
  std::vector<int> persons_;
};

TEST_P(MatchingTest, FrameIsMatchedAndStoredAsExpected) {
  const MatchCase& mc = GetParam();
  const int n = static_cast<int>(mc.faces.size());
  // The faces share frame 5 and carry its full count, so the frame is complete with the last one.
  // Rects start at 10, as in the told lists.
  for (int i = 0; i < n; ++i) Queue(mc.faces[i], 5, n, 10 + i, mc.recognize_only);
  const auto events = Drain();

  ASSERT_EQ(events.size(), mc.told.size());
  int stored = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    const auto& e = events[i];
    const Told& want = mc.told[i];
    SCOPED_TRACE("told " + std::to_string(i));
    EXPECT_EQ(e.kind, RecordingCallback::kRecognize);
    EXPECT_EQ(e.a, want.rect);
    if (want.person == kNewPerson) {
      EXPECT_GT(e.b, persons_.back());
      PersonInfo info;
      recognizer_.GetPersonInfo(e.b, info);
      EXPECT_STREQ(info.name, "Unknown_1");
      EXPECT_EQ(info.thumbnail_face_id, e.c);
    } else {
      EXPECT_EQ(e.b, want.person == kNone ? -1 : persons_[want.person]);
    }
    EXPECT_EQ(e.c != -1, want.stored);
    if (e.c != -1) {
      ++stored;
      FaceInfo face;
      recognizer_.GetFaceInfo(e.c, face);
      EXPECT_EQ(face.person_id, e.b);
    }
  }
  // Catches a face stored without being reported: GuessWinsContestedPerson must end with 3 + 1 = 4
  // faces.
  EXPECT_EQ(StoredFaceCount(), static_cast<int>(kStored.size()) + stored);
}

const double lo = 0.1;  // well below the candidate floor

// In the first case both faces are closest to A, at 0.8 and 0.9. The guess gives A to face 10, and
// face 11 falls back to B at 0.6, too weak to be stored. With equal claims the earlier face keeps
// A and the other, with no second candidate, is told as nobody. A face is stored at 0.8 but not at
// 0.6 or 0.9, and also not when B comes close with 0.75, the crop is 40 by 40, or the guess named
// someone else.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, MatchingTest,
    ::testing::Values(
        MatchCase{"GuessWinsContestedPerson",
                  {{{0.8, lo, lo}, 0}, {{0.9, 0.6, lo}}},
                  {{10, 0, true}, {11, 1, false}}},
        MatchCase{"EqualClaimKeepsTheFirst", {{{0.8, lo, lo}}, {{0.8, lo, lo}}}, {{10, 0, true}, {11, kNone, false}}},
        MatchCase{"SmallCropIsNotStored", {{{0.8, lo, lo}, kNone, 40, 40}}, {{10, 0, false}}},
        MatchCase{"AboveAddWindowIsNotStored", {{{0.9, lo, lo}}}, {{10, 0, false}}},
        MatchCase{"CloseSecondCandidateIsNotSignificant", {{{0.8, 0.75, lo}}}, {{10, 0, false}}},
        MatchCase{"NoCandidateMakesANewPerson", {{{lo, lo, lo}}}, {{10, kNewPerson, true}}},
        MatchCase{"RecognizeOnlyStoresNothing", {{{lo, lo, lo}}}, {{10, kNone, false}}, true},
        MatchCase{"RecognizeOnlyStillTellsThePerson", {{{0.8, lo, lo}}}, {{10, 0, false}}, true},
        MatchCase{"WeakOnlyCandidateIsToldNotStored", {{{lo, 0.6, lo}}}, {{10, 1, false}}},
        MatchCase{"WrongGuessIsToldNotStored", {{{0.8, lo, lo}, 2}}, {{10, 0, false}}},
        MatchCase{"NonSquareFaceIsSkipped",
                  {{{0.8, lo, lo}, kNone, 80, 60}, {{lo, 0.8, lo}}},
                  {{11, 1, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MatchingTest, HiddenPersonIsMatchedButNotTold) {
  ASSERT_TRUE(recognizer_.SetPersonHidden(persons_[0], true));
  Queue({{0.8, lo, lo}}, 1, 1, 10, false);
  EXPECT_TRUE(Drain().empty());
  PersonInfo info;
  recognizer_.GetPersonInfo(persons_[0], info);
  EXPECT_GT(info.timestamp, 0);
  EXPECT_TRUE(info.is_hidden);
  std::vector<FaceInfo> faces;
  recognizer_.GetAllFaceInfosOfPerson(faces, persons_[0]);
  // The seeded face plus the new one: hiding silences the callback, but the match is still stored.
  EXPECT_EQ(faces.size(), 2u);
}

// Frame 1 announces three faces and gets two, so neither is told; the single face of frame 2 is
// matched as usual.
TEST_F(MatchingTest, UnfinishedFrameIsDroppedWhenTheNextBegins) {
  Queue({{0.8, lo, lo}}, 1, 3, 10, false);
  Queue({{lo, 0.8, lo}}, 1, 3, 11, false);
  Queue({{lo, lo, 0.8}}, 2, 1, 12, false);
  const auto events = Drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].a, 12);
  EXPECT_EQ(events[0].b, persons_[2]);
}

TEST(MatchingSteps, SignificanceAndCandidates) {
  FaceRecognizer::SimilarFaces similar;
  auto add = [&](int face, int person, float s) { similar[face] = FaceResult{face, person, s, -1, false}; };
  add(1, 4, 0.6f);
  add(2, 4, 0.7f);  // the better face of person 4 is kept
  add(3, 5, 0.5f);  // below the floor: not a candidate
  add(4, 6, 0.9f);
  // Keeps one candidate per person, ordered from weakest to strongest: 0.7 for person 4, then 0.9
  // for person 6, which carries index 3 and the guess mark.
  const auto candidates = FaceRecognizer::_calculate_similar_faces(similar, 3, 6);
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates.begin()->second.face_id, 2);
  EXPECT_TRUE(candidates.rbegin()->second.guess_person);
  EXPECT_EQ(candidates.rbegin()->second.index, 3);
  EXPECT_TRUE(FaceRecognizer::_check_results_significance(candidates));  // 0.81 > 0.7
  // The three results fit a rule that nine tenths of the larger value must exceed the smaller. For
  // 0.8 that means 0.81 > 0.8 and 0.72 > 0.7; for 0.85 the candidate at 0.9 is too close, as 0.81
  // is less.
  EXPECT_TRUE(FaceRecognizer::_check_results_significance_single(candidates, 0.9f));
  EXPECT_TRUE(FaceRecognizer::_check_results_significance_single(candidates, 0.8f));
  EXPECT_FALSE(FaceRecognizer::_check_results_significance_single(candidates, 0.85f));

  // The set names persons to leave out: without 6 the answer is 4, and without both nobody
  // remains.
  EXPECT_EQ(FaceRecognizer::_calculate_similar_face(candidates, 3, {6}).person_id, 4);
  EXPECT_EQ(FaceRecognizer::_calculate_similar_face(candidates, 3, {4, 6}).person_id, -1);
  add(5, 7, 0.85f);  // now 0.9 is not significant over 0.85
  const auto close = FaceRecognizer::_calculate_similar_faces(similar, 0, -1);
  EXPECT_FALSE(FaceRecognizer::_check_results_significance(close));
  EXPECT_EQ(FaceRecognizer::_calculate_similar_face(close, 0, {}).person_id, -1);
}

}  // namespace
