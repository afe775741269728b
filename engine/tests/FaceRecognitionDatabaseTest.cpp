// The person and face store on real SQLite files in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "CapturingLogSink.h"
#include "FaceRecognizer/FaceRecognitionDatabase.h"
#include "FaceTestSupport.h"
#include "LogHelper/LogMessage.h"

using facetest::Crop;
using facetest::Sql;
using facetest::StoreFolder;
using facetest::WithCosineToAxis0;

namespace {

// Gives each test a fresh store in its own folder and captures what is logged. Tests check a
// change twice where it matters: through the store, which answers from its caches, and in the
// file, by opening it again or by separate SQL.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogMessage::AddLogSink(&sink_);
    Open();
  }
  void TearDown() override {
    // The store goes first, so anything it logs while closing still finds the sink in place.
    store_.reset();
    LogMessage::AddLogSink(nullptr);
  }
  void Open() {
    // Closes the old store before the new one is built. With the assignment alone, both would have
    // the same file open for a moment, as make_unique runs first. Tests call Open again to act out
    // a restart.
    store_.reset();
    store_ = std::make_unique<FaceRecognitionDatabase>(folder_.prefix());
  }
  // Adds a face with no similar faces to record and returns its id. The crop is square, so one
  // width is enough.
  int AddFace(int person, bool thumbnail, int width = 80, int axis = 1) {
    FaceRecognitionDatabase::SimilarFaces similar;
    return store_->insert_face(Crop(width, width), WithCosineToAxis0(0.5, axis), similar, person, thumbnail);
  }
  std::string DbPath() const { return folder_.file("fr.db"); }

  StoreFolder folder_;
  CapturingLogSink sink_;
  std::unique_ptr<FaceRecognitionDatabase> store_;
};

struct Column {
  std::string name, type, default_value;
};

std::vector<Column> TableInfo(const std::string& db_path, const std::string& table) {
  sqlite3* db = nullptr;
  std::vector<Column> columns;
  sqlite3_open(db_path.c_str(), &db);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, ("PRAGMA table_info(" + table + ")").c_str(), -1, &stmt, nullptr);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    auto text = [&](int c) {
      const unsigned char* t = sqlite3_column_text(stmt, c);
      return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    columns.push_back({text(1), text(2), text(4)});
  }
  // The statement must be finalized first, because sqlite3_close refuses a connection that still
  // has one.
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return columns;
}

TEST_F(StoreTest, SchemaKeepsTheFileFormat) {
  ASSERT_TRUE(store_->is_open());
  const auto person = TableInfo(DbPath(), "person");
  const std::vector<std::string> person_names = {"id", "name", "company", "title", "unknown_number", "timestamp", "hidden"};
  ASSERT_EQ(person.size(), person_names.size());
  for (size_t i = 0; i < person.size(); ++i) EXPECT_EQ(person[i].name, person_names[i]);
  EXPECT_EQ(person[1].type, "TEXT");
  EXPECT_EQ(person[1].default_value, "''");
  EXPECT_EQ(person[4].default_value, "-1");

  const auto face = TableInfo(DbPath(), "face");
  // 6 leading columns, 128 features and norm_pwr make 135. Feature n is at index 5 + n, so
  // feature_1 is at 6 and feature_128 at 133, just before norm_pwr at 134.
  ASSERT_EQ(face.size(), 135u);
  const std::vector<std::string> head = {"id", "person_id", "is_thumbnail", "timestamp", "width", "height"};
  for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(face[i].name, head[i]);
  for (int n = 1; n <= 128; ++n) {
    EXPECT_EQ(face[5 + n].name, "feature_" + std::to_string(n));
    EXPECT_EQ(face[5 + n].type, "REAL");
  }
  EXPECT_EQ(face[134].name, "norm_pwr");

  const auto similarity = TableInfo(DbPath(), "face_similarity");
  ASSERT_EQ(similarity.size(), 3u);
  EXPECT_EQ(similarity[2].name, "similarity");
  // SQLite keeps the text of the statement, so even a change in its spacing fails here.
  EXPECT_EQ(Sql(DbPath(), "SELECT sql FROM sqlite_master WHERE name = 'person'"),
            "CREATE TABLE person (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name TEXT DEFAULT '',  company TEXT DEFAULT "
            "'',  title TEXT DEFAULT '',  unknown_number INTEGER DEFAULT -1,  timestamp INTEGER DEFAULT 0,  hidden "
            "INTEGER DEFAULT 0)");
}

TEST_F(StoreTest, NamesWithSqlCharactersRoundTripThroughTheFile) {
  const std::vector<std::string> names = {"O'Brien\"; DROP TABLE person;--", "100% @name ?1 :x $y", "Zoë 李 \\n"};
  std::vector<int> ids;
  for (const auto& name : names) ids.push_back(store_->insert_person(name, name + "'co", "ti'" + name).id);
  PersonRecord renamed;
  renamed.id = ids[0];
  // If this text were pasted into the SQL, the update would rename all persons. The loop below
  // proves that the others kept their names.
  renamed.name = "x' WHERE 1=1; --";
  ASSERT_TRUE(store_->update_person(renamed));
  // Reading after a new opening takes the names from the file, not from what the first store held
  // in memory.
  Open();
  PersonRecord read;
  ASSERT_TRUE(store_->query_person(read, ids[0]));
  EXPECT_EQ(read.name, renamed.name);
  for (size_t i = 1; i < names.size(); ++i) {
    ASSERT_TRUE(store_->query_person(read, ids[i]));
    EXPECT_EQ(read.name, names[i]);
    EXPECT_EQ(read.company, names[i] + "'co");
    EXPECT_EQ(read.title, "ti'" + names[i]);
  }
}

TEST_F(StoreTest, UnknownPersonsLiveForOneOpeningOnly) {
  const PersonRecord known = store_->insert_person("Ada", "Co", "Eng");
  const PersonRecord u1 = store_->insert_unknown_person();
  const PersonRecord u2 = store_->insert_unknown_person();
  EXPECT_EQ(u1.name, "Unknown_1");
  EXPECT_EQ(u2.unknown_number, 2);
  const int face_u1 = AddFace(u1.id, true);
  const int face_known = AddFace(known.id, true);
  ASSERT_TRUE(folder_.exists("face_" + std::to_string(face_u1) + ".png"));
  ASSERT_TRUE(store_->update_person_hidden(known.id, true));

  // Opening the store drops unknown persons along with their face rows and images. Ada stays,
  // hidden or not, because she has a name.
  Open();
  std::vector<PersonRecord> persons;
  store_->query_all_person(persons);
  ASSERT_EQ(persons.size(), 1u);
  EXPECT_EQ(persons[0].name, "Ada");
  EXPECT_TRUE(persons[0].hidden);
  EXPECT_TRUE(store_->is_person_hidden(known.id));
  EXPECT_FALSE(folder_.exists("face_" + std::to_string(face_u1) + ".png"));
  EXPECT_TRUE(folder_.exists("face_" + std::to_string(face_known) + ".png"));
  EXPECT_EQ(Sql(DbPath(), "SELECT COUNT(*) FROM face"), "1");
  // The number starts at 1 again, as no unknown person is left to count from.
  EXPECT_EQ(store_->insert_unknown_person().name, "Unknown_1");
}

TEST_F(StoreTest, NextUnknownNumberFollowsTheLargest) {
  store_->insert_person("Known", "", "");
  EXPECT_EQ(store_->query_next_unknown_number(), 1);
  std::vector<int> ids;
  for (int i = 0; i < 5; ++i) ids.push_back(store_->insert_unknown_person().id);
  // Deletes numbers 1, 3 and 4 and leaves 2 and 5. The next number is 5 + 1 = 6: gaps are not
  // filled, and the count of 2 plays no part.
  for (int i : {0, 2, 3}) ASSERT_TRUE(store_->delete_person(ids[i]));
  EXPECT_EQ(store_->query_unknown_person_count(), 2);
  EXPECT_EQ(store_->query_next_unknown_number(), 6);
}

TEST_F(StoreTest, UpdatePersonNamesAndKeepsTimestampAndHidden) {
  const PersonRecord unknown = store_->insert_unknown_person();
  store_->update_person_hidden(unknown.id, true);
  const int stamp = store_->update_person_timestamp(unknown.id);
  PersonRecord edit;
  edit.id = unknown.id;
  EXPECT_FALSE(store_->update_person(edit));  // empty name
  edit.name = "Grace";
  edit.company = "Navy";
  // Naming a person ends its unknown state, so the number goes back to -1. The edit sets neither
  // timestamp nor hidden, and the stored values must survive it.
  ASSERT_TRUE(store_->update_person(edit));
  PersonRecord read;
  store_->query_person(read, unknown.id);
  EXPECT_EQ(read.name, "Grace");
  EXPECT_EQ(read.unknown_number, -1);
  EXPECT_EQ(read.timestamp, stamp);
  EXPECT_TRUE(read.hidden);
  Open();  // named now, so it survives the opening
  ASSERT_TRUE(store_->query_person(read, unknown.id));
  EXPECT_EQ(read.company, "Navy");

  edit.id = 999;
  EXPECT_FALSE(store_->update_person(edit));
  EXPECT_FALSE(store_->query_person(read, 999));
}

// An id of -1 and an id that is merely absent are both refused, but with different warnings, so
// the log tells them apart.
TEST_F(StoreTest, QueriesOfMissingIdsFailWithWarnings) {
  PersonRecord person;
  FaceRecord face;
  EXPECT_FALSE(store_->query_person(person, -1));
  EXPECT_FALSE(store_->query_person(person, 42));
  EXPECT_FALSE(store_->query_face(face, -1));
  EXPECT_FALSE(store_->query_face(face, 42));
  EXPECT_TRUE(sink_.Contains("query person with id -1"));
  EXPECT_TRUE(sink_.Contains("query person id 42 is not in cache persons"));
  EXPECT_TRUE(sink_.Contains("query face with id -1"));
  EXPECT_TRUE(sink_.Contains("query face id 42 is not in cache faces"));
  EXPECT_EQ(store_->query_thumbnail_face_id(42), -1);
  EXPECT_EQ(store_->get_face_image_path(-1), "");
}

TEST_F(StoreTest, ThumbnailFacesAreDeletedOnlyWhenForced) {
  const int person = store_->insert_person("P", "", "").id;
  const int thumb = AddFace(person, true);
  const int other = AddFace(person, false);
  const std::string thumb_png = "face_" + std::to_string(thumb) + ".png";

  EXPECT_FALSE(store_->delete_face(thumb, false));
  EXPECT_TRUE(sink_.Contains("face_id: " + std::to_string(thumb) + " cannot be deleted"));
  EXPECT_TRUE(folder_.exists(thumb_png));
  // An empty list counts as a failure, not as a deletion with nothing to do.
  EXPECT_FALSE(store_->delete_faces({}, false));
  EXPECT_TRUE(sink_.Contains("face_ids cannot be deleted"));

  // A list deletes what it may: the thumbnail stays with its image.
  EXPECT_TRUE(store_->delete_faces({thumb, other}, false));
  FaceRecord face;
  EXPECT_TRUE(store_->query_face(face, thumb));
  EXPECT_FALSE(store_->query_face(face, other));
  EXPECT_FALSE(folder_.exists("face_" + std::to_string(other) + ".png"));

  // Forcing removes the row and the image together; with the other face already gone, the table
  // ends up empty.
  EXPECT_TRUE(store_->delete_face(thumb, true));
  EXPECT_FALSE(store_->query_face(face, thumb));
  EXPECT_FALSE(folder_.exists(thumb_png));
  EXPECT_EQ(Sql(DbPath(), "SELECT COUNT(*) FROM face"), "0");
}

TEST_F(StoreTest, ThumbnailMovesOnlyWithinItsPerson) {
  const int p = store_->insert_person("P", "", "").id;
  const int q = store_->insert_person("Q", "", "").id;
  const int p1 = AddFace(p, true);
  const int p2 = AddFace(p, false);
  const int q1 = AddFace(q, true);
  // Face q1 belongs to Q, so P may not take it, and the refusal leaves P's thumbnail as it was.
  EXPECT_FALSE(store_->update_person_thumbnail(p, q1));
  EXPECT_TRUE(sink_.Contains("does not in person"));
  EXPECT_EQ(store_->query_thumbnail_face_id(p), p1);
  ASSERT_TRUE(store_->update_person_thumbnail(p, p2));
  EXPECT_EQ(store_->query_thumbnail_face_id(p), p2);
  Open();
  EXPECT_EQ(store_->query_thumbnail_face_id(p), p2);
  EXPECT_EQ(store_->query_thumbnail_face_id(q), q1);
  // Exactly one flagged row shows that the move also cleared the old thumbnail in the file.
  EXPECT_EQ(Sql(DbPath(), "SELECT COUNT(*) FROM face WHERE is_thumbnail = 1 AND person_id = " + std::to_string(p)), "1");
}

TEST_F(StoreTest, FaceMovesOnlyToAStoredPerson) {
  const int p = store_->insert_person("P", "", "").id;
  const int q = store_->insert_person("Q", "", "").id;
  const int face = AddFace(p, false);
  EXPECT_FALSE(store_->update_face_person(face, 77));
  ASSERT_TRUE(store_->update_face_person(face, q));
  std::vector<FaceRecord> faces;
  store_->query_faces_by_person(faces, q);
  ASSERT_EQ(faces.size(), 1u);
  Open();
  // The vector still holds one face from the query above, so a size of 1 also shows that the query
  // replaces its content and does not append.
  store_->query_faces_by_person(faces, q);
  EXPECT_EQ(faces.size(), 1u);
}

TEST_F(StoreTest, DeletePersonTakesItsFacesAndImages) {
  const int p = store_->insert_person("P", "", "").id;
  const int f1 = AddFace(p, true);
  const int f2 = AddFace(p, false);
  ASSERT_TRUE(store_->delete_person(p));
  // The second call finds nobody and reports failure.
  EXPECT_FALSE(store_->delete_person(p));
  EXPECT_FALSE(folder_.exists("face_" + std::to_string(f1) + ".png"));
  EXPECT_FALSE(folder_.exists("face_" + std::to_string(f2) + ".png"));
  std::vector<FaceRecord> faces;
  store_->query_all_face(faces);
  EXPECT_TRUE(faces.empty());
  EXPECT_EQ(Sql(DbPath(), "SELECT COUNT(*) FROM person"), "0");
}

TEST_F(StoreTest, ClearDatabaseStartsOverAndRemovesFaceImages) {
  const int p = store_->insert_person("P", "", "").id;
  const int face = AddFace(p, true);
  ASSERT_TRUE(store_->clear_database());
  EXPECT_FALSE(folder_.exists("face_" + std::to_string(face) + ".png"));
  std::vector<PersonRecord> persons;
  store_->query_all_person(persons);
  EXPECT_TRUE(persons.empty());
  const PersonRecord next = store_->insert_unknown_person();
  // The id column is AUTOINCREMENT, which does not reuse ids after rows are deleted. Person 1
  // existed before, so deleting rows alone would give 2 here; clearing has to restart the
  // numbering too. The same goes for the face id below.
  EXPECT_EQ(next.id, 1);
  EXPECT_EQ(next.name, "Unknown_1");
  EXPECT_EQ(AddFace(next.id, true), 1);
}

TEST_F(StoreTest, FolderIsAPlainPrefix) {
  const std::string bare = folder_.file("x");
  FaceRecognitionDatabase store(bare);
  EXPECT_EQ(store.database_path(), bare + "fr.db");
  EXPECT_TRUE(folder_.exists("xfr.db"));
  // No face 3 is stored here; the path is built from the id alone.
  EXPECT_EQ(store.get_face_image_path(3), bare + "face_3.png");
}

// SQLite creates a missing file but not missing folders, so the opening fails. The object stays
// usable, and edits answer with -1 or false.
TEST_F(StoreTest, UnopenableFolderGivesAClosedStoreThatRefusesEdits) {
  FaceRecognitionDatabase store(folder_.file("missing/deeper/"));
  EXPECT_FALSE(store.is_open());
  EXPECT_EQ(store.insert_person("A", "", "").id, -1);
  PersonRecord edit;
  edit.id = 1;
  edit.name = "A";
  EXPECT_FALSE(store.update_person(edit));
  EXPECT_FALSE(store.update_person_hidden(1, true));
  FaceRecognitionDatabase::SimilarFaces similar;
  EXPECT_EQ(store.insert_face(Crop(80, 80), WithCosineToAxis0(0.5, 1), similar, 1, true), -1);
  // The failed opening must not leave a folder behind.
  EXPECT_FALSE(std::filesystem::exists(folder_.file("missing")));
}

}  // namespace
