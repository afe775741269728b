// Face insertion with its per-person cap, the similarity cache and merges, with synthetic
// vectors whose cosines are chosen: WithCosineToAxis0(c, k) and (d, j) have cosine c * d.
#include <gtest/gtest.h>

#include <memory>

#include "CapturingLogSink.h"
#include "FaceRecognizer/FaceRecognitionDatabase.h"
#include "FaceTestSupport.h"
#include "LogHelper/LogMessage.h"

using facetest::Crop;
using facetest::FaceIdsOf;
using facetest::Sql;
using facetest::StoreFolder;
using facetest::WithCosineToAxis0;

namespace {

// Fixture that gives each test a fresh store in its own folder, with the log captured so that
// tests can tell which path the store took. AddFace searches first and inserts second, handing the
// search result on, while the id, image and SQL checks look at the outcome from outside.
class InsertionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogMessage::AddLogSink(&sink_);
    store_ = std::make_unique<FaceRecognitionDatabase>(folder_.prefix());
  }
  // The store goes first, while the sink still receives what it logs. The sink is then detached,
  // because it is a member of this fixture and the logger must not keep a pointer to it.
  void TearDown() override {
    store_.reset();
    LogMessage::AddLogSink(nullptr);
  }
  // Face whose vector has cosine `c` with axis 0, on its own axis; width `width`.
  int AddFace(int person, double c, bool thumbnail = false, int width = 80) {
    // The search runs before the insert, so the new face is not in its own list. The axis advances
    // only in the next statement, which gives both calls the same vector.
    FaceRecognitionDatabase::SimilarFaces similar = store_->get_similar_face_list(WithCosineToAxis0(c, next_axis_));
    return store_->insert_face(Crop(width, width), WithCosineToAxis0(c, next_axis_++), similar, person, thumbnail);
  }
  // Some tests compare this list whole with ids gathered in insertion order, so its order matters
  // as well as its content.
  std::vector<int> FaceIds(int person) { return FaceIdsOf(*store_, person); }
  bool HasImage(int face) { return folder_.exists("face_" + std::to_string(face) + ".png"); }

  StoreFolder folder_;
  CapturingLogSink sink_;
  std::unique_ptr<FaceRecognitionDatabase> store_;
  // Starts at 1 because axis 0 is the direction shared by the vectors.
  int next_axis_ = 1;
};

TEST_F(InsertionTest, SimilarityIsSymmetricAndCached) {
  const int p = store_->insert_person("P", "", "").id;
  const int a = AddFace(p, 0.8);
  const int b = AddFace(p, 0.5);
  EXPECT_FLOAT_EQ(store_->calculate_similarity(a, a), 1.0f);
  // b was inserted with a's similarity from the search, so both directions come from the cache.
  EXPECT_NEAR(store_->calculate_similarity(b, a), 0.4f, 1e-6);
  // Exact equality on purpose: both orders must yield the very same stored value, not two
  // roundings of 0.8 x 0.5.
  EXPECT_EQ(store_->calculate_similarity(a, b), store_->calculate_similarity(b, a));
  EXPECT_TRUE(sink_.Contains("similarity from cache"));
  EXPECT_FALSE(sink_.Contains("similarity from calculation"));
  // Without a cached value it is computed once, then served from the cache.
  const int c = store_->insert_person("Q", "", "").id;
  // With an empty map the insert has no similarity to a to pass on, so the first query has to
  // calculate it.
  FaceRecognitionDatabase::SimilarFaces none;
  const int d = store_->insert_face(Crop(80, 80), WithCosineToAxis0(0.5, 60), none, c, true);
  EXPECT_NEAR(store_->calculate_similarity(d, a), 0.4f, 1e-6);
  // The query was (d, a) but the log names (a, d): a pair has one entry whichever way it is asked
  // for.
  EXPECT_TRUE(sink_.Contains("get face (" + std::to_string(a) + ", " + std::to_string(d) + ") similarity from calculation"));
  store_->calculate_similarity(a, d);
  EXPECT_TRUE(sink_.Contains("get face (" + std::to_string(a) + ", " + std::to_string(d) + ") similarity from cache"));
}

TEST_F(InsertionTest, SimilarFaceListRefusesVectorsItCannotCompare) {
  EXPECT_TRUE(store_->get_similar_face_list(WithCosineToAxis0(0.5, 1)).empty());
  EXPECT_FALSE(sink_.Contains("zero-vectors"));
  const int p = store_->insert_person("P", "", "").id;
  // With a face stored, the empty lists below come from refusing the vector, not from having
  // nothing to compare.
  AddFace(p, 0.6);
  // A zero vector has length 0, so its cosine would divide by zero.
  EXPECT_TRUE(store_->get_similar_face_list(std::vector<float>(128, 0.0f)).empty());
  EXPECT_TRUE(sink_.Contains("sq_d_a is not defined"));
  // One value short and one too many, either side of the 128 a feature must have.
  EXPECT_TRUE(store_->get_similar_face_list(std::vector<float>(127, 1.0f)).empty());
  EXPECT_TRUE(store_->get_similar_face_list(std::vector<float>(129, 1.0f)).empty());
  const auto list = store_->get_similar_face_list(facetest::Axis(0));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.begin()->second.person_id, p);
  EXPECT_NEAR(list.begin()->second.similarity, 0.6f, 1e-6);
}

TEST_F(InsertionTest, InsertRefusesBadFeaturesAndUnknownPersons) {
  const int p = store_->insert_person("P", "", "").id;
  FaceRecognitionDatabase::SimilarFaces similar;
  EXPECT_EQ(store_->insert_face(Crop(80, 80), std::vector<float>(127, 1.0f), similar, p, true), -1);
  EXPECT_EQ(store_->insert_face(Crop(80, 80), std::vector<float>(128, 0.0f), similar, p, true), -1);
  // The vector is valid here, so only the unknown person can cause the refusal.
  EXPECT_EQ(store_->insert_face(Crop(80, 80), WithCosineToAxis0(0.5, 1), similar, 999, true), -1);
  EXPECT_EQ(Sql(folder_.file("fr.db"), "SELECT COUNT(*) FROM face"), "0");
}

struct CapCase {
  int faces_before;
  bool thumbnail;
  bool stored;
  // Counts the new face too, if it was stored.
  int faces_after;
};

class CapTest : public InsertionTest, public ::testing::WithParamInterface<CapCase> {};

TEST_P(CapTest, PersonKeepsAtMostTwelveFaces) {
  const CapCase cc = GetParam();
  const int p = store_->insert_person("P", "", "").id;
  std::vector<int> before;
  // Face 5 is the most alike to the others, so trimming removes it.
  for (int i = 0; i < cc.faces_before; ++i) before.push_back(AddFace(p, i == 5 ? 0.9 : 0.3, i == 0));
  const int added = AddFace(p, 0.3, cc.thumbnail);
  EXPECT_EQ(added != -1, cc.stored);
  const auto after = FaceIds(p);
  EXPECT_EQ(static_cast<int>(after.size()), cc.faces_after);
  // Only this case trims. Face 5 has cosine 0.9 x 0.3 = 0.27 with each other face, against 0.09
  // between the rest, and its image must go along with its row.
  if (cc.faces_before == 12 && cc.thumbnail) {
    EXPECT_EQ(std::count(after.begin(), after.end(), before[5]), 0);
    EXPECT_FALSE(HasImage(before[5]));
  }
  if (cc.thumbnail && cc.stored) {
    EXPECT_EQ(store_->query_thumbnail_face_id(p), added);
    // Face 0 was inserted as the thumbnail, so the new one has to take the flag over rather than
    // add a second.
    EXPECT_EQ(Sql(folder_.file("fr.db"), "SELECT COUNT(*) FROM face WHERE is_thumbnail = 1"), "1");
  }
}

// One below the cap there is room. At the cap an ordinary face is refused, while a thumbnail gets
// in by displacing another face.
INSTANTIATE_TEST_SUITE_P(Cases, CapTest,
                         ::testing::Values(CapCase{11, false, true, 12}, CapCase{12, false, false, 12},
                                           CapCase{12, true, true, 12}));

TEST_F(InsertionTest, FailedInsertLeavesPersonAndFacesAsTheyWere) {
  const int p = store_->insert_person("P", "", "").id;
  std::vector<int> before;
  for (int i = 0; i < 12; ++i) before.push_back(AddFace(p, 0.3 + 0.02 * i, i == 0));
  // The trigger makes SQLite reject the new row. The person is full and the face is a thumbnail,
  // so the trimming and the change of thumbnail that go with such an insert must not survive the
  // failure.
  Sql(folder_.file("fr.db"), "CREATE TRIGGER no_insert BEFORE INSERT ON face BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_EQ(AddFace(p, 0.3, true), -1);
  EXPECT_TRUE(sink_.Contains("insert_face error"));
  EXPECT_EQ(FaceIds(p), before);
  EXPECT_EQ(store_->query_thumbnail_face_id(p), before[0]);
  for (int id : before) EXPECT_TRUE(HasImage(id)) << id;
  // A second store on the same files shows that the state on disk is intact, not just what the
  // first one holds in memory.
  store_ = std::make_unique<FaceRecognitionDatabase>(folder_.prefix());
  EXPECT_EQ(FaceIds(p), before);
  EXPECT_EQ(store_->query_thumbnail_face_id(p), before[0]);
}

TEST_F(InsertionTest, TrimmedInsertCachesOnlyRealSimilarities) {
  const int p = store_->insert_person("P", "", "").id;
  std::vector<int> before;
  // Face 3 is the one to be trimmed: 0.45 with the others, which have 0.25 among themselves.
  for (int i = 0; i < 12; ++i) before.push_back(AddFace(p, i == 3 ? 0.9 : 0.5));
  // An empty map, as when the search could compare with nothing.
  FaceRecognitionDatabase::SimilarFaces none;
  const int added = store_->insert_face(Crop(80, 80), WithCosineToAxis0(0.5, 100), none, p, true);
  ASSERT_NE(added, -1);
  // Each remaining pair must give 0.5 x 0.5 = 0.25. A missing entry cached as 0 would fail here,
  // and so would face 3 if it had stayed, with 0.45.
  for (int id : FaceIds(p))
    if (id != added) {
      EXPECT_NEAR(store_->calculate_similarity(added, id), 0.25f, 1e-6) << id;
    }
}

TEST_F(InsertionTest, MergeRemovesTheMostRedundantFaces) {
  const int p = store_->insert_person("P", "", "").id;
  const int t = store_->insert_person("T", "", "").id;
  std::vector<int> redundant;
  for (int i = 0; i < 8; ++i) {
    // The first two faces of each person point close to axis 0, with cosines of 0.81 or more among
    // the four. The others stay at 0.27 or below, so 16 faces lose exactly these four.
    const int id = AddFace(p, i < 2 ? 0.9 : 0.2 + 0.01 * i);
    if (i < 2) redundant.push_back(id);
  }
  for (int i = 0; i < 8; ++i) {
    const int id = AddFace(t, i < 2 ? 0.95 : 0.2 + 0.01 * i);
    if (i < 2) redundant.push_back(id);
  }
  ASSERT_TRUE(store_->merge_person_to_person(p, t));
  const auto kept = FaceIds(t);
  EXPECT_EQ(kept.size(), 12u);
  for (int id : redundant) {
    EXPECT_EQ(std::count(kept.begin(), kept.end(), id), 0) << id;
    EXPECT_FALSE(HasImage(id));
  }
  PersonRecord gone;
  EXPECT_FALSE(store_->query_person(gone, p));
  EXPECT_EQ(Sql(folder_.file("fr.db"), "SELECT COUNT(*) FROM face WHERE person_id = " + std::to_string(t)), "12");
}

TEST_F(InsertionTest, MergeOfEqualScoresStillKeepsTheCap) {
  const int p = store_->insert_person("P", "", "").id;
  const int t = store_->insert_person("T", "", "").id;
  FaceRecognitionDatabase::SimilarFaces none;
  // All 16 vectors are identical, so every cosine is 1 and no face ranks above another. The merge
  // must still drop four, not none or all of the tied ones.
  for (int i = 0; i < 16; ++i) store_->insert_face(Crop(80, 80), WithCosineToAxis0(0.5, 1), none, i < 8 ? p : t, false);
  ASSERT_TRUE(store_->merge_person_to_person(p, t));
  EXPECT_EQ(FaceIds(t).size(), 12u);
}

TEST_F(InsertionTest, MergeDropsSmallFacesFirst) {
  const int p = store_->insert_person("P", "", "").id;
  const int t = store_->insert_person("T", "", "").id;
  std::vector<int> small;
  for (int i = 0; i < 7; ++i) {
    const int id = AddFace(p, 0.3, i == 0, i >= 4 && i < 6 ? 40 : 80);
    if (i >= 4 && i < 6) small.push_back(id);
  }
  for (int i = 0; i < 7; ++i) {
    // The 0.99 face is the most redundant but 80 wide. It has to stay, since 14 faces need only
    // two removals and the two 40 wide ones go first.
    const int id = AddFace(t, i == 1 ? 0.99 : 0.3, i == 0, i == 6 ? 50 : 80);
    if (i == 6) small.push_back(id);
  }
  // Read before the merge, because p no longer exists after it.
  const int p_thumb = store_->query_thumbnail_face_id(p);
  ASSERT_TRUE(store_->merge_person_to_person(p, t));
  const auto kept = FaceIds(t);
  EXPECT_EQ(kept.size(), 12u);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), small[0]), 0);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), small[1]), 0);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), small[2]), 1);  // only two had to go
  // Both persons had a thumbnail; the one of the person merged in wins.
  EXPECT_EQ(store_->query_thumbnail_face_id(t), p_thumb);
}

TEST_F(InsertionTest, MergeIntoItselfOrAMissingPersonChangesNothing) {
  const int p = store_->insert_person("P", "", "").id;
  for (int i = 0; i < 3; ++i) AddFace(p, 0.4, i == 0);
  const auto before = FaceIds(p);
  // Merging removes the source person, so a merge into itself must be refused before anything is
  // moved or deleted.
  EXPECT_FALSE(store_->merge_person_to_person(p, p));
  EXPECT_FALSE(store_->merge_person_to_person(p, 999));
  EXPECT_EQ(FaceIds(p), before);
  PersonRecord kept;
  EXPECT_TRUE(store_->query_person(kept, p));
  for (int id : before) EXPECT_TRUE(HasImage(id));
  EXPECT_EQ(Sql(folder_.file("fr.db"), "SELECT COUNT(*) FROM face"), "3");
}

}  // namespace
