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
  RunKept(db_, begin_, "BEGIN");
  open_ = true;
}

void ReadSnapshot::End() {
  if (!open_) return;
  open_ = false;
  if (!sqlite3_get_autocommit(db_)) RunKept(db_, commit_, "COMMIT");
}

bool OnlyReads(const char* sqliteStatement) {
  return strncasecmp(sqliteStatement, "SELECT ", 7) == 0;
}

}  // namespace vexlan256::db::engine_detail
