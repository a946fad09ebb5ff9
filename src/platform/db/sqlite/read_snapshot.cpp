#include "platform/db/sqlite/read_snapshot.hpp"

#include <sqlite3.h>
#include <strings.h>

#include "platform/db/sqlite/engine_parts.hpp"

namespace vexlan256::db::engine_detail {

ReadSnapshot::~ReadSnapshot() {
  sqlite3_finalize(begin_);
  sqlite3_finalize(commit_);
}

void ReadSnapshot::Want(bool on) {
  wanted_ = on;
  if (!on) End();
}

void ReadSnapshot::Before(bool reads) {
  if (!wanted_) return;
  if (!reads) return End();
  if (!sqlite3_get_autocommit(db_)) return;  // the snapshot's, or the caller's own transaction
  Run(begin_, "BEGIN");
  open_ = true;
}

void ReadSnapshot::End() {
  if (!open_) return;
  open_ = false;
  if (!sqlite3_get_autocommit(db_)) Run(commit_, "COMMIT");
}

void ReadSnapshot::Run(sqlite3_stmt*& st, const char* sql) {
  if (!st &&
      sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    st = nullptr;
    FailFromSqlite(db_, sqlite3_errcode(db_));
  }
  const int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) FailFromSqlite(db_, rc);
}

bool OnlyReads(const char* sqliteStatement) {
  return strncasecmp(sqliteStatement, "SELECT ", 7) == 0;
}

}  // namespace vexlan256::db::engine_detail
