#pragma once

// The recognizer's persistent memory of people: persons and their faces (128 feature values
// each) in the SQLite file "<folder>fr.db", a PNG crop per face beside it, and in-memory caches
// that answer every query. Not thread-safe: the owner serialises every call.

#include <sqlite3.h>

#include <map>
#include <opencv2/core.hpp>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "FaceRecognizer/FaceRecognitionRecords.h"

class SqliteStatement;

class FaceRecognitionDatabase {
 public:
  static constexpr int kMaxFacesPerPerson = 12;
  static constexpr int kSmallFaceWidth = 60;

  using SimilarFaces = std::map<int, FaceResult>;  // face id -> result
  // Ascending score; equal scores keep every face, so trimming always removes as many as asked.
  using ScoreMap = std::multimap<float, int>;

  // `folder` is a plain prefix: give it with its trailing '/'. It must be absolute: an empty or
  // relative one is refused with a log line (the store stays closed). A file that is not this
  // store's (tables with other columns or types) or fails the quick integrity check is refused
  // without being written to. Face rows whose image is missing are logged and kept.
  explicit FaceRecognitionDatabase(const std::string& folder);
  ~FaceRecognitionDatabase();
  FaceRecognitionDatabase(const FaceRecognitionDatabase&) = delete;
  FaceRecognitionDatabase& operator=(const FaceRecognitionDatabase&) = delete;

  // The file is open and holds the expected tables.
  bool is_open() const { return db_ != nullptr && schema_ok_; }
  const std::string& database_path() const { return db_path_; }

  // Life cycle and execution.
  int _connect();
  int _disconnect();
  void _setup_environment();
  int _execute(const std::string& sql);
  int _execute_silent(const std::string& sql);
  void _sync_cache_persons();
  void _sync_cache_faces();
  bool clear_database();

  // Persons.
  PersonRecord insert_unknown_person();
  PersonRecord insert_person(const std::string& name, const std::string& company, const std::string& title);
  PersonRecord insert_person(const PersonRecord& record);
  int query_next_unknown_number() const;
  void _insert_cache_person(const PersonRecord& record);
  bool query_person(PersonRecord& out, int person_id) const;
  bool query_all_person(std::vector<PersonRecord>& out) const;
  bool query_all_unknown_person(std::vector<PersonRecord>& out) const;
  int query_unknown_person_count() const;
  bool update_person(const PersonRecord& record);
  void _update_cache_person(const PersonRecord& record);
  int update_person_timestamp(int person_id);
  bool update_person_hidden(int person_id, bool hidden);
  bool is_person_hidden(int person_id) const;
  bool delete_person(int person_id);
  void _delete_cache_person(int person_id);
  void remove_all_unknown_person();

  // Faces.
  bool query_face(FaceRecord& out, int face_id) const;
  bool query_all_face(std::vector<FaceRecord>& out) const;
  bool query_faces_by_person(std::vector<FaceRecord>& out, int person_id) const;
  bool query_faces_by_person_without_thumbnail(std::vector<FaceRecord>& out, int person_id) const;
  int query_thumbnail_face_id(int person_id) const;
  int query_timestamp(int person_id) const;
  bool update_person_thumbnail(int person_id, int face_id);
  bool update_face_person(int face_id, int person_id);
  bool delete_face(int face_id, bool force);
  bool delete_faces(const std::vector<int>& face_ids, bool force);
  bool delete_faces_by_person(int person_id);
  void _insert_cache_face(const FaceRecord& record);
  void _update_cache_face(const FaceRecord& record);
  void _delete_cache_face(int face_id);
  void _delete_cache_face_by_person(int person_id);
  void _delete_cache_face_similarity(int face_id);
  std::string get_face_image_path(int face_id) const;
  std::string _save_face_image(int face_id, const cv::Mat& image);
  void _delete_face_image(int face_id);

  // Insertion, similarities and merge.
  int insert_face(const cv::Mat& crop, std::span<const float> features, SimilarFaces& similar, int person_id,
                  bool is_thumbnail);
  SimilarFaces get_similar_face_list(std::span<const float> features) const;
  float calculate_similarity(int face_a, int face_b);
  static float calculate_similarity(float norm_a, float norm_b, std::span<const float> a, std::span<const float> b);
  float _insert_face_similarity(int face_a, int face_b, float similarity);
  void _sync_cache_face_similarities();
  void _valid_person_faces(int remove_count, const ScoreMap& scores, const std::set<int>& small_faces);
  bool merge_person_to_person(int person_id, int target_person_id);

  // A vector the store can compare and keep: 128 finite values, not all zero.
  static bool IsComparable(std::span<const float> features);

  // Several edits as one: nested calls join the outer one. False from begin_transaction when the
  // write lock cannot be had; nothing may be edited then and end_transaction is not called.
  // end_transaction(ok) commits when ok and every statement succeeded, else rolls back (caches
  // reloaded from the file); true when committed.
  bool begin_transaction();
  bool end_transaction(bool ok);

  // Shared arithmetic: squares and products in float, sums in double, results in float.
  static float Norm(std::span<const float> v);
  static float Dot(std::span<const float> a, std::span<const float> b);

 private:
  // Cache changes are undone on rollback by reloading from the file, and face images are only
  // removed once the deletion is committed.
  bool check_file();
  bool check_table(const std::string& table, const std::vector<std::pair<std::string, std::string>>& columns);
  void log_faces_without_image() const;
  bool write_face_image(int face_id, const cv::Mat& image);
  void mark_failed(int rc);
  int step_done(SqliteStatement& statement);
  void remove_image_file(const std::string& path);

  sqlite3* db_ = nullptr;
  std::string db_path_;
  std::string folder_;
  std::map<int, PersonRecord> cache_persons_;
  std::map<int, FaceRecord> cache_faces_;
  std::set<int> hidden_persons_;
  std::map<int, std::map<int, float>> cache_similarities_;

  bool schema_ok_ = false;
  bool refused_ = false;  // a folder or file the store must not touch: it never connects again
  int transaction_depth_ = 0;
  bool transaction_failed_ = false;
  std::vector<std::string> pending_image_removals_;
  std::vector<std::string> written_images_;  // this transaction's, removed again on rollback
};
