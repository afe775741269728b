#pragma once

// One prepared SQLite statement, finalised when the object goes away. Every value that varies
// is bound, never pasted into the statement text.

#include <sqlite3.h>

#include <cstdint>
#include <string>

class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, const std::string& sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  int prepare_result() const { return prepare_result_; }

  // Parameter positions start at 1, as SQLite counts them.
  void bind_int(int position, int32_t value);
  void bind_int64(int position, int64_t value);
  void bind_double(int position, double value);
  void bind_text(int position, const std::string& value);
  // 0 when the statement has no parameter of that name.
  int parameter_index(const char* name) const;

  // Ready to run again with new bindings.
  void reset();
  // SQLite's result of one step (SQLITE_ROW, SQLITE_DONE or an error).
  int step();

  int column_count() const;
  int32_t column_int(int column) const;
  int64_t column_int64(int column) const;
  double column_double(int column) const;
  // NULL reads as the empty text.
  std::string column_text(int column) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int prepare_result_ = SQLITE_OK;
};
