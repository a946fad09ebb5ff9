// A connection's read snapshot: a run of plain reads in one read transaction, so that the
// file's read lock is taken once for the run and not once per statement. Internal to the
// embedded engine.
#pragma once

struct sqlite3;
struct sqlite3_stmt;

namespace vexlan256::db::engine_detail {

class ReadSnapshot {
 public:
  explicit ReadSnapshot(sqlite3* db) : db_(db) {}
  ~ReadSnapshot();
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

  // From Want(true) to Want(false) the connection's plain reads share a snapshot.
  void Want(bool on);
  // Before each batch: one that only reads joins the snapshot (begun now when none is
  // open: DEFERRED, so that SQLite takes the read lock at its first statement and keeps
  // it); any other batch ends it first, so that nothing is ever written inside it.
  void Before(bool reads);
  // Ends the snapshot's transaction, if one is open; the wish stays.
  void End();
  // The connection's transaction was ended by other means (rolled back, closed).
  void Forget() { open_ = false; }

 private:
  sqlite3* db_;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  bool wanted_ = false;
  bool open_ = false;  // the read transaction open on db_ is the snapshot's
};

// Whether a translated statement only reads: a SELECT, which SQLite runs without writing.
bool OnlyReads(const char* sqliteStatement);

}  // namespace vexlan256::db::engine_detail
