/*
 * Keeps persons and their face feature vectors in an SQLite file, with one PNG crop per face
 * beside it, and compares faces by cosine similarity. Opening connects, checks the file, creates
 * the tables, loads the person and face caches and then drops persons that were never named.
 * Queries read the caches, so a writer has to change both the table and the cache. Changes that
 * span several statements sit between begin_transaction and end_transaction, which nest: crop
 * deletions wait for the commit, while a rollback removes newly written crops and reloads the
 * caches from the file. insert_face takes the result of get_similar_face_list and reuses its
 * scores for trimming and for the similarity cache.
 */
#include "FaceRecognizer/FaceRecognitionDatabase.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <utility>

#include "FaceRecognizer/FaceLog.h"
#include "FaceRecognizer/SqliteStatement.h"

namespace {

// Must equal the number of columns in kCreatePersonTable; _sync_cache_persons refuses to read by
// position when the count differs.
constexpr int kPersonColumns = 7;
// Six fixed columns (id to height), then one per feature, then norm_pwr.
constexpr int kFaceColumns = 6 + kFaceFeatureCount + 1;

const char* const kCreatePersonTable =
    "CREATE TABLE person (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name TEXT DEFAULT '',  company TEXT DEFAULT '',  "
    "title TEXT DEFAULT '',  unknown_number INTEGER DEFAULT -1,  timestamp INTEGER DEFAULT 0,  hidden INTEGER "
    "DEFAULT 0);";

// The cascades remove a pair when either of its faces is deleted, but only on a connection where
// foreign keys are switched on, as _setup_environment does.
const char* const kCreateSimilarityTable =
    "CREATE TABLE face_similarity (face_id_1 INTEGER,face_id_2 INTEGER,similarity REAL,PRIMARY KEY(face_id_1, "
    "face_id_2),FOREIGN KEY(face_id_1) REFERENCES face(id) ON DELETE CASCADE,FOREIGN KEY(face_id_2) REFERENCES "
    "face(id) ON DELETE CASCADE);";

// Column order is a contract with ReadFaceRow and check_file. With id at index 0, feature_1 lands
// at index 6 and norm_pwr at 6 + kFaceFeatureCount.
std::string CreateFaceTableSql() {
  std::string sql =
      "CREATE TABLE face (   id INTEGER PRIMARY KEY AUTOINCREMENT,  person_id INTEGER,  is_thumbnail INTEGER,  "
      "timestamp INTEGER,  width INTEGER,  height INTEGER,";
  for (int n = 1; n <= kFaceFeatureCount; ++n) sql += "  feature_" + std::to_string(n) + " REAL,";
  sql += "  norm_pwr REAL);";
  return sql;
}

// Leaves out id so that SQLite assigns it. Parameters count from 1, so person_id is 1, height is
// 5, feature_1 is 6 and norm_pwr is 6 + kFaceFeatureCount, the same numbers as the result columns,
// which count from 0 but include id.
std::string InsertFaceSql() {
  std::string sql = "INSERT INTO face (person_id, is_thumbnail, timestamp, width, height,";
  for (int n = 1; n <= kFaceFeatureCount; ++n) sql += "feature_" + std::to_string(n) + ", ";
  sql += "norm_pwr) VALUES ( ?, ?, ?, ?, ?, ";
  for (int n = 0; n < kFaceFeatureCount; ++n) sql += "?, ";
  sql += "?)";
  return sql;
}

int64_t NowSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

// Expects the columns in the order of kCreatePersonTable, as SELECT * delivers them.
PersonRecord ReadPersonRow(const SqliteStatement& row) {
  PersonRecord record;
  record.id = row.column_int(0);
  record.unknown_number = row.column_int(4);
  // An unknown_number of -1 marks a named person. Any other value marks an unknown one, whose
  // visible name is built from the number and not read from the row: number 3 gives "Unknown_3".
  if (record.unknown_number == -1) {
    record.name = row.column_text(1);
    record.company = row.column_text(2);
    record.title = row.column_text(3);
  } else {
    record.name = "Unknown_" + std::to_string(record.unknown_number);
  }
  record.timestamp = row.column_int(5);
  record.hidden = row.column_int(6) != 0;
  return record;
}

// Expects the columns in the order of CreateFaceTableSql. The feature vector gets exactly
// kFaceFeatureCount entries, which the comparisons count on.
FaceRecord ReadFaceRow(const SqliteStatement& row) {
  FaceRecord record;
  record.id = row.column_int(0);
  record.person_id = row.column_int(1);
  record.is_thumbnail = row.column_int(2) != 0;
  record.timestamp = static_cast<int32_t>(row.column_int64(3));
  record.width = row.column_int(4);
  record.height = row.column_int(5);
  record.features.reserve(kFaceFeatureCount);
  for (int n = 0; n < kFaceFeatureCount; ++n) record.features.push_back(static_cast<float>(row.column_double(6 + n)));
  // The stored norm is taken as it is, so a similarity needs no new pass over the features to find
  // their length.
  record.norm_pwr = static_cast<float>(row.column_double(6 + kFaceFeatureCount));
  return record;
}

}  // namespace

// Both the database path and the crop paths are made by plain concatenation, so the folder must
// end in a slash: "/data/faces/" gives "/data/faces/fr.db", while "/data/faces" would give
// "/data/facesfr.db". A refused or unusable store still constructs, and callers find out through
// is_open. Unknown persons are removed last, because that step works from the loaded caches.
FaceRecognitionDatabase::FaceRecognitionDatabase(const std::string& folder)
    : db_path_(folder + "fr.db"), folder_(folder) {
  // A relative prefix would put the file and the face crops wherever the process happens to run.
  if (folder.empty() || folder.front() != '/') {
    KETREL_LOGF(ERROR, "face store folder \"%s\" is refused: it must be an absolute path", folder.c_str());
    refused_ = true;
    return;
  }
  _connect();
  _setup_environment();
  if (!is_open()) return;
  log_faces_without_image();
  remove_all_unknown_person();
}

FaceRecognitionDatabase::~FaceRecognitionDatabase() {
  if (db_) sqlite3_close(db_);
}

// Closes a connection that is still open before making a new one, so that no handle is lost.
// Returns an SQLite result code, and db_ is non-null after success.
int FaceRecognitionDatabase::_connect() {
  // Refusal is permanent for this object: without this test, the reconnect in _execute would
  // reopen a file that check_file has turned down.
  if (refused_) return SQLITE_CANTOPEN;
  if (db_ && sqlite3_close(db_) == SQLITE_OK) db_ = nullptr;
  // sqlite3_close declines while statements are still unfinalized. The old handle then stays in
  // use and the caller gets SQLITE_BUSY.
  if (db_) return SQLITE_BUSY;
  int rc = sqlite3_open_v2(db_path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    KETREL_LOGF(ERROR, "open database fail, path: %s, error: %s", db_path_.c_str(),
                db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    // A failed open still hands back a handle that must be closed.
    sqlite3_close(db_);
    db_ = nullptr;
    return rc;
  }
  // Another process on the same file waits a little instead of failing at once.
  sqlite3_busy_timeout(db_, 2000);
  return rc;
}

// Keeps db_ when the close is declined, so the handle can still be used or closed later. Having no
// connection counts as success.
int FaceRecognitionDatabase::_disconnect() {
  if (!db_) return SQLITE_OK;
  int rc = sqlite3_close(db_);
  if (rc == SQLITE_OK) db_ = nullptr;
  return rc;
}

// Needs _connect first. Checks the file before creating anything, so a foreign or damaged database
// is not given extra tables, and ends with the caches matching the file.
void FaceRecognitionDatabase::_setup_environment() {
  schema_ok_ = false;
  if (!db_) return;
  // SQLite keeps this setting per connection and not in the file, so it has to be issued again
  // after a reopen.
  _execute("PRAGMA foreign_keys = ON;");
  if (!check_file()) {
    KETREL_LOGF(ERROR, "face database %s is refused: it is damaged or not a face store", db_path_.c_str());
    sqlite3_close(db_);
    db_ = nullptr;
    // Stops later calls from reconnecting to the same file through _connect.
    refused_ = true;
    return;
  }
  // Plain CREATE TABLE: on an existing file these fail, which is expected and not logged.
  _execute_silent(kCreatePersonTable);
  _execute_silent(CreateFaceTableSql());
  _execute_silent(kCreateSimilarityTable);
  // Set before the caches load, because either load sets it back to false when its table cannot be
  // read. Assigning it afterwards would hide that.
  schema_ok_ = true;
  _sync_cache_persons();
  _sync_cache_faces();
}

// Accepts a new, empty file as well: the quick check passes and the three tables are simply
// absent. The lists below must follow the CREATE TABLE texts column by column, in name, type and
// order.
bool FaceRecognitionDatabase::check_file() {
  {
    // A healthy database answers with a single row holding "ok"; otherwise the rows describe the
    // damage. The inner block ends the statement before the table checks begin.
    SqliteStatement check(db_, "PRAGMA quick_check");
    if (!check.ok() || check.step() != SQLITE_ROW || check.column_text(0) != "ok") {
      KETREL_LOGF(ERROR, "quick check of %s fails: %s", db_path_.c_str(), check.ok() ? check.column_text(0).c_str() : sqlite3_errmsg(db_));
      return false;
    }
  }
  using Columns = std::vector<std::pair<std::string, std::string>>;
  Columns person = {{"id", "INTEGER"},       {"name", "TEXT"},         {"company", "TEXT"}, {"title", "TEXT"},
                    {"unknown_number", "INTEGER"}, {"timestamp", "INTEGER"}, {"hidden", "INTEGER"}};
  Columns face = {{"id", "INTEGER"},        {"person_id", "INTEGER"}, {"is_thumbnail", "INTEGER"},
                  {"timestamp", "INTEGER"}, {"width", "INTEGER"},     {"height", "INTEGER"}};
  // Numbering starts at 1, as in CreateFaceTableSql, so feature_1 is checked at position 6.
  for (int n = 1; n <= kFaceFeatureCount; ++n) face.emplace_back("feature_" + std::to_string(n), "REAL");
  face.emplace_back("norm_pwr", "REAL");
  const Columns similarity = {{"face_id_1", "INTEGER"}, {"face_id_2", "INTEGER"}, {"similarity", "REAL"}};
  return check_table("person", person) && check_table("face", face) && check_table("face_similarity", similarity);
}

// A missing table is fine (it is created); one that exists must have exactly our columns, since
// rows are read by position.
bool FaceRecognitionDatabase::check_table(const std::string& table,
                                          const std::vector<std::pair<std::string, std::string>>& columns) {
  SqliteStatement info(db_, "PRAGMA table_info(" + table + ")");
  if (!info.ok()) return false;
  size_t n = 0;
  while (info.step() == SQLITE_ROW) {
    std::string type = info.column_text(2);
    // SQLite returns the type as it was written when the table was created, so "integer" has to
    // compare equal to "INTEGER".
    for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The size test comes first, so an extra column is reported without reading past the end of
    // the expected list.
    if (n >= columns.size() || info.column_text(1) != columns[n].first || type != columns[n].second) {
      KETREL_LOGF(ERROR, "table %s column %zu is %s %s, not this store's", table.c_str(), n,
                  info.column_text(1).c_str(), type.c_str());
      return false;
    }
    ++n;
  }
  // No rows at all means that the table does not exist, which is accepted. A table with fewer
  // columns than expected passes the loop and is caught here.
  if (n != 0 && n != columns.size()) {
    KETREL_LOGF(ERROR, "table %s has %zu columns, not %zu", table.c_str(), n, columns.size());
    return false;
  }
  return true;
}

void FaceRecognitionDatabase::log_faces_without_image() const {
  // The row is kept: its features still recognise the person, and the image is only a picture.
  std::error_code ec;
  for (const auto& [id, face] : cache_faces_) {
    const std::string path = get_face_image_path(id);
    if (!std::filesystem::exists(path, ec)) KETREL_LOGF(WARNING, "face %d has no image file: %s", id, path.c_str());
  }
}

// Runs SQL that yields no rows of interest, reconnecting first if there is no handle. A failure
// inside a transaction is recorded through mark_failed, so even a caller that ignores the result
// cannot commit after it.
int FaceRecognitionDatabase::_execute(const std::string& sql) {
  if (!db_) _connect();
  if (!db_) {
    KETREL_LOGF(WARNING, "execute %s fail: %d, %s\n", sql.c_str(), SQLITE_CANTOPEN, "no connection");
    mark_failed(SQLITE_CANTOPEN);
    return SQLITE_CANTOPEN;
  }
  char* message = nullptr;
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    KETREL_LOGF(WARNING, "execute %s fail: %d, %s\n", sql.c_str(), rc, message ? message : sqlite3_errstr(rc));
    mark_failed(rc);
  }
  sqlite3_free(message);
  return rc;
}

// For statements whose failure is expected, such as CREATE TABLE on an existing table. It neither
// logs nor marks the open transaction as failed.
int FaceRecognitionDatabase::_execute_silent(const std::string& sql) {
  if (!db_) _connect();
  if (!db_) return SQLITE_CANTOPEN;
  return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
}

// Rebuilds both the person cache and the set of hidden ids from the table. They are emptied first,
// so a table that cannot be read leaves them empty and schema_ok_ false.
void FaceRecognitionDatabase::_sync_cache_persons() {
  cache_persons_.clear();
  hidden_persons_.clear();
  SqliteStatement rows(db_, "SELECT * FROM person");
  if (!rows.ok() || rows.column_count() != kPersonColumns) {
    KETREL_LOGF(ERROR, "person table cannot be read: %s", db_ ? sqlite3_errmsg(db_) : "no connection");
    schema_ok_ = false;
    return;
  }
  while (rows.step() == SQLITE_ROW) {
    PersonRecord record = ReadPersonRow(rows);
    if (record.hidden) hidden_persons_.insert(record.id);
    cache_persons_[record.id] = std::move(record);
  }
}

// Replaces the whole face cache, so iterators and references into it do not survive a call,
// including the call that end_transaction makes on rollback.
void FaceRecognitionDatabase::_sync_cache_faces() {
  cache_faces_.clear();
  SqliteStatement rows(db_, "SELECT * FROM face");
  if (!rows.ok() || rows.column_count() != kFaceColumns) {
    KETREL_LOGF(ERROR, "face table cannot be read: %s", db_ ? sqlite3_errmsg(db_) : "no connection");
    schema_ok_ = false;
    return;
  }
  while (rows.step() == SQLITE_ROW) {
    FaceRecord record = ReadFaceRow(rows);
    cache_faces_[record.id] = std::move(record);
  }
}

// Deletes the file and starts a fresh one. The order matters: ids are collected while the cache
// still has them, the connection is closed before the file goes, and crops are deleted only once
// the file is really gone.
bool FaceRecognitionDatabase::clear_database() {
  std::vector<int> face_ids;
  for (const auto& [id, face] : cache_faces_) face_ids.push_back(id);
  cache_faces_.clear();
  cache_persons_.clear();
  // A new file numbers its faces from the beginning again, so an old similarity kept here could be
  // taken for that of a new pair with the same ids.
  cache_similarities_.clear();
  hidden_persons_.clear();
  _disconnect();
  // A file that is already missing is as good as deleted, so ENOENT carries on with the reset.
  if (std::remove(db_path_.c_str()) != 0 && errno != ENOENT) {
    KETREL_LOGF(WARNING, "delete database fail, path: %s, error: %s", db_path_.c_str(), std::strerror(errno));
    // The file still holds everything: show it again rather than an empty store.
    _connect();
    _setup_environment();
    return false;
  }
  // Face crops are personal data; they go with the file.
  for (int id : face_ids) _delete_face_image(id);
  _connect();
  _setup_environment();
  return is_open();
}

// Each call that returns true needs exactly one end_transaction; a call that returns false must
// have none. Only the outermost call reaches SQLite, and inner ones just raise the depth, so
// delete_person can run alone or as part of a merge.
bool FaceRecognitionDatabase::begin_transaction() {
  if (transaction_depth_ > 0) {
    // After a failure the outer transaction can only roll back, so further nested work is turned
    // away.
    if (transaction_failed_) return false;
    ++transaction_depth_;
    return true;
  }
  // Without the lock every later statement would commit on its own.
  if (_execute("BEGIN IMMEDIATE") != SQLITE_OK) return false;
  transaction_depth_ = 1;
  transaction_failed_ = false;
  // Both lists belong to one outermost transaction and must start empty, or its end would delete
  // crops that belong to an earlier one.
  pending_image_removals_.clear();
  written_images_.clear();
  return true;
}

// Outside a transaction this does nothing, as there is no later commit to prevent. SQLITE_ROW and
// SQLITE_DONE are normal step results and do not count as failures.
void FaceRecognitionDatabase::mark_failed(int rc) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW && transaction_depth_ > 0) transaction_failed_ = true;
}

// Closes one nesting level and returns whether the work still stands. An inner true only means
// that nothing has failed so far; the outermost call decides. One failure at any depth therefore
// undoes the whole: if delete_person fails inside a merge, the moved faces go back too.
bool FaceRecognitionDatabase::end_transaction(bool ok) {
  if (!ok) transaction_failed_ = true;
  if (--transaction_depth_ > 0) return !transaction_failed_;
  bool committed = false;
  if (!transaction_failed_) committed = _execute("COMMIT") == SQLITE_OK;
  if (!committed) {
    // Some errors make SQLite roll back by itself. Autocommit is then on again and a second
    // ROLLBACK would only fail, so it is sent only while a transaction is still open.
    if (db_ && !sqlite3_get_autocommit(db_)) _execute_silent("ROLLBACK");
    // The rows of these faces are back, so their crops must stay.
    pending_image_removals_.clear();
    for (const std::string& path : written_images_) remove_image_file(path);
    // Caches were edited along the way; the file is the truth after a rollback.
    _sync_cache_persons();
    _sync_cache_faces();
  }
  // Reached with entries only after a commit, which is the first moment at which losing these
  // files cannot contradict the table.
  for (const std::string& path : pending_image_removals_) remove_image_file(path);
  pending_image_removals_.clear();
  written_images_.clear();
  transaction_failed_ = false;
  return committed;
}

// Runs a statement that should return no rows, so SQLITE_ROW counts as failure too. A failure is
// remembered for the open transaction, which is why callers such as delete_person may ignore the
// result of an inner step.
int FaceRecognitionDatabase::step_done(SqliteStatement& statement) {
  int rc = statement.ok() ? statement.step() : statement.prepare_result();
  if (rc != SQLITE_DONE) {
    transaction_failed_ = transaction_depth_ > 0 || transaction_failed_;
    KETREL_LOGF(WARNING, "statement fail: %d, %s", rc, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
  }
  return rc;
}

// ---- persons ----

PersonRecord FaceRecognitionDatabase::insert_unknown_person() { return insert_person("", "", ""); }

PersonRecord FaceRecognitionDatabase::insert_person(const PersonRecord& record) {
  return insert_person(record.name, record.company, record.title);
}

// An empty name creates an unknown person with the next free number. The record comes back even
// when the insert failed; its id is assigned only after the row was stored, so callers have to
// look at the id.
PersonRecord FaceRecognitionDatabase::insert_person(const std::string& name, const std::string& company,
                                                    const std::string& title) {
  PersonRecord record;
  record.unknown_number = name.empty() ? query_next_unknown_number() : -1;
  SqliteStatement insert(db_, "INSERT INTO person (name, company, title, unknown_number) VALUES (?, ?, ?, ?)");
  if (insert.ok()) {
    insert.bind_text(1, name);
    insert.bind_text(2, company);
    insert.bind_text(3, title);
    insert.bind_int(4, record.unknown_number);
  }
  if (!insert.ok() || insert.step() != SQLITE_DONE) {
    KETREL_LOGF(ERROR, "insert_person error %s\n", db_ ? sqlite3_errmsg(db_) : "no connection");
  } else {
    record.id = static_cast<int32_t>(sqlite3_last_insert_rowid(db_));
  }
  // The row keeps the empty name, and only the cached and returned record carries the built one,
  // in the same form that ReadPersonRow produces after a reload.
  record.name = name.empty() ? "Unknown_" + std::to_string(record.unknown_number) : name;
  record.company = company;
  record.title = title;
  _insert_cache_person(record);
  return record;
}

// Takes the largest number in use plus one and does not fill gaps: 2 and 5 give 6. With no unknown
// person the result is 1. Named persons are left out by their -1.
int FaceRecognitionDatabase::query_next_unknown_number() const {
  int largest = 0;
  for (const auto& [id, person] : cache_persons_)
    if (person.unknown_number != -1 && person.unknown_number > largest) largest = person.unknown_number;
  return largest + 1;
}

// Overwrites an existing entry with the same id. An id of -1 means there is no stored row, so such
// a record is kept out of the cache.
void FaceRecognitionDatabase::_insert_cache_person(const PersonRecord& record) {
  if (record.id == -1) {
    KETREL_LOGF(WARNING, "insert cache person with id -1");
    return;
  }
  cache_persons_[record.id] = record;
}

// Leaves out untouched when it returns false.
bool FaceRecognitionDatabase::query_person(PersonRecord& out, int person_id) const {
  if (person_id == -1) {
    KETREL_LOGF(WARNING, "query person with id -1");
    return false;
  }
  auto it = cache_persons_.find(person_id);
  if (it == cache_persons_.end()) {
    KETREL_LOGF(WARNING, "query person id %d is not in cache persons", person_id);
    return false;
  }
  out = it->second;
  return true;
}

bool FaceRecognitionDatabase::query_all_person(std::vector<PersonRecord>& out) const {
  out.clear();
  for (const auto& [id, person] : cache_persons_) out.push_back(person);
  return true;
}

bool FaceRecognitionDatabase::query_all_unknown_person(std::vector<PersonRecord>& out) const {
  out.clear();
  for (const auto& [id, person] : cache_persons_)
    if (person.unknown_number != -1) out.push_back(person);
  return true;
}

int FaceRecognitionDatabase::query_unknown_person_count() const {
  int count = 0;
  for (const auto& [id, person] : cache_persons_) count += person.unknown_number != -1 ? 1 : 0;
  return count;
}

// Also turns an unknown person into a named one by setting unknown_number to -1. An empty name is
// refused because the person would then have neither a name nor a number to be shown by.
bool FaceRecognitionDatabase::update_person(const PersonRecord& record) {
  if (record.name.empty()) return false;
  SqliteStatement update(
      db_, "UPDATE person SET name = @name, company = @company, title = @title, unknown_number = -1 WHERE id = @id");
  if (update.ok()) {
    update.bind_text(update.parameter_index("@name"), record.name);
    update.bind_text(update.parameter_index("@company"), record.company);
    update.bind_text(update.parameter_index("@title"), record.title);
    update.bind_int(update.parameter_index("@id"), record.id);
  }
  if (!update.ok() || update.step() != SQLITE_DONE) {
    KETREL_LOGF(ERROR, "update_person error %s\n", db_ ? sqlite3_errmsg(db_) : "no connection");
    return false;
  }
  // SQLite counts rows that match the WHERE clause even if their values stay the same, so 0 means
  // that no such id exists.
  if (sqlite3_changes(db_) == 0) {
    _update_cache_person(record);  // logs that the person does not exist
    return false;
  }
  _update_cache_person(record);
  return true;
}

// Copies only the fields that update_person writes, so the cached timestamp and hidden flag
// survive.
void FaceRecognitionDatabase::_update_cache_person(const PersonRecord& record) {
  auto it = cache_persons_.find(record.id);
  if (it == cache_persons_.end()) {
    KETREL_LOGF(WARNING, "update cache person id %d, but it doesn't exist", record.id);
    return;
  }
  it->second.name = record.name;
  it->second.company = record.company;
  it->second.title = record.title;
  it->second.unknown_number = -1;
}

// Returns the current time even when the person is not cached or the update failed, so the result
// does not prove that anything was stored.
int FaceRecognitionDatabase::update_person_timestamp(int person_id) {
  const auto now = static_cast<int32_t>(NowSeconds());
  auto it = cache_persons_.find(person_id);
  if (it == cache_persons_.end()) return now;
  SqliteStatement update(db_, "UPDATE person SET timestamp = ? WHERE id = ?");
  update.bind_int(1, now);
  update.bind_int(2, person_id);
  if (step_done(update) == SQLITE_DONE) it->second.timestamp = now;
  return now;
}

// The hidden state lives in the table, in the cached record and in hidden_persons_. The two in
// memory change only after the row has, so a failed update leaves the three in agreement.
bool FaceRecognitionDatabase::update_person_hidden(int person_id, bool hidden) {
  auto it = cache_persons_.find(person_id);
  if (it == cache_persons_.end()) {
    KETREL_LOGF(WARNING, "update cache person id %d, but it doesn't exist", person_id);
    return false;
  }
  SqliteStatement update(db_, "UPDATE person SET hidden = ? WHERE id = ?");
  update.bind_int(1, hidden ? 1 : 0);
  update.bind_int(2, person_id);
  if (step_done(update) != SQLITE_DONE) return false;
  if (hidden)
    hidden_persons_.insert(person_id);
  else
    hidden_persons_.erase(person_id);
  it->second.hidden = hidden;
  return true;
}

// An id that is not stored counts as not hidden.
bool FaceRecognitionDatabase::is_person_hidden(int person_id) const { return hidden_persons_.count(person_id) != 0; }

// Removes the person, the faces and, after the commit, their crops. As a nested call from a merge,
// the files wait for the outer commit.
bool FaceRecognitionDatabase::delete_person(int person_id) {
  if (!cache_persons_.count(person_id)) {
    KETREL_LOGF(WARNING, "delete cache person id %d, but it doesn't exist", person_id);
    return false;
  }
  if (!begin_transaction()) return false;
  // The result may be dropped: a failure here is noted by step_done and makes end_transaction roll
  // back.
  delete_faces_by_person(person_id);
  SqliteStatement remove(db_, "DELETE FROM person where id = ?");
  remove.bind_int(1, person_id);
  bool ok = step_done(remove) == SQLITE_DONE;
  if (ok) {
    _delete_cache_person(person_id);
    hidden_persons_.erase(person_id);
  }
  return end_transaction(ok);
}

void FaceRecognitionDatabase::_delete_cache_person(int person_id) {
  if (cache_persons_.erase(person_id) == 0)
    KETREL_LOGF(WARNING, "delete cache person id %d, but it doesn't exist", person_id);
}

// Edits the caches before the person rows are deleted. That holds because a failed statement turns
// end_transaction into a rollback, which reloads both caches, even though true is passed to it.
void FaceRecognitionDatabase::remove_all_unknown_person() {
  std::vector<int> unknown;
  for (const auto& [id, person] : cache_persons_)
    if (person.unknown_number != -1) unknown.push_back(id);
  if (unknown.empty()) return;
  if (!begin_transaction()) return;
  for (int id : unknown) {
    _delete_cache_person(id);
    hidden_persons_.erase(id);
    delete_faces_by_person(id);
  }
  _execute("DELETE FROM person WHERE unknown_number != -1");
  end_transaction(true);
}

// ---- faces ----

bool FaceRecognitionDatabase::query_face(FaceRecord& out, int face_id) const {
  if (face_id == -1) {
    KETREL_LOGF(WARNING, "query face with id -1");
    return false;
  }
  auto it = cache_faces_.find(face_id);
  if (it == cache_faces_.end()) {
    KETREL_LOGF(WARNING, "query face id %d is not in cache faces", face_id);
    return false;
  }
  out = it->second;
  return true;
}

bool FaceRecognitionDatabase::query_all_face(std::vector<FaceRecord>& out) const {
  out.clear();
  for (const auto& [id, face] : cache_faces_) out.push_back(face);
  return true;
}

bool FaceRecognitionDatabase::query_faces_by_person(std::vector<FaceRecord>& out, int person_id) const {
  out.clear();
  for (const auto& [id, face] : cache_faces_)
    if (face.person_id == person_id) out.push_back(face);
  return true;
}

bool FaceRecognitionDatabase::query_faces_by_person_without_thumbnail(std::vector<FaceRecord>& out,
                                                                     int person_id) const {
  out.clear();
  for (const auto& [id, face] : cache_faces_)
    if (face.person_id == person_id && !face.is_thumbnail) out.push_back(face);
  return true;
}

// Returns -1 when the person has no thumbnail or no faces.
int FaceRecognitionDatabase::query_thumbnail_face_id(int person_id) const {
  for (const auto& [id, face] : cache_faces_)
    if (face.person_id == person_id && face.is_thumbnail) return id;
  return -1;
}

// Gives the newest timestamp among the person's faces, not the one kept in the person row, and 0
// when there are no faces.
int FaceRecognitionDatabase::query_timestamp(int person_id) const {
  int latest = 0;
  bool any = false;
  for (const auto& [id, face] : cache_faces_) {
    if (face.person_id != person_id) continue;
    // The first face is taken whatever its value, so a single face stamped -5 gives -5 and not the
    // starting 0.
    if (!any || face.timestamp > latest) latest = face.timestamp;
    any = true;
  }
  return latest;
}

// Keeps to one thumbnail per person by clearing the flag on the person's faces before setting it
// on the chosen one. Both updates share a transaction, so a failure between them cannot leave the
// person without a thumbnail.
bool FaceRecognitionDatabase::update_person_thumbnail(int person_id, int face_id) {
  auto chosen = cache_faces_.find(face_id);
  if (chosen == cache_faces_.end() || chosen->second.person_id != person_id) {
    KETREL_LOGF(WARNING, "thumbnail face %d does not in person %d", face_id, person_id);
    return false;
  }
  if (!begin_transaction()) return false;
  SqliteStatement clear(db_, "UPDATE face SET is_thumbnail = 0 WHERE person_id == ?");
  clear.bind_int(1, person_id);
  bool ok = step_done(clear) == SQLITE_DONE;
  if (ok) {
    SqliteStatement set(db_, "UPDATE face SET is_thumbnail = 1 WHERE id == ?");
    set.bind_int(1, face_id);
    ok = step_done(set) == SQLITE_DONE;
  }
  // The cache follows only when both statements succeeded; if the commit then fails,
  // end_transaction reloads it.
  if (ok) {
    for (auto& [id, face] : cache_faces_)
      if (face.person_id == person_id) face.is_thumbnail = false;
    cache_faces_[face_id].is_thumbnail = true;
  }
  return end_transaction(ok);
}

// Changes only the owner of the face. Its crop and cached similarities stay valid, as they depend
// on the face id and the features, not on the person.
bool FaceRecognitionDatabase::update_face_person(int face_id, int person_id) {
  auto face = cache_faces_.find(face_id);
  if (face == cache_faces_.end()) {
    KETREL_LOGF(WARNING, "update cache face id %d, but it doesn't exist", face_id);
    return false;
  }
  // A face moved to a person nobody stores could never be listed or removed again.
  if (!cache_persons_.count(person_id)) {
    KETREL_LOGF(WARNING, "update cache person id %d, but it doesn't exist", person_id);
    return false;
  }
  SqliteStatement update(db_, "UPDATE face SET person_id = ? WHERE id = ?");
  update.bind_int(1, person_id);
  update.bind_int(2, face_id);
  if (step_done(update) != SQLITE_DONE) return false;
  face->second.person_id = person_id;
  return true;
}

// Without force a thumbnail is protected by the WHERE clause itself: no row matches, the change
// count is 0 and the result is false. That is not an SQL failure, so a surrounding transaction can
// still commit.
bool FaceRecognitionDatabase::delete_face(int face_id, bool force) {
  SqliteStatement remove(db_, force ? "DELETE FROM face where id = ?" : "DELETE FROM face where id = ? AND is_thumbnail == 0");
  remove.bind_int(1, face_id);
  // The change count only means something when this statement itself succeeded.
  if (step_done(remove) == SQLITE_DONE && sqlite3_changes(db_) != 0) {
    _delete_face_image(face_id);
    _delete_cache_face(face_id);
    _delete_cache_face_similarity(face_id);
    return true;
  }
  KETREL_LOGF(WARNING, "face_id: %d cannot be deleted", face_id);
  return false;
}

// Deletes a batch as one unit. Ids that are missing, or protected as thumbnails, are skipped
// without failing the batch: for 3 and 4, with 4 a thumbnail and force false, 3 goes and the
// result is true. False means that nothing was deleted.
bool FaceRecognitionDatabase::delete_faces(const std::vector<int>& face_ids, bool force) {
  std::vector<int> deleted;
  if (!face_ids.empty() && begin_transaction()) {
    SqliteStatement remove(db_, force ? "DELETE FROM face where id = ?" : "DELETE FROM face where id = ? AND is_thumbnail == 0");
    bool ok = remove.ok();
    for (int id : face_ids) {
      if (!ok) break;
      remove.bind_int(1, id);
      ok = step_done(remove) == SQLITE_DONE;
      if (ok && sqlite3_changes(db_) != 0) deleted.push_back(id);
      // The prepared statement is used again, and SQLite does not accept a new binding until it
      // has been reset.
      remove.reset();
    }
    // Caches and crops are touched only after the whole loop succeeded, so an error at a later id
    // needs no repair for the earlier ones.
    if (ok) {
      for (int id : deleted) {
        _delete_face_image(id);
        _delete_cache_face(id);
        _delete_cache_face_similarity(id);
      }
    }
    // If the commit fails the rows are back, so the list must not be reported as deleted.
    if (!end_transaction(ok)) deleted.clear();
  }
  if (deleted.empty()) {
    KETREL_LOGF(WARNING, "face_ids cannot be deleted");
    return false;
  }
  return true;
}

// Takes thumbnails as well and succeeds when the person has no faces. The ids are collected first,
// because the crops can only be named from them.
bool FaceRecognitionDatabase::delete_faces_by_person(int person_id) {
  std::vector<int> faces;
  for (const auto& [id, face] : cache_faces_)
    if (face.person_id == person_id) faces.push_back(id);
  SqliteStatement remove(db_, "DELETE FROM face WHERE person_id = ?");
  remove.bind_int(1, person_id);
  if (step_done(remove) != SQLITE_DONE) return false;
  // Rows first, files after: a failed statement keeps the crops of the faces it kept.
  for (int id : faces) _delete_face_image(id);
  _delete_cache_face_by_person(person_id);
  return true;
}

void FaceRecognitionDatabase::_insert_cache_face(const FaceRecord& record) {
  if (record.id == -1) {
    KETREL_LOGF(WARNING, "insert cache face with id -1");
    return;
  }
  cache_faces_[record.id] = record;
}

void FaceRecognitionDatabase::_update_cache_face(const FaceRecord& record) {
  auto it = cache_faces_.find(record.id);
  if (it == cache_faces_.end()) {
    KETREL_LOGF(WARNING, "update cache face id %d, but it doesn't exist", record.id);
    return;
  }
  it->second = record;
}

void FaceRecognitionDatabase::_delete_cache_face(int face_id) {
  if (cache_faces_.erase(face_id) == 0)
    KETREL_LOGF(WARNING, "delete cache face id %d, but it doesn't exist", face_id);
}

// Erasing invalidates the current iterator, so the loop continues from the one that erase returns.
// The similarity row is dropped first, while the face id can still be read.
void FaceRecognitionDatabase::_delete_cache_face_by_person(int person_id) {
  for (auto it = cache_faces_.begin(); it != cache_faces_.end();) {
    if (it->second.person_id == person_id) {
      cache_similarities_.erase(it->first);
      it = cache_faces_.erase(it);
    } else {
      ++it;
    }
  }
}

// Rows are keyed by the smaller id of a pair, so this drops the pairs of this face with faces of
// higher ids.
void FaceRecognitionDatabase::_delete_cache_face_similarity(int face_id) { cache_similarities_.erase(face_id); }

// The name follows from the id alone and is not stored in the table, so it must stay the same
// between runs. An id of -1 gives an empty path.
std::string FaceRecognitionDatabase::get_face_image_path(int face_id) const {
  if (face_id == -1) return {};
  return folder_ + "face_" + std::to_string(face_id) + ".png";
}

// Writes straight to the final name and returns that path whether or not the write succeeded; a
// failure shows only in the log.
std::string FaceRecognitionDatabase::_save_face_image(int face_id, const cv::Mat& image) {
  std::string path = get_face_image_path(face_id);
  try {
    if (!cv::imwrite(path, image)) KETREL_LOGF(WARNING, "write face image fail, path: %s", path.c_str());
  } catch (const std::exception& e) {
    KETREL_LOGF(WARNING, "write face image fail, path: %s, error: %s", path.c_str(), e.what());
  }
  return path;
}

// Written under a temporary name and renamed, so the final name only ever holds a whole image.
bool FaceRecognitionDatabase::write_face_image(int face_id, const cv::Mat& image) {
  const std::string path = get_face_image_path(face_id);
  // The temporary name still ends in .png because imwrite picks the encoder from the extension. It
  // lies in the same folder, so the rename does not have to cross file systems.
  const std::string temporary = folder_ + "face_" + std::to_string(face_id) + ".tmp.png";
  bool written = false;
  try {
    written = cv::imwrite(temporary, image);
  } catch (const std::exception& e) {
    KETREL_LOGF(WARNING, "write face image fail, path: %s, error: %s", temporary.c_str(), e.what());
  }
  if (!written) {
    KETREL_LOGF(WARNING, "write face image fail, path: %s", temporary.c_str());
    std::remove(temporary.c_str());
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    KETREL_LOGF(WARNING, "write face image fail, path: %s, error: %s", path.c_str(), std::strerror(errno));
    std::remove(temporary.c_str());
    return false;
  }
  // Remembered so that a rollback can remove the crop of a row that no longer exists.
  if (transaction_depth_ > 0) written_images_.push_back(path);
  return true;
}

// Inside a transaction the file is only queued, since a deleted file cannot be rolled back as a
// row can. Outside one it is removed at once.
void FaceRecognitionDatabase::_delete_face_image(int face_id) {
  std::string path = get_face_image_path(face_id);
  if (transaction_depth_ > 0)
    pending_image_removals_.push_back(std::move(path));
  else
    remove_image_file(path);
}

void FaceRecognitionDatabase::remove_image_file(const std::string& path) {
  if (std::remove(path.c_str()) != 0)
    KETREL_LOGF(WARNING, "delete fail, path: %s, error: %s", path.c_str(), std::strerror(errno));
}

// ---- insertion, similarities and merge ----

bool FaceRecognitionDatabase::IsComparable(std::span<const float> features) {
  // Accepts exactly the vectors that the similarity search can use: right length, not all zero,
  // and no NaN or infinity, either of which would carry through the sum into the norm.
  if (features.size() != static_cast<size_t>(kFaceFeatureCount)) return false;
  const float norm = Norm(features);
  return norm != 0.0f && std::isfinite(norm);
}

// Euclidean length: 3 and 4 give 5. Each square is formed in float before it is widened, so a
// value such as 1e20 overflows to infinity and the vector is then refused as not finite.
float FaceRecognitionDatabase::Norm(std::span<const float> v) {
  double sum = 0.0;
  for (float x : v) sum += static_cast<double>(x * x);
  return static_cast<float>(std::sqrt(sum));
}

// Runs over the shorter length when the two differ, so it never reads past an end. Callers that
// need equal lengths check them beforehand.
float FaceRecognitionDatabase::Dot(std::span<const float> a, std::span<const float> b) {
  const size_t n = std::min(a.size(), b.size());
  double sum = 0.0;
  for (size_t i = 0; i < n; ++i) sum += static_cast<double>(a[i] * b[i]);
  return static_cast<float>(sum);
}

// Cosine similarity from norms worked out earlier. For (3, 4) and (4, 3), both of length 5, the
// dot product is 24 and the result is 24 / 25 = 0.96.
float FaceRecognitionDatabase::calculate_similarity(float norm_a, float norm_b, std::span<const float> a,
                                                    std::span<const float> b) {
  const float denominator = norm_a * norm_b;
  if (denominator == 0.0f) return 0.0f;  // a zero vector has no direction to compare
  return Dot(a, b) / denominator;
}

// Looks up two stored faces by id and remembers the result, which stays valid because it depends
// only on their features. A face compared with itself gives 1 without a lookup.
float FaceRecognitionDatabase::calculate_similarity(int face_a, int face_b) {
  if (face_a == face_b) return 1.0f;
  // Each pair is kept once, under the smaller id first: asking for (9, 4) reads and writes the
  // entry for 4 and 9.
  if (face_a > face_b) std::swap(face_a, face_b);
  auto row = cache_similarities_.find(face_a);
  if (row != cache_similarities_.end()) {
    auto cell = row->second.find(face_b);
    if (cell != row->second.end()) {
      KETREL_LOGF(VERBOSE, "get face (%d, %d) similarity from cache: %f", face_a, face_b, cell->second);
      return cell->second;
    }
  }
  auto a = cache_faces_.find(face_a);
  auto b = cache_faces_.find(face_b);
  // The 0 for a face that is not stored is returned but not cached, so it cannot stand in for a
  // real comparison later.
  if (a == cache_faces_.end() || b == cache_faces_.end()) return 0.0f;
  const float similarity = calculate_similarity(a->second.norm_pwr, b->second.norm_pwr, a->second.features,
                                                b->second.features);
  cache_similarities_[face_a][face_b] = similarity;
  KETREL_LOGF(VERBOSE, "get face (%d, %d) similarity from calculation: %f", face_a, face_b, similarity);
  return similarity;
}

// Puts the pair in the same smaller-first order that calculate_similarity looks up.
float FaceRecognitionDatabase::_insert_face_similarity(int face_a, int face_b, float similarity) {
  cache_similarities_[std::min(face_a, face_b)][std::max(face_a, face_b)] = similarity;
  return similarity;
}

void FaceRecognitionDatabase::_sync_cache_face_similarities() {
  cache_similarities_.clear();
  SqliteStatement rows(db_, "SELECT * FROM face_similarity");
  if (!rows.ok()) return;
  // The first column becomes the outer key, so a stored pair is found again only if face_id_1 is
  // the smaller id.
  while (rows.step() == SQLITE_ROW)
    cache_similarities_[rows.column_int(0)][rows.column_int(1)] = static_cast<float>(rows.column_double(2));
}

// Compares the vector with each stored face of non-zero norm and returns the scores by face id.
// There is no threshold and no filter for hidden persons, so callers choose what counts as a
// match. An empty result means that the input was refused or that there was nothing to compare
// with.
FaceRecognitionDatabase::SimilarFaces FaceRecognitionDatabase::get_similar_face_list(
    std::span<const float> features) const {
  SimilarFaces result;
  if (features.size() != static_cast<size_t>(kFaceFeatureCount)) {
    KETREL_LOGF(WARNING, "features size %zu is not %d", features.size(), kFaceFeatureCount);
    return result;
  }
  const float norm = Norm(features);
  if (norm == 0.0f) {
    KETREL_LOGF(WARNING, "sq_d_a is not defined whenever one or both input vectors are zero-vectors\n");
    return result;
  }
  if (!std::isfinite(norm)) {
    KETREL_LOGF(WARNING, "features hold a value that is not finite: nothing compared");
    return result;
  }
  for (const auto& [id, face] : cache_faces_) {
    if (face.norm_pwr == 0.0f) {
      // One bad row must not hide every face stored after it.
      KETREL_LOGF(WARNING, "sq_d_b is not defined whenever one or both input vectors are zero-vectors\n");
      continue;
    }
    FaceResult entry;
    entry.face_id = id;
    entry.person_id = face.person_id;
    entry.similarity = Dot(features, face.features) / (face.norm_pwr * norm);
    result.emplace_hint(result.end(), id, entry);
  }
  return result;
}

// Deletes up to remove_count faces, small ones first in ascending id, then from the back of the
// score map. With 3 to remove and 2 small faces, both small ones go and 3 - 2 = 1 is taken by
// score. With 5 small faces the loop stops after 3, the remainder becomes -2 and no score is used.
// A zero or negative count removes nothing. Deletion runs without force, so thumbnails stay.
void FaceRecognitionDatabase::_valid_person_faces(int remove_count, const ScoreMap& scores,
                                                  const std::set<int>& small_faces) {
  int k = 0;
  for (int id : small_faces) {
    if (k++ >= remove_count) break;
    KETREL_LOGF(VERBOSE, "delete small face, id: %d", id);
    delete_face(id, false);
  }
  remove_count -= static_cast<int>(small_faces.size());
  if (remove_count <= 0) return;
  k = 0;
  for (auto it = scores.rbegin(); it != scores.rend() && k < remove_count; ++it, ++k) {
    KETREL_LOGF(VERBOSE, "remove score: %f, id: %d, index: %d", it->first, it->second, k);
    delete_face(it->second, false);
  }
}

// Stores one face and returns its id, or -1 if nothing was added. Bad features and unknown persons
// are turned away before any change; from then on the flag update, the trimming, the row and the
// crop stand or fall together in one transaction.
int FaceRecognitionDatabase::insert_face(const cv::Mat& crop, std::span<const float> features,
                                         SimilarFaces& similar, int person_id, bool is_thumbnail) {
  if (features.size() != static_cast<size_t>(kFaceFeatureCount)) {
    KETREL_LOGF(WARNING, "insert_face features size %zu is not %d", features.size(), kFaceFeatureCount);
    return -1;
  }
  const float norm = Norm(features);
  if (norm == 0.0f) {
    KETREL_LOGF(WARNING, "sq_d_a is not defined whenever one or both input vectors are zero-vectors\n");
    return -1;
  }
  // SQLite would keep NaN as NULL, a face that matches nothing and makes a new person each time.
  if (!std::isfinite(norm)) {
    KETREL_LOGF(WARNING, "insert_face features hold a value that is not finite");
    return -1;
  }
  // A face of a person nobody stores could never be listed or removed again.
  if (!cache_persons_.count(person_id)) {
    KETREL_LOGF(WARNING, "insert_face person %d is not stored", person_id);
    return -1;
  }
  // Prepared before anything changes, so a statement that cannot run leaves the person as it was.
  SqliteStatement insert(db_, InsertFaceSql());
  if (!insert.ok()) {
    KETREL_LOGF(ERROR, "insert_face error %s\n", db_ ? sqlite3_errmsg(db_) : "no connection");
    return -1;
  }

  if (!begin_transaction()) {
    KETREL_LOGF(ERROR, "insert_face error %s\n", db_ ? sqlite3_errmsg(db_) : "no connection");
    return -1;
  }
  // Runs before the trimming, so the former thumbnail loses its protection and may itself be
  // removed to make room. A failed update is recorded by step_done and prevents the commit.
  if (is_thumbnail) {
    SqliteStatement clear(db_, "UPDATE face SET  is_thumbnail = 0  WHERE person_id = ?");
    clear.bind_int(1, person_id);
    if (step_done(clear) == SQLITE_DONE)
      for (auto& [id, face] : cache_faces_)
        if (face.person_id == person_id) face.is_thumbnail = false;
  }

  std::vector<int> person_faces;
  for (const auto& [id, face] : cache_faces_)
    if (face.person_id == person_id) person_faces.push_back(id);
  if (static_cast<int>(person_faces.size()) >= kMaxFacesPerPerson) {
    // A full person takes no further ordinary faces; only a new thumbnail may push others out.
    // Nothing has been changed on this path, so the commit is empty.
    if (!is_thumbnail) {
      end_transaction(true);
      return -1;
    }
    ScoreMap scores;
    for (int candidate : person_faces) {
      if (cache_faces_[candidate].is_thumbnail) continue;
      float score = 0.0f;
      // The sum includes the face itself, which adds 1 to each candidate and so does not affect
      // their order.
      for (int other : person_faces) score += calculate_similarity(candidate, other);
      // The new face has no id yet, so its similarity to the candidate comes from the caller's
      // list. find is used so that a missing id does not add an entry to that list.
      auto known = similar.find(candidate);
      if (known != similar.end()) score += known->second.similarity;
      scores.emplace(score, candidate);
    }
    // Leaves one place free for the new face. If the limit were 10 and 10 faces were stored, 10 -
    // 9 = 1 would be removed.
    _valid_person_faces(static_cast<int>(person_faces.size()) - (kMaxFacesPerPerson - 1), scores, {});
  }

  const int64_t now = NowSeconds();
  // The binding numbers must follow the column order in InsertFaceSql.
  insert.bind_int(1, person_id);
  insert.bind_int(2, is_thumbnail ? 1 : 0);
  insert.bind_int64(3, now);
  insert.bind_int(4, crop.cols);
  insert.bind_int(5, crop.rows);
  for (int n = 0; n < kFaceFeatureCount; ++n) insert.bind_double(6 + n, static_cast<double>(features[n]));
  insert.bind_double(6 + kFaceFeatureCount, static_cast<double>(norm));
  int rc = insert.step();
  // Read straight after the insert, because the crop file is named by this id and a later insert
  // on the connection would change the value.
  int face_id = rc == SQLITE_DONE ? static_cast<int>(sqlite3_last_insert_rowid(db_)) : -1;
  if (rc != SQLITE_DONE) KETREL_LOGF(ERROR, "insert_face error %s\n", sqlite3_errmsg(db_));
  // The image is in place before the row is committed, so a crash never leaves a face without it.
  const bool ok = rc == SQLITE_DONE && write_face_image(face_id, crop);
  if (!end_transaction(ok)) {
    if (rc == SQLITE_DONE) KETREL_LOGF(ERROR, "insert_face error %s\n", db_ ? sqlite3_errmsg(db_) : "no connection");
    return -1;
  }

  // The cache is filled only after the commit, so a face that was rolled back never shows up in a
  // query.
  FaceRecord record;
  record.id = face_id;
  record.features.assign(features.begin(), features.end());
  record.norm_pwr = norm;
  record.timestamp = static_cast<int32_t>(now);
  record.person_id = person_id;
  record.is_thumbnail = is_thumbnail;
  record.width = crop.cols;
  record.height = crop.rows;
  _insert_cache_face(record);
  // Only real comparisons are cached; faces trimmed away above are skipped.
  for (const auto& [other, result] : similar)
    if (cache_faces_.count(other) && result.face_id == other) _insert_face_similarity(face_id, other, result.similarity);
  return face_id;
}

// Moves the faces of person_id to target_person_id, trims the total to the limit and deletes the
// emptied person. When the source has a thumbnail, it becomes the thumbnail of the merged person.
bool FaceRecognitionDatabase::merge_person_to_person(int person_id, int target_person_id) {
  KETREL_LOGF(VERBOSE, "person_id: %d, target_person_id: %d", person_id, target_person_id);
  if (person_id == target_person_id) return false;  // nothing to merge; deleting it would lose every face
  if (!cache_persons_.count(person_id) || !cache_persons_.count(target_person_id)) {
    KETREL_LOGF(WARNING, "merge person %d to %d: person is not stored", person_id, target_person_id);
    return false;
  }
  std::vector<FaceRecord> faces_p, faces_t;
  query_faces_by_person(faces_p, person_id);
  query_faces_by_person(faces_t, target_person_id);
  KETREL_LOGF(VERBOSE, "person %d has %d face", person_id, static_cast<int>(faces_p.size()));
  KETREL_LOGF(VERBOSE, "person %d has %d face", target_person_id, static_cast<int>(faces_t.size()));

  std::vector<int> all_faces, candidates;
  std::set<int> small_faces;
  for (const FaceRecord& face : faces_p) {
    all_faces.push_back(face.id);
    if (face.width < kSmallFaceWidth)
      small_faces.insert(face.id);
    else if (!face.is_thumbnail)
      candidates.push_back(face.id);
  }
  for (const FaceRecord& face : faces_t) {
    all_faces.push_back(face.id);
    // The target's thumbnail is not offered for trimming, though it still counts towards the total
    // and the scores.
    if (face.is_thumbnail) continue;
    if (face.width < kSmallFaceWidth)
      small_faces.insert(face.id);
    else
      candidates.push_back(face.id);
  }
  // Puts the ids of both persons in one fixed order, so candidates with equal scores enter the map
  // by id and not by which person they came from.
  std::sort(candidates.begin(), candidates.end());
  ScoreMap scores;
  for (int candidate : candidates) {
    float score = 0.0f;
    // Scores run over the faces of both persons together, thumbnails included, since that is the
    // group the candidate would belong to.
    for (int other : all_faces) score += calculate_similarity(candidate, other);
    scores.emplace(score, candidate);
  }

  if (!begin_transaction()) return false;
  // A negative count, when the two together are below the limit, removes nothing. If the limit
  // were 10, persons with 8 and 5 faces would give 13 - 10 = 3 removals. Trimming comes before the
  // flags are cleared, so the target's thumbnail is still protected.
  _valid_person_faces(static_cast<int>(all_faces.size()) - kMaxFacesPerPerson, scores, small_faces);
  // Must run before the move. Afterwards the source's faces would match this id as well and lose
  // their thumbnail flag.
  SqliteStatement clear(db_, "UPDATE face SET  is_thumbnail = 0  WHERE person_id = ?");
  clear.bind_int(1, target_person_id);
  bool ok = step_done(clear) == SQLITE_DONE;
  if (ok) {
    SqliteStatement move(db_, "UPDATE face SET  person_id = ?  WHERE person_id = ?");
    move.bind_int(1, target_person_id);
    move.bind_int(2, person_id);
    ok = step_done(move) == SQLITE_DONE;
  }
  if (ok) {
    // Repeats the two updates on the cache in the same order, for the same reason.
    for (auto& [id, face] : cache_faces_)
      if (face.person_id == target_person_id) face.is_thumbnail = false;
    for (auto& [id, face] : cache_faces_)
      if (face.person_id == person_id) face.person_id = target_person_id;
    // Safe only once the faces have moved in both the table and the cache, because delete_person
    // deletes whatever still belongs to the source. Its own transaction nests in this one.
    ok = delete_person(person_id);
  }
  return end_transaction(ok);
}
