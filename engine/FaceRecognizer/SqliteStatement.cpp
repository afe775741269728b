#include "FaceRecognizer/SqliteStatement.h"

SqliteStatement::SqliteStatement(sqlite3* db, const std::string& sql) {
  if (!db) {
    prepare_result_ = SQLITE_MISUSE;
    return;
  }
  prepare_result_ = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr);
  if (prepare_result_ != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

void SqliteStatement::bind_int(int position, int32_t value) { sqlite3_bind_int(stmt_, position, value); }

void SqliteStatement::bind_int64(int position, int64_t value) {
  sqlite3_bind_int64(stmt_, position, static_cast<sqlite3_int64>(value));
}

void SqliteStatement::bind_double(int position, double value) { sqlite3_bind_double(stmt_, position, value); }

void SqliteStatement::bind_text(int position, const std::string& value) {
  // The bound text must outlive the statement's use of it; a copy removes that coupling.
  sqlite3_bind_text(stmt_, position, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

int SqliteStatement::parameter_index(const char* name) const {
  return stmt_ ? sqlite3_bind_parameter_index(stmt_, name) : 0;
}

void SqliteStatement::reset() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int SqliteStatement::step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }

int SqliteStatement::column_count() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

int32_t SqliteStatement::column_int(int column) const { return sqlite3_column_int(stmt_, column); }

int64_t SqliteStatement::column_int64(int column) const { return sqlite3_column_int64(stmt_, column); }

double SqliteStatement::column_double(int column) const { return sqlite3_column_double(stmt_, column); }

std::string SqliteStatement::column_text(int column) const {
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  if (!text) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}
