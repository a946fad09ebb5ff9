// Durability at Synchronous=FULL with several writers: every commit is on disk before the
// call that made it returns, and writers that commit while a sync is under way share the
// next sync instead of each waiting for one of their own. The database's files are seen
// through a VFS that forwards to SQLite's own and notes the writes and syncs of the log.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "support/db_fixture.hpp"

namespace vexlan256::testing {
namespace {

// What the log file saw: writes numbered in order, and the last write a finished sync
// covered (every write made before that sync began).
struct LogWatch {
  std::atomic<std::uint64_t> writes{0}, synced{0}, syncs{0};
  std::atomic<std::uint64_t> commits{0};  // frames that end a transaction
  // Writes to the database file itself (in WAL mode, only a checkpoint makes them), and
  // those made by a thread that was committing.
  std::atomic<std::uint64_t> databaseWrites{0}, writerDatabaseWrites{0};
  std::atomic<std::int64_t> logEnd{0};          // the furthest byte of the log written
  std::atomic<std::uint64_t> databaseSyncs{0};  // syncs of the database file (checkpoints)
  // Holds up each sync of the log made by a thread that is not a test's writer (the
  // checkpoint's), by this many microseconds.
  std::atomic<int> otherSyncDelayUs{0};
  // Runs before each sync of the log; a result other than SQLITE_OK is the sync's.
  std::function<int()> beforeSync = [] { return SQLITE_OK; };
};
LogWatch* watch = nullptr;
thread_local std::uint64_t lastWrite = 0;  // this thread's last write to the log
thread_local bool committing = false;      // this thread is a test's writer

struct File {
  sqlite3_file base;
  sqlite3_file* real;
  bool log, database;
};

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

int Write(sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
  const int rc = Real(f)->pMethods->xWrite(Real(f), data, n, at);
  if (reinterpret_cast<File*>(f)->log) {
    lastWrite = ++watch->writes;
    std::int64_t end = watch->logEnd;
    while (end < at + n && !watch->logEnd.compare_exchange_weak(end, at + n)) {
    }
    // A frame's 24-byte header gives the database's size in pages after a commit, and
    // zero in the frames before it.
    const auto* b = static_cast<const unsigned char*>(data);
    if (n == 24 && (b[4] | b[5] | b[6] | b[7]) != 0) ++watch->commits;
  } else if (reinterpret_cast<File*>(f)->database) {
    ++watch->databaseWrites;
    if (committing) ++watch->writerDatabaseWrites;
  }
  return rc;
}

int Sync(sqlite3_file* f, int flags) {
  if (!reinterpret_cast<File*>(f)->log) {
    if (reinterpret_cast<File*>(f)->database) ++watch->databaseSyncs;
    return Real(f)->pMethods->xSync(Real(f), flags);
  }
  if (!committing && watch->otherSyncDelayUs > 0)
    std::this_thread::sleep_for(std::chrono::microseconds(watch->otherSyncDelayUs.load()));
  const std::uint64_t covered = watch->writes;
  if (const int rc = watch->beforeSync(); rc != SQLITE_OK) return rc;
  const int rc = Real(f)->pMethods->xSync(Real(f), flags);
  if (rc == SQLITE_OK) {
    ++watch->syncs;
    std::uint64_t was = watch->synced;
    while (was < covered && !watch->synced.compare_exchange_weak(was, covered)) {
    }
  }
  return rc;
}

int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
int Read(sqlite3_file* f, void* data, int n, sqlite3_int64 at) {
  return Real(f)->pMethods->xRead(Real(f), data, n, at);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) {
  return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
  return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) {
  return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int remove) { return Real(f)->pMethods->xShmUnmap(Real(f), remove); }
int Fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
  return Real(f)->pMethods->xFetch(Real(f), at, n, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) {
  return Real(f)->pMethods->xUnfetch(Real(f), at, p);
}

const sqlite3_io_methods kMethods = {3,
                                     &Close,
                                     &Read,
                                     &Write,
                                     &Truncate,
                                     &Sync,
                                     &FileSize,
                                     &Lock,
                                     &Unlock,
                                     &CheckReservedLock,
                                     &FileControl,
                                     &SectorSize,
                                     &DeviceCharacteristics,
                                     &ShmMap,
                                     &ShmLock,
                                     &ShmBarrier,
                                     &ShmUnmap,
                                     &Fetch,
                                     &Unfetch};

sqlite3_vfs* realVfs = nullptr;

int OpenFile(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  auto* file = reinterpret_cast<File*>(f);
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  file->log = (flags & SQLITE_OPEN_WAL) != 0;
  file->database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
  const int rc = realVfs->xOpen(realVfs, name, file->real, flags, outFlags);
  file->base.pMethods = file->real->pMethods ? &kMethods : nullptr;
  return rc;
}

// The watching VFS as the default for the test's lifetime; connections pooled before or
// after it are dropped.
class WatchedFiles {
 public:
  WatchedFiles() {
    db::ClearPool();
    realVfs = sqlite3_vfs_find(nullptr);
    vfs_ = *realVfs;
    vfs_.zName = "vexlan256-test-watch";
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + realVfs->szOsFile;
    vfs_.xOpen = &OpenFile;
    watch = &log;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~WatchedFiles() {
    // A test's hook may use its locals, which are gone by now: the closes below sync the
    // log without it.
    log.beforeSync = [] { return SQLITE_OK; };
    db::ClearPool();
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(realVfs, 1);
    watch = nullptr;
  }
  LogWatch log;

 private:
  sqlite3_vfs vfs_{};
};

// Each way a statement commits returns only once its commit is synced: a unit of work,
// a statement on its own, a batch with a transaction of its own, and such a batch that
// fails after its commit.
TEST(GroupCommit, EveryCommitIsSyncedBeforeItsCallReturns) {
  TempDatabase db(false);
  WatchedFiles files;
  const std::vector<std::pair<const char*, std::function<void(db::Connection&)>>> ways = {
      {"unit",
       [](db::Connection& c) {
         c.Begin();
         c.Open(u"INSERT INTO location (town) VALUES ('unit')");
         c.Commit();
       }},
      {"statement",
       [](db::Connection& c) { c.Open(u"INSERT INTO location (town) VALUES ('one')"); }},
      {"batch",
       [](db::Connection& c) {
         c.Open(u"BEGIN TRANSACTION\r\nINSERT INTO location (town) VALUES ('batch')\r\nCOMMIT");
       }},
      {"failing batch", [](db::Connection& c) {
         EXPECT_THROW(c.Open(u"INSERT INTO location (town) VALUES ('kept')\r\nSELECT * FROM "
                             u"no_such_table"),
                      Error);
       }}};
  auto c = db::Open(db.cs());
  for (const auto& [name, commit] : ways) {
    const std::uint64_t before = files.log.writes;
    commit(*c);
    EXPECT_GT(lastWrite, before) << name << ": nothing was written to the log";
    EXPECT_GE(files.log.synced.load(), lastWrite) << name << ": returned before its sync";
  }
  EXPECT_EQ(c->Open(u"SELECT count(*) FROM location")->Field(0).ToLong(), 4);
  c->Close();

  // NORMAL is the trade-off the connection string chooses: no sync at a commit.
  auto normal = db::Open(db.cs() + u";Synchronous=NORMAL");
  const std::uint64_t syncs = files.log.syncs;
  normal->Open(u"INSERT INTO location (town) VALUES ('normal')");
  EXPECT_EQ(files.log.syncs.load(), syncs);
  normal->Close();
}

// While the first writer's sync is held up, the other writers commit; then one sync
// covers them all. A writer that syncs inside its turn would keep the others from
// committing at all until its sync ends, and each would then sync for itself.
TEST(GroupCommit, ConcurrentWritersThatCommitDuringASyncShareTheNextOne) {
  TempDatabase db(false);
  WatchedFiles files;
  // Kept open, so that the log is neither removed nor begun afresh meanwhile.
  auto keeper = db::Open(db.cs());
  keeper->Open(u"INSERT INTO location (town) VALUES ('first')");
  constexpr int kWriters = 8;
  const std::uint64_t commitsBefore = files.log.commits, syncsBefore = files.log.syncs;
  std::atomic<bool> first{true};
  files.log.beforeSync = [&] {
    if (first.exchange(false)) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (files.log.commits < commitsBefore + kWriters &&
             std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return SQLITE_OK;
  };
  std::atomic<int> early{0};
  std::vector<std::thread> writers;
  for (int i = 0; i < kWriters; ++i)
    writers.emplace_back([&] {
      auto c = db::Open(db.cs());
      c->Begin();
      c->Open(u"INSERT INTO location (town) VALUES ('writer')");
      c->Commit();
      if (files.log.synced.load() < lastWrite) ++early;
      c->Close();
      db::ClearPool();
    });
  for (auto& w : writers) w.join();
  EXPECT_EQ(early.load(), 0) << "a commit returned before its sync";
  EXPECT_EQ(files.log.commits - commitsBefore, std::uint64_t{kWriters});
  EXPECT_LE(files.log.syncs - syncsBefore, 2u);
  EXPECT_EQ(keeper->Open(u"SELECT count(*) FROM location")->Field(0).ToLong(), kWriters + 1);
  keeper->Close();
}

// A log grown past SQLite's checkpoint length is copied into the database by a thread of
// the file's own: the writer's call never waits for the copy.
TEST(GroupCommit, TheCheckpointRunsOutsideTheWritersCalls) {
  TempDatabase db(false);
  WatchedFiles files;
  auto c = db::Open(db.cs());
  committing = true;
  const Text text(3000, u'x');  // about a page of its own for each row
  for (int i = 0; i < 1100; ++i)
    c->Open(
        u"INSERT INTO web_text (web_text_area, web_text_label, text_id, web_text) VALUES "
        u"('Load', 'L" +
        ToText(i) + u"', 1, '" + text + u"')");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (files.log.databaseWrites == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  committing = false;
  EXPECT_GT(files.log.databaseWrites.load(), 0u) << "no checkpoint ran";
  EXPECT_EQ(files.log.writerDatabaseWrites.load(), 0u);
  c->Close();
}

// A writer that commits again as soon as its last commit returns still gets the log
// copied and begun afresh: a copy made while that writer adds to the log never reaches
// its end, and the log would grow on with a copy asked for at every commit. The copy is
// held up, so that the writer's statement of its own always writes while it runs.
TEST(GroupCommit, ABusyWritersLogIsBegunAfresh) {
  TempDatabase db(false);
  WatchedFiles files;
  files.log.otherSyncDelayUs = 5000;
  committing = true;
  auto c = db::Open(db.cs());
  const Text text(3000, u'x');  // about a page of its own for each row
  for (int i = 0; i < 1500; ++i) {
    c->Begin();
    c->Open(
        u"INSERT INTO web_text (web_text_area, web_text_label, text_id, web_text) VALUES "
        u"('Busy', 'B" +
        ToText(i) + u"', 1, '" + text + u"')");
    c->Commit();
    // A statement of its own right after, as a member that writes once does: it writes
    // while the copy may be under way.
    c->Open(u"UPDATE web_text SET text_id = 2 WHERE web_text_label = 'B" + ToText(i) + u"'");
  }
  EXPECT_EQ(
      c->Open(u"SELECT count(*) FROM web_text WHERE web_text_area = 'Busy'")->Field(0).ToLong(),
      1500);
  c->Close();
  committing = false;
  // The copy falls due at 1000 pages of log (a page and its 24-byte frame header each);
  // the writer's next commits may still add a few before it is made.
  const std::int64_t page = 4096;
  EXPECT_LT(files.log.logEnd.load(), 1100 * (page + 24)) << "the log grew on";
  EXPECT_LT(files.log.databaseSyncs.load(), 40u) << "copies made again and again";
}

// A sync that fails fails the commit it was for, in the engine's words.
TEST(GroupCommit, AFailedSyncFailsTheCommit) {
  TempDatabase db(false);
  WatchedFiles files;
  auto c = db::Open(db.cs());
  c->Open(u"INSERT INTO location (town) VALUES ('first')");
  files.log.beforeSync = [] { return SQLITE_IOERR_FSYNC; };
  c->Begin();
  c->Open(u"INSERT INTO location (town) VALUES ('unsynced')");
  try {
    c->Commit();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(ToUtf8(e.description).find("could not be written to disk"), std::string::npos)
        << ToUtf8(e.description);
  }
  files.log.beforeSync = [] { return SQLITE_OK; };
  EXPECT_NO_THROW(c->Open(u"INSERT INTO location (town) VALUES ('later')"));
  c->Close();
}

}  // namespace
}  // namespace vexlan256::testing
