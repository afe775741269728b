// The store driven as an outside caller would: a second connection holding the write lock,
// damaged and foreign files, vectors it cannot compare, folders it must not use.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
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

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A second connection holding the write lock. It lets go the moment the store logs that its
// BEGIN gave up, so whatever the store runs after that would reach the file.
class LockHolder : public CapturingLogSink {
 public:
  explicit LockHolder(const std::string& db_path) {
    sqlite3_open(db_path.c_str(), &db_);
    held_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~LockHolder() override {
    Release();
    sqlite3_close(db_);
  }
  void OnLogLine(const char* text, LoggingSeverity severity) override {
    CapturingLogSink::OnLogLine(text, severity);
    if (std::string(text).find("BEGIN IMMEDIATE fail") != std::string::npos) Release();
  }
  bool held() const { return held_; }

 private:
  void Release() {
    if (held_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    held_ = false;
  }
  sqlite3* db_ = nullptr;
  bool held_ = false;
};

class RefusalTest : public ::testing::Test {
 protected:
  void TearDown() override {
    store_.reset();
    LogMessage::AddLogSink(nullptr);
  }
  int AddFace(int person, bool thumbnail, int axis) {
    FaceRecognitionDatabase::SimilarFaces similar;
    return store_->insert_face(Crop(80, 80), WithCosineToAxis0(0.5, axis), similar, person, thumbnail);
  }
  std::vector<int> FaceIds(int person) { return FaceIdsOf(*store_, person); }
  std::string DbPath() const { return folder_.file("fr.db"); }

  StoreFolder folder_;
  CapturingLogSink sink_;
  std::unique_ptr<FaceRecognitionDatabase> store_;
};

struct LockedCase {
  const char* name;
  std::function<bool(FaceRecognitionDatabase&, int a, int b)> edit;  // true when it reports success
};

void PrintTo(const LockedCase& c, std::ostream* os) { *os << c.name; }

class WriteLockTest : public RefusalTest, public ::testing::WithParamInterface<LockedCase> {};

TEST_P(WriteLockTest, FailedBeginChangesNothing) {
  store_ = std::make_unique<FaceRecognitionDatabase>(folder_.prefix());
  const int a = store_->insert_person("A", "", "").id;
  const int b = store_->insert_person("B", "", "").id;
  AddFace(a, true, 1);
  AddFace(a, false, 2);
  AddFace(b, true, 3);
  const std::vector<int> faces_a = FaceIds(a), faces_b = FaceIds(b);
  const std::string before = FileBytes(DbPath());

  LockHolder holder(DbPath());
  ASSERT_TRUE(holder.held());
  LogMessage::AddLogSink(&holder);
  EXPECT_FALSE(GetParam().edit(*store_, a, b));
  LogMessage::AddLogSink(nullptr);
  EXPECT_TRUE(holder.Contains("BEGIN IMMEDIATE fail"));

  EXPECT_EQ(FileBytes(DbPath()), before);
  EXPECT_EQ(FaceIds(a), faces_a);
  EXPECT_EQ(FaceIds(b), faces_b);
  EXPECT_EQ(store_->query_thumbnail_face_id(a), faces_a[0]);
  PersonRecord person;
  EXPECT_TRUE(store_->query_person(person, a));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, WriteLockTest,
    ::testing::Values(
        LockedCase{"InsertFace",
                   [](FaceRecognitionDatabase& s, int a, int) {
                     FaceRecognitionDatabase::SimilarFaces none;
                     return s.insert_face(Crop(80, 80), WithCosineToAxis0(0.5, 9), none, a, true) != -1;
                   }},
        LockedCase{"MergePerson", [](FaceRecognitionDatabase& s, int a, int b) { return s.merge_person_to_person(a, b); }},
        LockedCase{"DeletePerson", [](FaceRecognitionDatabase& s, int a, int) { return s.delete_person(a); }}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadFile {
  const char* name;
  // Writes the file at the path; the folder is given for the store files it may need.
  std::function<void(const std::string& db, const std::string& folder)> make;
};

void OurStoreWithFaces(const std::string& folder, int faces) {
  FaceRecognitionDatabase store(folder);
  int person = store.insert_person("Kept", "", "").id;
  for (int i = 0; i < faces; ++i) {
    FaceRecognitionDatabase::SimilarFaces none;
    store.insert_face(Crop(80, 80), WithCosineToAxis0(0.5, 1 + i % 100), none, person, i % 10 == 0);
    // Ten faces a person, under the cap.
    if (i % 10 == 9) person = store.insert_person("More" + std::to_string(i), "", "").id;
  }
}

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class BadFileTest : public RefusalTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFileTest, IsRefusedWithoutAWrite) {
  GetParam().make(DbPath(), folder_.prefix());
  const std::string before = FileBytes(DbPath());
  ASSERT_FALSE(before.empty());
  const auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.file(""))) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> files_before = listing();

  LogMessage::AddLogSink(&sink_);
  store_ = std::make_unique<FaceRecognitionDatabase>(folder_.prefix());
  EXPECT_FALSE(store_->is_open());
  EXPECT_TRUE(sink_.Contains("is refused"));
  EXPECT_EQ(store_->insert_person("X", "", "").id, -1);
  store_.reset();

  EXPECT_EQ(FileBytes(DbPath()), before);
  EXPECT_EQ(listing(), files_before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadFileTest,
    ::testing::Values(
        BadFile{"NotADatabase", [](const std::string& db, const std::string&) { WriteBytes(db, std::string(4096, 'x')); }},
        BadFile{"ForeignPersonTable",
                [](const std::string& db, const std::string&) {
                  Sql(db, "CREATE TABLE person (id INTEGER PRIMARY KEY, nickname TEXT, age INTEGER, team TEXT, "
                          "unknown_number INTEGER, timestamp INTEGER, hidden INTEGER)");
                  Sql(db, "INSERT INTO person (nickname, age) VALUES ('someone', 40)");
                }},
        BadFile{"FaceColumnOfAnotherType",
                [](const std::string& db, const std::string& folder) {
                  { FaceRecognitionDatabase created(folder); }
                  std::string sql = "CREATE TABLE face2 (id INTEGER PRIMARY KEY AUTOINCREMENT, person_id INTEGER, "
                                    "is_thumbnail INTEGER, timestamp INTEGER, width INTEGER, height TEXT,";
                  for (int n = 1; n <= 128; ++n) sql += " feature_" + std::to_string(n) + " REAL,";
                  sql += " norm_pwr REAL)";
                  Sql(db, sql);
                  Sql(db, "DROP TABLE face");
                  Sql(db, "ALTER TABLE face2 RENAME TO face");
                }},
        BadFile{"MiddleThirdOverwritten",
                [](const std::string& db, const std::string& folder) {
                  OurStoreWithFaces(folder, 120);
                  std::string bytes = FileBytes(db);
                  for (size_t i = bytes.size() / 3; i < 2 * bytes.size() / 3; ++i) bytes[i] = static_cast<char>(i * 37);
                  WriteBytes(db, bytes);
                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RefusalTest, OurFileWithAnExtraTableStillOpens) {
  OurStoreWithFaces(folder_.prefix(), 3);
  Sql(DbPath(), "CREATE TABLE notes (text TEXT)");
  store_ = std::make_unique<FaceRecognitionDatabase>(folder_.prefix());
  EXPECT_TRUE(store_->is_open());
  std::vector<FaceRecord> faces;
  store_->query_all_face(faces);
  EXPECT_EQ(faces.size(), 3u);
}

TEST_F(RefusalTest, VectorsWithoutAFiniteDirectionAreRefused) {
  store_ = std::make_unique<FaceRecognitionDatabase>(folder_.prefix());
  const int p = store_->insert_person("P", "", "").id;
  AddFace(p, true, 1);
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    std::vector<float> features = WithCosineToAxis0(0.5, 2);
    features[7] = bad;
    FaceRecognitionDatabase::SimilarFaces similar;
    EXPECT_EQ(store_->insert_face(Crop(80, 80), features, similar, p, true), -1) << bad;
    EXPECT_TRUE(store_->get_similar_face_list(features).empty()) << bad;
    EXPECT_FALSE(FaceRecognitionDatabase::IsComparable(features)) << bad;
  }
  EXPECT_FALSE(FaceRecognitionDatabase::IsComparable(std::vector<float>(128, 0.0f)));
  EXPECT_TRUE(FaceRecognitionDatabase::IsComparable(WithCosineToAxis0(0.5, 2)));
  EXPECT_EQ(Sql(DbPath(), "SELECT COUNT(*) FROM face"), "1");
  EXPECT_EQ(Sql(DbPath(), "SELECT COUNT(*) FROM face WHERE norm_pwr IS NULL"), "0");
}

TEST_F(RefusalTest, ImageIsInPlaceBeforeItsRowIsCommitted) {
  store_ = std::make_unique<FaceRecognitionDatabase>(folder_.prefix());
  const int p = store_->insert_person("P", "", "").id;
  // The next face would be face 1; a folder in the way of its image makes the write fail.
  std::filesystem::create_directory(folder_.file("face_1.png"));
  LogMessage::AddLogSink(&sink_);
  EXPECT_EQ(AddFace(p, true, 1), -1);
  EXPECT_EQ(Sql(DbPath(), "SELECT COUNT(*) FROM face"), "0");
  EXPECT_TRUE(FaceIds(p).empty());
  std::filesystem::remove(folder_.file("face_1.png"));
  const int face = AddFace(p, true, 1);
  ASSERT_NE(face, -1);
  EXPECT_TRUE(folder_.exists("face_" + std::to_string(face) + ".png"));
  for (const auto& entry : std::filesystem::directory_iterator(folder_.file("")))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(RefusalTest, FaceRowWithoutItsImageIsLoggedAndKept) {
  OurStoreWithFaces(folder_.prefix(), 2);
  std::filesystem::remove(folder_.file("face_2.png"));
  LogMessage::AddLogSink(&sink_);
  store_ = std::make_unique<FaceRecognitionDatabase>(folder_.prefix());
  ASSERT_TRUE(store_->is_open());
  EXPECT_TRUE(sink_.Contains("face 2 has no image file"));
  EXPECT_FALSE(sink_.Contains("face 1 has no image file"));
  FaceRecord face;
  EXPECT_TRUE(store_->query_face(face, 2));
}

TEST_F(RefusalTest, EmptyOrRelativeFolderIsRefused) {
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(folder_.file(""));
  LogMessage::AddLogSink(&sink_);
  for (const std::string folder : {"", "relative/", "fr"}) {
    FaceRecognitionDatabase store(folder);
    EXPECT_FALSE(store.is_open()) << folder;
  }
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(sink_.Contains("face store folder"));
  EXPECT_TRUE(std::filesystem::is_empty(folder_.file("")));
}

}  // namespace
