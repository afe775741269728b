// The recognizer through the exported functions, as a host uses it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "FaceTestSupport.h"
#include "IKetrel_inst.h"

using facetest::Nv12;
using facetest::RecordingCallback;
using facetest::Sql;
using facetest::StoreFolder;
using facetest::WithCosineToAxis0;

namespace {

struct RecognizerDeleter {
  void operator()(IKETREL_FACE_RECOGNIZER* r) const { EXPECT_TRUE(ReleaseIKetrelRecognizerObject(r)); }
};
using Recognizer = std::unique_ptr<IKETREL_FACE_RECOGNIZER, RecognizerDeleter>;

Recognizer Create() {
  IKETREL_FACE_RECOGNIZER* raw = nullptr;
  EXPECT_TRUE(CreateIKetrelRecognizerObject(&raw));
  return Recognizer(raw);
}

PersonInfo Named(const std::string& name) {
  PersonInfo info;
  std::strncpy(info.name, name.c_str(), sizeof(info.name) - 1);
  return info;
}

bool IsBlank(const PersonInfo& p) {
  return p.person_id == -1 && p.thumbnail_face_id == -1 && p.name[0] == 0 && p.company[0] == 0 && p.title[0] == 0 &&
         p.timestamp == 0 && !p.is_hidden;
}

TEST(RecognizerFactory, RefusesNullPointers) {
  EXPECT_FALSE(CreateIKetrelRecognizerObject(nullptr));
  EXPECT_FALSE(ReleaseIKetrelRecognizerObject(nullptr));
}

TEST(RecognizerInterface, WithoutAStoreEverythingIsBlankOrFalse) {
  const auto cwd = std::filesystem::current_path();
  auto r = Create();
  PersonInfo person;
  std::strcpy(person.name, "stale");
  r->GetPersonInfo(1, person);
  EXPECT_TRUE(IsBlank(person));
  FaceInfo face;
  face.width = 9;
  r->GetFaceInfo(1, face);
  EXPECT_EQ(face.face_id, -1);
  EXPECT_EQ(face.width, 0);
  EXPECT_EQ(face.image_path[0], 0);
  int32_t count = 7;
  EXPECT_EQ(r->GetAllPersonInfosCount(&count), 0);
  EXPECT_EQ(count, 0);
  count = 7;
  r->GetAllFaceInfosCountByPerson(&count, 1);
  EXPECT_EQ(count, 0);
  const int32_t ids[] = {1, 2};
  EXPECT_FALSE(r->UpdatePersonInfo(1, Named("x")));
  EXPECT_FALSE(r->DeletePerson(1));
  EXPECT_FALSE(r->DeleteFace(1));
  EXPECT_FALSE(r->DeleteFaces(ids, 2));
  EXPECT_FALSE(r->ChangePersonThumbnailFace(1, 1));
  EXPECT_FALSE(r->MergePerson(1, 2));
  EXPECT_FALSE(r->CorrectFace(1, 2));
  EXPECT_FALSE(r->SetPersonHidden(1, true));
  EXPECT_FALSE(r->ClearDatabase());
  r->RemoveUnnamedPerson();
  r->GetAllPersonInfosCount(nullptr);
  r->Stop();
  EXPECT_FALSE(std::filesystem::exists(cwd / "fr.db"));
  EXPECT_FALSE(r->Initialize(nullptr));
}

class InterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    r_ = Create();
    r_->SetRecognizeCallback(&callback_);
  }
  void TearDown() override { r_.reset(); }
  // Registers a face with caller features and returns (person, face).
  std::pair<int, int> Register(const std::string& name, int axis) {
    const size_t before = callback_.Events().size();
    const auto features = WithCosineToAxis0(0.3, axis);
    r_->RegisterFaceAsPerson(features.data(), 128, crop_.data(), 80, 80, Named(name));
    EXPECT_TRUE(callback_.WaitForCount(before + 1));
    const auto e = callback_.Events().back();
    return {e.a, e.b};
  }

  StoreFolder folder_;
  RecordingCallback callback_;
  std::vector<uint8_t> crop_ = Nv12(80, 80);
  Recognizer r_;
};

TEST_F(InterfaceTest, RegisteredPersonReadsBackWithItsFace) {
  ASSERT_TRUE(r_->Initialize(folder_.prefix().c_str()));
  EXPECT_TRUE(folder_.exists("fr.db"));
  const auto [person, face] = Register("Ada", 1);
  ASSERT_NE(face, -1);
  PersonInfo p;
  r_->GetPersonInfo(person, p);
  EXPECT_EQ(p.person_id, person);
  EXPECT_STREQ(p.name, "Ada");
  EXPECT_EQ(p.thumbnail_face_id, face);
  FaceInfo f;
  r_->GetFaceInfo(face, f);
  EXPECT_EQ(f.person_id, person);
  EXPECT_EQ(f.width, 80);
  EXPECT_EQ(f.rect_id, -1);  // left as the caller prepared it
  EXPECT_EQ(std::string(f.image_path), folder_.file("face_" + std::to_string(face) + ".png"));
  EXPECT_TRUE(std::filesystem::exists(f.image_path));
  EXPECT_FALSE(r_->DeleteFace(face));  // the thumbnail stays

  PersonInfo rename = Named("");
  rename.person_id = person;
  EXPECT_FALSE(r_->UpdatePersonInfo(person, rename));
  std::strcpy(rename.name, "Ada L.");
  EXPECT_TRUE(r_->UpdatePersonInfo(person, rename));
  r_->GetPersonInfo(person, p);
  EXPECT_STREQ(p.name, "Ada L.");
}

TEST_F(InterfaceTest, ContentCallsCopyFromTheLatestCount) {
  ASSERT_TRUE(r_->Initialize(folder_.prefix().c_str()));
  PersonInfo out[4];
  r_->GetAllPersonInfosContent(out, 4);  // before any count: nothing
  EXPECT_EQ(out[0].person_id, -1);
  const auto a = Register("A", 1);
  const auto b = Register("B", 2);
  const auto features = WithCosineToAxis0(0.3, 3);
  r_->MergeFaceToPerson(features.data(), 128, crop_.data(), 80, 80, b.first);
  ASSERT_TRUE(callback_.WaitForCount(3));

  int32_t count = 0;
  ASSERT_EQ(r_->GetAllPersonInfosCount(&count), 2);
  ASSERT_EQ(count, 2);
  r_->GetAllPersonInfosContent(out, 4);
  EXPECT_EQ(out[0].person_id, a.first);
  EXPECT_EQ(out[1].person_id, b.first);
  EXPECT_EQ(out[2].person_id, -1);  // beyond the snapshot: untouched
  PersonInfo one[1];
  r_->GetAllPersonInfosContent(one, 1);
  EXPECT_EQ(one[0].person_id, a.first);

  r_->GetAllFaceInfosCountByPerson(&count, a.first);
  EXPECT_EQ(count, 1);
  r_->GetAllFaceInfosCountByPerson(&count, b.first);
  EXPECT_EQ(count, 2);
  FaceInfo faces[3];
  r_->GetAllFaceInfosContentByPerson(faces, 3);
  EXPECT_EQ(faces[0].person_id, b.first);
  EXPECT_EQ(faces[1].person_id, b.first);
  EXPECT_EQ(faces[2].face_id, -1);
  r_->GetAllFaceInfosCountByPerson(&count, 999);
  EXPECT_EQ(count, 0);
}

TEST_F(InterfaceTest, LongStoredNameIsCutTo1023Characters) {
  {
    ASSERT_TRUE(r_->Initialize(folder_.prefix().c_str()));
    r_->Stop();
  }
  Sql(folder_.file("fr.db"), "INSERT INTO person (name) VALUES ('" + std::string(1500, 'n') + "')");
  ASSERT_TRUE(r_->Initialize(folder_.prefix().c_str()));
  PersonInfo p;
  std::memset(p.name, 'x', sizeof(p.name));
  r_->GetPersonInfo(1, p);
  EXPECT_EQ(std::strlen(p.name), 1023u);
  EXPECT_EQ(p.name[1022], 'n');
}

TEST_F(InterfaceTest, EditsWorkOnTheStore) {
  ASSERT_TRUE(r_->Initialize(folder_.prefix().c_str()));
  const auto a = Register("A", 1);
  const auto b = Register("B", 2);
  EXPECT_TRUE(r_->SetPersonHidden(a.first, true));
  EXPECT_TRUE(r_->CorrectFace(b.second, a.first));
  EXPECT_TRUE(r_->MergePerson(b.first, a.first));
  EXPECT_FALSE(r_->MergePerson(a.first, a.first));
  int32_t count = 0;
  r_->GetAllFaceInfosCountByPerson(&count, a.first);
  EXPECT_EQ(count, 2);
  PersonInfo merged;
  r_->GetPersonInfo(b.first, merged);
  EXPECT_EQ(merged.person_id, -1);
  EXPECT_TRUE(r_->ChangePersonThumbnailFace(a.first, a.second));
  EXPECT_FALSE(r_->ChangePersonThumbnailFace(a.first, 999));
  const int32_t ids[] = {a.second, b.second};
  EXPECT_TRUE(r_->DeleteFaces(ids, 2));  // the one that is not the thumbnail
  r_->GetAllFaceInfosCountByPerson(&count, a.first);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(r_->ClearDatabase());
  r_->GetAllPersonInfosCount(&count);
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(folder_.exists("face_" + std::to_string(a.second) + ".png"));
}

TEST_F(InterfaceTest, QueriesRunBesideTheWorker) {
  ASSERT_TRUE(r_->Initialize(folder_.prefix().c_str()));
  constexpr int kPersons = 30;
  for (int i = 0; i < kPersons; ++i) {
    const auto features = WithCosineToAxis0(0.3, 1 + i);
    r_->RegisterFaceAsPerson(features.data(), 128, crop_.data(), 80, 80, Named("P" + std::to_string(i)));
  }
  std::thread reader([&] {
    PersonInfo infos[kPersons];
    for (int round = 0; round < 200; ++round) {
      int32_t count = 0;
      r_->GetAllPersonInfosCount(&count);
      r_->GetAllPersonInfosContent(infos, count);
      for (int i = 0; i < count; ++i) ASSERT_NE(infos[i].person_id, -1);
    }
  });
  ASSERT_TRUE(callback_.WaitForCount(kPersons));
  reader.join();
  int32_t count = 0;
  EXPECT_EQ(r_->GetAllPersonInfosCount(&count), kPersons);
}

TEST_F(InterfaceTest, UnopenableFolderReportsFailure) {
  EXPECT_FALSE(r_->Initialize(folder_.file("no/such/").c_str()));
  PersonInfo p;
  r_->GetPersonInfo(1, p);
  EXPECT_TRUE(IsBlank(p));
}

TEST_F(InterfaceTest, ReleasingARunningRecognizerStopsIt) {
  ASSERT_TRUE(r_->Initialize(folder_.prefix().c_str()));
  const auto features = WithCosineToAxis0(0.3, 1);
  for (int i = 0; i < 20; ++i) r_->Inference(features.data(), 128, crop_.data(), 80, 80, i, 1, i, -1, true);
  r_.reset();  // no Stop first
  r_ = Create();
  ASSERT_TRUE(r_->Initialize(folder_.prefix().c_str()));
  r_->Stop();
  r_->Stop();  // a second stop only logs
}

}  // namespace
